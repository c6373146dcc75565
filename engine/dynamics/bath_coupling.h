#pragma once
// The thermostat, the barostat and the instantaneous pressure.

namespace vlt::engine {

struct Engine;

// temperature: the instantaneous temperature of the current velocities (K);
// a value of 0 becomes 0.1.
void temper(Engine& e, double dt, double& temperature);
// The instantaneous pressure (atm) into `value`; kinetic energy in kcal/mol.
// Named pressure in the engine; the area of the same concept is bath_settings.
void pressure(Engine& e, double dt, double& value, double kinetic_energy);

}  // namespace vlt::engine
