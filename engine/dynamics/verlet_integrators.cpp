/*
 * Advances the atoms by one velocity Verlet step, at fixed cell or with a piston that changes the
 * volume. Each step moves the positions with the old accelerations and half-kicks the velocities,
 * restores the constraints, evaluates new forces, and gives the second half kick. The
 * accelerations and the piston pressure left by one step start the next, so they must hold valid
 * values before the first call. The piston form either carries whole molecules with the cell or
 * scales each atom. Every path ends in the same check, statistics and output.
 */
#include "engine/dynamics/verlet_integrators.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/dynamics/atom_ranges.h"
#include "engine/dynamics/bath_coupling.h"
#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/frame_output.h"
#include "engine/dynamics/kinetic_energy.h"
#include "engine/dynamics/run_statistics.h"
#include "engine/dynamics/step_checks.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"

namespace vlt::engine {
namespace {

constexpr double kForceToAcceleration = 418.4;
constexpr double kGasConstant = 0.00198717623;
constexpr double kPressureUnit = 68569.5;
// The reciprocal of kPressureUnit; the two must change together.
constexpr double kPressureVolumeToEnergy = 1.4583743501119303e-05;

bool active(const Engine& e, int i) { return e.active_atoms.flag[at(i)] != 0; }
bool constrained(const Engine& e) { return e.rattle_constraints.use_rattle != 0; }

// The routine's name leads its refusals, as in every engine message.
struct Step {
  Engine& e;
  std::string_view name;
  // The caller supplies all three, and they must agree: dt_half is dt / 2 and dt2_half is dt * dt
  // / 2.
  double dt;
  double dt_half;
  double dt2_half;
};

// A system with nothing left free to move has no temperature.
double temperatureOf(const Step& s, double kinetic) {
  const Engine& e = s.e;
  // Three per active atom, less overall translation and rotation and one per constraint. A
  // periodic box has no free overall rotation, so three come back: 100 atoms with 50 constraints
  // give 244, or 247 in a box.
  int nfree = 3 * e.active_atoms.count - 6 - e.rattle_constraints.count;
  if (e.periodic_box.use_box != 0) nfree += 3;
  // Zero would divide by zero below and a negative count would give a negative temperature; two
  // free atoms without a box already reach 6 - 6 = 0.
  if (nfree <= 0) {
    fatalWith(s.e, std::string(s.name) + "  --  No Degrees of Freedom; Check the Active Atoms and Constraints");
  }
  return 2.0 * kinetic / (static_cast<double>(nfree) * kGasConstant);
}

// Due at every step when temperature scaling is on, otherwise once per coupling time. A coupling
// time of 0.1 with a step of 0.002 gives a cadence of 50 steps.
bool thermostatDue(const Step& s) {
  const Engine& e = s.e;
  if (e.bath_settings.isothermal == 0) return false;
  if (e.bath_settings.temperature_scale != 0) return true;
  const long cadence = std::lround(e.bath_settings.tau_temperature / s.dt);
  // A ratio below one half rounds to 0, and the remainder below would then divide by zero.
  if (cadence <= 0) {
    fatalWith(s.e,
              std::string(s.name) + "  --  Thermostat Coupling Time below Half a Time Step; Check TAU-TEMPERATURE");
  }
  // Steps of earlier runs are included, so the cadence does not start afresh with each run.
  const long step = static_cast<long>(e.md_run_state.current_step) + e.md_run_state.total_steps_before;
  return step % cadence == 0;
}

// True when it tempered the velocities.
bool thermostat(const Step& s, double temperature) {
  if (!thermostatDue(s)) return false;
  temper(s.e, s.dt, temperature);
  return true;
}

// Keeps the positions from before the move, which rattle takes as its reference; it must run
// before any atom drifts.
void savePositions(Engine& e) {
  const AtomCoordinates& c = e.atom_coordinates;
  forAtomRanges(e, [&](int first, int last) {
    PerAtom<Vector3>& previous = e.integrator_work.previous_position;
    for (int i = first; i <= last; ++i) previous[at(i)] = {c.x[at(i)], c.y[at(i)], c.z[at(i)]};
  });
}

void drift(Engine& e, int i, const Vector3& shift) {
  AtomCoordinates& c = e.atom_coordinates;
  c.x[at(i)] += shift[0];
  c.y[at(i)] += shift[1];
  c.z[at(i)] += shift[2];
}

// Also fills the gradient that accelerationOf reads, so it must run after the positions are final
// and before any new acceleration is taken.
double potentialEnergy(Engine& e) {
  double energy = 0.0;
  gradient(e, energy, e.integrator_work.derivs);
  return energy;
}

Vector3 accelerationOf(const Engine& e, int i) {
  const Vector3& g = e.integrator_work.derivs[at(i)];
  const double mass = e.atom_identities.mass[at(i)];
  // The force is the negative gradient, hence the minus signs.
  return {-kForceToAcceleration * g[0] / mass, -kForceToAcceleration * g[1] / mass,
          -kForceToAcceleration * g[2] / mass};
}

// A blown-up step is neither counted nor written: no broken frame reaches
// the host. `checked` when nothing has moved since the step was last
// checked.
void finishStep(const Step& s, double total, double potential, double kinetic, double temperature,
                double pressure_value, bool checked = false) {
  if (!checked) checkStep(s.e, s.name, potential, kinetic, total);
  mdstat(s.e, s.dt, total, potential, kinetic, temperature, pressure_value);
  mdsave(s.e, total, potential);
}

void verletStep(const Step& s) {
  Engine& e = s.e;
  MotionArrays& m = e.motion_arrays;
  // Each atom's position is saved as it moves: one pass over the atoms.
  forAtomRanges(e, [&](int first, int last) {
    const AtomCoordinates& c = e.atom_coordinates;
    PerAtom<Vector3>& previous = e.integrator_work.previous_position;
    for (int i = first; i <= last; ++i) {
      // Saved before the active test, so fixed atoms have a valid previous position too.
      previous[at(i)] = {c.x[at(i)], c.y[at(i)], c.z[at(i)]};
      if (!active(e, i)) continue;
      const Vector3& a = m.acceleration[at(i)];
      Vector3& v = m.velocity[at(i)];
      // The drift uses the velocity from before the half kick. Kicking first would already bring a
      // * dt^2 / 2 into v * dt, and the acceleration would count twice.
      drift(e, i, {v[0] * s.dt + a[0] * s.dt2_half, v[1] * s.dt + a[1] * s.dt2_half, v[2] * s.dt + a[2] * s.dt2_half});
      for (std::size_t k = 0; k < 3; ++k) v[k] += a[k] * s.dt_half;
    }
  });
  // Positions are constrained before the forces are evaluated, so the new gradient belongs to the
  // constrained geometry.
  if (constrained(e)) rattle(e, s.dt, e.integrator_work.previous_position);
  const double potential = potentialEnergy(e);
  forAtomRanges(e, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      if (!active(e, i)) continue;
      m.acceleration[at(i)] = accelerationOf(e, i);
      for (std::size_t k = 0; k < 3; ++k) m.velocity[at(i)][k] += m.acceleration[at(i)][k] * s.dt_half;
    }
  });
  // The second half kick can add velocity along a constraint; this must come before the kinetic
  // energy is measured.
  if (constrained(e)) rattle2(e, s.dt);
  const double kinetic = kineticEnergy(e);
  const double total = kinetic + potential;
  // The couplings would stop a blown-up step under their own names, or
  // hide it behind fresh velocities; the barostat's scaling is checked
  // once more as the step finishes.
  checkStep(e, s.name, potential, kinetic, total);
  const double temperature = temperatureOf(s, kinetic);
  // Only a coupling moves anything before the step finishes.
  const bool tempered = thermostat(s, temperature);
  double pressure_value = 0.0;
  // The kinetic energy handed over is the one measured before the thermostat acted, the same one
  // that is reported for the step.
  if (e.bath_settings.isobaric != 0) pressure(e, s.dt, pressure_value, kinetic);
  finishStep(s, total, potential, kinetic, temperature, pressure_value, !tempered && e.bath_settings.isobaric == 0);
}

// The cell follows the piston's volume; nothing else of the cell changes.
void scaleCell(Engine& e, double volume) {
  PeriodicBox& box = e.periodic_box;
  // Scaled from the reference cell, not from the last one, so rounding does not build up over the
  // steps. A volume ratio of 1.331 stretches each edge by 1.1 and keeps the cell's proportions.
  const double s = std::cbrt(volume / box.reference_volume);
  for (std::size_t k = 0; k < 3; ++k) {
    box.length[k] = box.reference_length[k] * s;
    box.half_length[k] = 0.5 * box.length[k];
    e.replica_cells.edge[k] = box.length[k];
    e.replica_cells.half_edge[k] = 0.5 * box.length[k];
  }
}

struct Piston {
  // c1 turns a pressure excess into half a step's change of the volume velocity, c2 into the
  // volume change over a full step.
  double c1 = 0.0;
  double c2 = 0.0;
  double old_volume = 0.0;
  double old_pressure = 0.0;
  double rate = 0.0;   // V'/V at the start of the step
  double shift = 0.0;  // the fractional position scaling of the drift
};

// First half of the piston's own velocity Verlet step: moves the volume and cell, and records what
// the atoms' drift and the later kicks need from the start of the step.
Piston movePiston(const Step& s) {
  BathSettings& bath = s.e.bath_settings;
  Piston p;
  const double f = 1.0 / (bath.piston_mass * kPressureUnit);
  p.c1 = s.dt_half * kForceToAcceleration * f;
  p.c2 = kForceToAcceleration * s.dt2_half * f;
  // An infinitely heavy piston never moves: with both factors and the velocity at zero, the volume
  // stays, and the rate and shift come out as 0.
  if (bath.infinite_piston != 0) {
    p.c1 = 0.0;
    p.c2 = 0.0;
    bath.volume_velocity = 0.0;
  }
  p.old_volume = bath.volume;
  p.old_pressure = bath.piston_pressure;
  // Must be taken before the volume changes, since the atoms' first half kick uses the rate at the
  // start of the step.
  p.rate = bath.volume_velocity / bath.volume;
  const double excess = p.old_pressure - bath.target_pressure;
  bath.volume += s.dt * bath.volume_velocity + excess * p.c2;
  scaleCell(s.e, bath.volume);
  // The cube root of the volume ratio less 1, to second order in dt. With a rate of 0.1, a step of
  // 0.01 and no excess this is (0.001 - 0.00000033) / 3 = 0.0003332.
  p.shift = (p.rate * s.dt - (2.0 / 3.0) * p.rate * p.rate * s.dt2_half + excess * p.c2 / p.old_volume) / 3.0;
  return p;
}

// Centre of mass of each molecule, and each atom's share of its mass.
void moleculeCentres(Engine& e) {
  IntegratorWork& w = e.integrator_work;
  const MoleculeLists& mol = e.molecule_lists;
  // The sums below accumulate, so centres and velocities start from zero at each call.
  for (int m = 1; m <= mol.count; ++m) w.molecule_centre[at(m)] = w.molecule_velocity[at(m)] = Vector3{};
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int m = mol.molecule_of[at(i)];
    // The weights stay in the work arrays, and the second half kick of the molecular form uses
    // them again.
    const double weight = e.atom_identities.mass[at(i)] / mol.mass[at(m)];
    w.weight[at(i)] = weight;
    const Vector3 x{e.atom_coordinates.x[at(i)], e.atom_coordinates.y[at(i)], e.atom_coordinates.z[at(i)]};
    for (std::size_t k = 0; k < 3; ++k) {
      w.molecule_centre[at(m)][k] += weight * x[k];
      w.molecule_velocity[at(m)][k] += weight * e.motion_arrays.velocity[at(i)][k];
    }
  }
}

// Clears the velocities alone; the weights must survive for the sum that follows.
void clearMoleculeVelocities(Engine& e) {
  for (int m = 1; m <= e.molecule_lists.count; ++m) e.integrator_work.molecule_velocity[at(m)] = Vector3{};
}

double moleculeKineticEnergy(const Engine& e) {
  double sum = 0.0;
  for (int m = 1; m <= e.molecule_lists.count; ++m) {
    const Vector3& u = e.integrator_work.molecule_velocity[at(m)];
    sum += e.molecule_lists.mass[at(m)] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  }
  return 0.5 * kAccelerationToEnergy * sum;
}

struct Energies {
  // pistonPressure adds the corrections to this value, so a total may be formed only after
  // pistonStep has run.
  double potential = 0.0;
  double kinetic = 0.0;
  double molecular_kinetic = 0.0;
};

enum class PistonForm { molecular, atomic };

// The piston's pressure from the virial, with the long-range and
// anti-taper corrections, which also add to the potential energy; their
// terms for the conserved energy are left in the cutoff settings.
double pistonPressure(Engine& e, Energies& en, PistonForm form) {
  const double volume = e.bath_settings.volume;
  const auto& virial = e.virial_tensor.component;
  const bool molecular = e.free_energy_state.molecular_virial != 0;
  // The kinetic energy and the virial must be of the same kind: the molecular pair uses components
  // 4 to 6, the atomic pair 1 to 3. The choice follows molecular_virial, not the form of the step.
  const double kinetic = molecular ? en.molecular_kinetic : en.kinetic;
  const double virial_sum = molecular ? virial[4] + virial[5] + virial[6] : virial[1] + virial[2] + virial[3];
  double p = kPressureUnit * (2.0 * kinetic - virial_sum) / (3.0 * volume);
  CutoffSettings& c = e.cutoff_settings;
  if (c.use_long_range != 0) {
    // The corrections were stored without the volume: an energy goes as 1 / V and its pressure as
    // 1 / V^2.
    p += kPressureUnit * c.long_range_virial_correction / (volume * volume);
    en.potential += c.long_range_energy_correction / volume;
    c.long_range_term = form == PistonForm::atomic
                            ? c.long_range_virial_correction / volume
                            : (c.long_range_virial_correction - c.long_range_energy_correction) / volume;
  } else if (form == PistonForm::molecular) {
    c.long_range_term = 0.0;
  }
  c.anti_taper_term = 0.0;
  if (c.use_anti_taper != 0) {
    const double t = c.anti_taper_energy_correction / volume;
    en.potential += t;
    p += kPressureUnit * c.anti_taper_virial_correction / (volume * volume);
    e.intermolecular_energy.value += t;
    c.anti_taper_term = c.anti_taper_virial_correction / volume - t;
  }
  return p;
}

double pistonStep(const Step& s, const Piston& p, Energies& en, PistonForm form) {
  Engine& e = s.e;
  BathSettings& bath = e.bath_settings;
  const double current = pistonPressure(e, en, form);
  bath.piston_pressure = current;
  // Second half of the piston's step: the excess at the start and at the end each give half a
  // kick, hence twice the target.
  bath.volume_velocity += p.c1 * (p.old_pressure + current - 2.0 * bath.target_pressure);
  const double temperature = temperatureOf(s, en.kinetic);
  bath.pressure_volume = bath.target_pressure * bath.volume * kPressureVolumeToEnergy;
  bath.piston_kinetic = kAccelerationToEnergy * 0.5 * bath.piston_mass * bath.volume_velocity * bath.volume_velocity;
  return temperature;
}

// The thermostat of the piston steps acts on the velocities as they stand.
void thermostatFirst(const Step& s) {
  // Tempering comes before the piston and the atoms move, with a temperature measured afresh from
  // the current velocities.
  if (s.e.bath_settings.isothermal == 0) return;
  const double temperature = temperatureOf(s, kineticEnergy(s.e));
  thermostat(s, temperature);
}

// The end-of-step rate is needed before the end pressure is known, so it is predicted: the old
// excess acts for a full step, twice c1, over the new volume.
double kickRate(const Engine& e, const Piston& p) {
  const BathSettings& bath = e.bath_settings;
  return (bath.volume_velocity + 2.0 * p.c1 * (p.old_pressure - bath.target_pressure)) / bath.volume;
}

void pverlet_molecular(const Step& s) {
  Engine& e = s.e;
  MotionArrays& m = e.motion_arrays;
  IntegratorWork& w = e.integrator_work;
  const auto& molecule = e.molecule_lists.molecule_of;
  thermostatFirst(s);
  const Piston p = movePiston(s);
  // Centres and velocities are taken before any atom moves, so atoms of one molecule share the
  // same values in the loop below.
  moleculeCentres(e);
  savePositions(e);
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i)) continue;
    m.previous_acceleration[at(i)] = m.acceleration[at(i)];
    const Vector3& a = m.acceleration[at(i)];
    Vector3& v = m.velocity[at(i)];
    const Vector3& centre = w.molecule_centre[at(molecule[at(i)])];
    const Vector3& u = w.molecule_velocity[at(molecule[at(i)])];
    Vector3 shift{};
    for (std::size_t k = 0; k < 3; ++k) {
      // The cell's scaling enters through the molecule's centre, so its atoms get the same extra
      // shift and the distances inside it are not stretched.
      shift[k] = v[k] * s.dt + a[k] * s.dt2_half + p.shift * centre[k];
      v[k] += s.dt_half * (a[k] - (p.rate / 3.0) * u[k]);
    }
    drift(e, i, shift);
  }
  if (constrained(e)) rattle(e, s.dt, w.previous_position);
  Energies en;
  en.potential = potentialEnergy(e);
  const double rate = kickRate(e, p);
  // The drag depends on the end velocity itself: u = u' - dt_half * (rate / 3) * u gives u = u' *
  // h. With dt_half 0.01 and a rate of 0.3, h is 1 / 1.001.
  const double h = 1.0 / (1.0 + s.dt_half * rate / 3.0);
  clearMoleculeVelocities(e);
  // Two passes: a molecule's end velocity must be summed over its active atoms before any of them
  // is kicked with it.
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i)) continue;
    m.acceleration[at(i)] = accelerationOf(e, i);
    Vector3& u = w.molecule_velocity[at(molecule[at(i)])];
    for (std::size_t k = 0; k < 3; ++k) {
      u[k] += (m.velocity[at(i)][k] + m.acceleration[at(i)][k] * s.dt_half) * w.weight[at(i)] * h;
    }
  }
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i)) continue;
    const Vector3& u = w.molecule_velocity[at(molecule[at(i)])];
    for (std::size_t k = 0; k < 3; ++k) {
      m.velocity[at(i)][k] += s.dt_half * (m.acceleration[at(i)][k] - (rate / 3.0) * u[k]);
    }
  }
  if (constrained(e)) rattle2(e, s.dt);
  en.molecular_kinetic = moleculeKineticEnergy(e);
  en.kinetic = kineticEnergy(e);
  const double temperature = pistonStep(s, p, en, PistonForm::molecular);
  // Formed after pistonStep, which has added the corrections to the potential energy.
  const double total = en.potential + en.kinetic;
  finishStep(s, total, en.potential, en.kinetic, temperature, e.bath_settings.piston_pressure);
}

void pverlet_atomic(const Step& s) {
  Engine& e = s.e;
  MotionArrays& m = e.motion_arrays;
  IntegratorWork& w = e.integrator_work;
  thermostatFirst(s);
  const Piston p = movePiston(s);
  savePositions(e);
  AtomCoordinates& c = e.atom_coordinates;
  for (int i = 1; i <= c.count; ++i) {
    if (!active(e, i)) continue;
    m.previous_acceleration[at(i)] = m.acceleration[at(i)];
    const Vector3& a = m.acceleration[at(i)];
    Vector3& v = m.velocity[at(i)];
    // Here each atom's own coordinates follow the cell, so distances inside molecules scale too
    // until rattle restores the constrained ones.
    const double scale = 1.0 + p.shift;
    c.x[at(i)] = c.x[at(i)] * scale + v[0] * s.dt + a[0] * s.dt2_half;
    c.y[at(i)] = c.y[at(i)] * scale + v[1] * s.dt + a[1] * s.dt2_half;
    c.z[at(i)] = c.z[at(i)] * scale + v[2] * s.dt + a[2] * s.dt2_half;
    for (std::size_t k = 0; k < 3; ++k) v[k] += s.dt_half * (a[k] - (p.rate / 3.0) * v[k]);
  }
  if (constrained(e)) rattle(e, s.dt, w.previous_position);
  Energies en;
  en.potential = potentialEnergy(e);
  const double h = 1.0 / (1.0 + s.dt_half * kickRate(e, p) / 3.0);
  for (int i = 1; i <= c.count; ++i) {
    if (!active(e, i)) continue;
    m.acceleration[at(i)] = accelerationOf(e, i);
    for (std::size_t k = 0; k < 3; ++k) {
      // The drag acts on the atom's own velocity, so the end velocity is solved for directly with
      // h, and one pass is enough.
      m.velocity[at(i)][k] = (m.velocity[at(i)][k] + m.acceleration[at(i)][k] * s.dt_half) * h;
    }
  }
  if (constrained(e)) rattle2(e, s.dt);
  moleculeCentres(e);  // from the final velocities, for the molecular pressure
  en.molecular_kinetic = moleculeKineticEnergy(e);
  en.kinetic = kineticEnergy(e);
  const double temperature = pistonStep(s, p, en, PistonForm::atomic);
  double total = en.potential + en.kinetic;
  const BathSettings& bath = e.bath_settings;
  // The conserved energy includes the pressure-volume work and the piston's kinetic energy; a
  // piston that cannot move exchanges none, so they are left out.
  if (bath.infinite_piston == 0) total += bath.pressure_volume + bath.piston_kinetic;
  finishStep(s, total, en.potential, en.kinetic, temperature, bath.piston_pressure);
}

}  // namespace

void verlet(Engine& e, double dt, double dt_half, double dt2_half) {
  verletStep({e, " VERLET", dt, dt_half, dt2_half});
}

void pverlet(Engine& e, double dt, double dt_half, double dt2_half) {
  const Step s{e, " PVERLET", dt, dt_half, dt2_half};
  // molecular_scaling chooses how the positions follow the cell; which virial makes the pressure
  // is a separate setting, read in pistonPressure.
  if (e.free_energy_state.molecular_scaling != 0) {
    pverlet_molecular(s);
  } else {
    pverlet_atomic(s);
  }
}

}  // namespace vlt::engine
