/*
 * Steers temperature and pressure toward the bath's targets. The thermostat either scales the
 * active velocities by one factor or redraws them at random and, when constraints are in use,
 * passes them through both solvers of bond_constraints.cpp. A redraw books the kinetic energy it
 * changes in reassignment_difference. The barostat turns kinetic energy and the virial diagonal
 * into a pressure, then scales the box and the active coordinates by one factor, so virial and
 * volume must be current when it is called.
 */
#include "engine/dynamics/bath_coupling.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/random_numbers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/numeric_functions.h"

namespace vlt::engine {
namespace {

constexpr double kTwoGasConstant = 1.6628687;            // amu Angstrom^2 / ps^2 / K
constexpr double kKineticToKcal = 0.002390057361376673;  // amu Angstrom^2 / ps^2 to kcal/mol
constexpr double kPressureUnits = 68569.5;               // kcal/mol/Angstrom^3 to atm

bool isActive(const Engine& e, int atom) { return e.active_atoms.flag[static_cast<std::size_t>(atom)] != 0; }

double squared(const Vector3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// A coupling time of 0, or one so short against the step that the
// correction overshoots, gives a factor whose root is undefined (or, for the
// cell, zero); it would fill the velocities or the cell with NaN, so the run
// stops instead.
void checkFactor(Engine& e, double value, bool zero_allowed, std::string_view message) {
  const bool sound = std::isfinite(value) && (value > 0.0 || (zero_allowed && value == 0.0));
  if (!sound) fatalWith(e, message);
}

// The squared factor is linear in dt/tau: at 250 K with a target of 300 K and dt/tau = 0.1 it is 1
// + 0.1 * 0.2 = 1.02, so speeds grow by about 1.01.
void rescale(Engine& e, double dt, double& temperature) {
  const BathSettings& bath = e.bath_settings;
  if (temperature == 0.0) temperature = 0.1;
  const double squared_factor =
      1.0 + (dt / bath.tau_temperature) * (bath.target_temperature / temperature - 1.0);
  checkFactor(e, squared_factor, true,
              " TEMPER  --  Velocity Scale Factor is Undefined; Check TAU-TEMPERATURE against the Time Step");
  const double lambda = std::sqrt(squared_factor);
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!isActive(e, i)) continue;
    for (double& v : e.motion_arrays.velocity[static_cast<std::size_t>(i)]) v *= lambda;
  }
}

double activeMassSpeedSquared(const Engine& e) {
  double sum = 0.0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto a = static_cast<std::size_t>(i);
    if (isActive(e, i)) sum += e.atom_identities.mass[a] * squared(e.motion_arrays.velocity[a]);
  }
  return sum;
}

void drawVelocities(Engine& e) {
  const double target = e.bath_settings.target_temperature;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto a = static_cast<std::size_t>(i);
    Vector3& v = e.motion_arrays.velocity[a];
    // Inactive atoms are set to rest and draw no random numbers, so the active flags decide which
    // atom gets which part of the random sequence.
    if (!isActive(e, i)) {
      v = {};
      continue;
    }
    const double speed = maxwell(e, e.atom_identities.mass[a], target);
    Vector3 u{};
    random_unit_vector(e, u);
    v = {speed * u[0], speed * u[1], speed * u[2]};
  }
}

// The spans view the live coordinates, so the "previous" positions are the current ones and
// corrections run along the present bonds. The position solve may itself kick velocities, so
// rattle2 has to come last.
void constrainVelocities(Engine& e, double dt) {
  const AtomCoordinates& c = e.atom_coordinates;
  rattle(e, dt, std::span<const double>(c.x), std::span<const double>(c.y), std::span<const double>(c.z));
  rattle2(e, dt);
}

double pistonEnergy(const BathSettings& bath) {
  return 0.5 * bath.piston_mass * bath.volume_velocity * bath.volume_velocity * kKineticToKcal;
}

void reassignPiston(Engine& e) {
  BathSettings& bath = e.bath_settings;
  const double old_energy = pistonEnergy(bath);
  // The random number sets the size of the volume velocity and a second one its sign, so the order
  // of the two calls matters for reproducing a run.
  bath.volume_velocity =
      std::sqrt(kTwoGasConstant * bath.target_temperature / bath.piston_mass) * erfinv(e, random(e));
  if (random(e) < 0.5) bath.volume_velocity = -bath.volume_velocity;
  e.md_run_state.reassignment_difference += old_energy - pistonEnergy(bath);
}

void reassign(Engine& e, double dt) {
  const double old_sum = activeMassSpeedSquared(e);
  drawVelocities(e);
  if (e.rattle_constraints.use_rattle != 0) constrainVelocities(e, dt);
  // Summed after the constraints, so the energy they take out of the fresh velocities is booked
  // too. Adding old minus new to the total energy gives the value before the redraw.
  const double new_sum = activeMassSpeedSquared(e);
  e.md_run_state.reassignment_difference += 0.5 * kKineticToKcal * (old_sum - new_sum);
  const BathSettings& bath = e.bath_settings;
  if (bath.andersen != 0 && bath.infinite_piston == 0) reassignPiston(e);
}

}  // namespace

void temper(Engine& e, double dt, double& temperature) {
  if (e.bath_settings.temperature_scale != 0) {
    rescale(e, dt, temperature);
  } else {
    reassign(e, dt);
  }
}

void pressure(Engine& e, double dt, double& value, double kinetic_energy) {
  const BathSettings& bath = e.bath_settings;
  PeriodicBox& box = e.periodic_box;
  const auto& w = e.virial_tensor.component;
  // The trace of the virial sits in entries 1 to 3. This uses the volume from before the rescaling
  // below.
  value = (2.0 * kinetic_energy - (w[1] + w[2] + w[3])) / (3.0 * box.volume) * kPressureUnits;
  // Pressure above the target expands the box. If the terms before the bracket give 0.001 and the
  // excess is 30 atm, the volume factor is 1.03 and each length grows by its cube root, about
  // 1.0099.
  const double cubed_factor =
      1.0 + dt * bath.compressibility / bath.tau_pressure * (value - bath.target_pressure);
  checkFactor(e, cubed_factor, false,
              " PRESSURE  --  Box Scale Factor is Undefined; Check TAU-PRESSURE and COMPRESS");
  const double s = std::pow(cubed_factor, 1.0 / 3.0);
  for (double& length : box.length) length *= s;
  lattice(e);
  AtomCoordinates& c = e.atom_coordinates;
  // Active atoms are scaled about the coordinate origin one by one, not molecule by molecule;
  // inactive atoms keep their coordinates while the box changes around them.
  for (int i = 1; i <= c.count; ++i) {
    if (!isActive(e, i)) continue;
    const auto a = static_cast<std::size_t>(i);
    c.x[a] *= s;
    c.y[a] *= s;
    c.z[a] *= s;
  }
}

}  // namespace vlt::engine
