/*
 * Sets up the state a run starts from: integrator and bath settings, atom masses, and the motion
 * of the atoms. Defaults come first, key lines override them, and then either a restart file is
 * read or velocities are drawn for the target temperature. A fresh start with every atom active
 * ends by removing the overall motion, and the kinetic energy taken out is added to the run state.
 * Atom arrays are indexed from 1.
 */
#include "engine/dynamics/dynamics_init.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/random_numbers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/geometry.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"
#include "engine/setup/restart_file.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

using Integrator = FixedText<10>;

constexpr double kLightestMass = 1.0;                    // amu
constexpr double kForceToAcceleration = 418.4;           // kcal/mol/Angstrom per amu to Angstrom/ps^2
// The reciprocal of kForceToAcceleration, so the two must change together.
constexpr double kKineticToKcal = 0.002390057361376673;  // amu Angstrom^2 / ps^2 to kcal/mol

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Must run before the key lines are applied, or it would overwrite what they set.
void setDefaults(Engine& e) {
  e.integrator_settings.integrator.assign("VERLET");
  e.integrator_settings.save_velocity = 0;
  e.bath_settings.tau_temperature = 0.1;
  e.bath_settings.tau_pressure = 2.0;
  e.bath_settings.compressibility = 4.6e-05;
  e.friction_settings.friction = 91.0;
}

// A missing or unreadable value leaves the field as it was, so the default stands.
void readReal(std::string_view rest, double& field) {
  FreeFormat input(rest);
  double value = 0.0;
  if (input.present() && input.read(value)) field = value;
}

// An empty word keeps the current integrator. Other names are stored unchecked, in upper case, and
// the driver takes no step for one it does not know.
void readIntegrator(Engine& e, const FixedText<kKeyLineLength>& line, int next) {
  Integrator word;
  getword(line.view(), word.chars, next);
  if (word.trimmed().empty()) return;
  upcase(word.chars);
  e.integrator_settings.integrator = word;
  // With the box off, mdrest also removes the overall rotation.
  if (word == Integrator("STOCHASTIC")) e.periodic_box.use_box = 0;
}

// Lines are applied in file order, so of two readable values for the same keyword the later one
// holds.
void applyKeyword(Engine& e, const FixedText<kKeyLineLength>& line) {
  const KeywordLine keyword(line);
  if (keyword.is("INTEGRATE ")) {
    readIntegrator(e, line, keyword.next);
  } else if (keyword.is("SAVE-VELOCITY ")) {
    e.integrator_settings.save_velocity = 1;
  } else if (keyword.is("TAU-TEMPERATURE ")) {
    readReal(keyword.rest, e.bath_settings.tau_temperature);
  } else if (keyword.is("TAU-PRESSURE ")) {
    readReal(keyword.rest, e.bath_settings.tau_pressure);
  } else if (keyword.is("COMPRESS ")) {
    readReal(keyword.rest, e.bath_settings.compressibility);
  } else if (keyword.is("FRICTION ")) {
    readReal(keyword.rest, e.friction_settings.friction);
  }
}

// Active atoms lighter than 1 amu are raised to it: 0.5 becomes 1.0, 1.008 stays. This also keeps
// the division by mass in startAfresh away from zero. Inactive atoms keep their mass.
void raiseSmallMasses(Engine& e) {
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    double& mass = e.atom_identities.mass[at(i)];
    if (e.active_atoms.flag[at(i)] != 0 && mass < kLightestMass) mass = kLightestMass;
  }
}

void resume(Engine& e, const FixedText<kFileNameLength>& name) {
  e.md_run_state.restarted = 1;
  const int unit = freeunit(e);
  e.files.open(unit, name.view(), FileStatus::old_file);
  e.files.rewind(unit);
  readdyn(e, unit);
  e.files.close(unit);
  // Comes after readdyn, so that cell values the restart may have changed are in place.
  lattice(e);
}

void startAfresh(Engine& e) {
  const int n = e.atom_coordinates.count;
  // One element more than there are atoms, since element 0 is unused.
  std::vector<Vector3> derivs(at(n + 1));
  double energy = 0.0;
  gradient(e, energy, derivs);
  const double target = e.bath_settings.target_temperature;
  MotionArrays& m = e.motion_arrays;
  for (int i = 1; i <= n; ++i) {
    const auto a = at(i);
    m.velocity[a] = m.acceleration[a] = m.previous_acceleration[a] = Vector3{};
    // Inactive atoms keep zero velocity and acceleration. A target of zero or below leaves every
    // atom so, whatever the forces are.
    if (e.active_atoms.flag[a] == 0 || !(target > 0.0)) continue;
    const double mass = e.atom_identities.mass[a];
    const double speed = maxwell(e, mass, target);
    Vector3 u{};
    random_unit_vector(e, u);
    for (std::size_t k = 0; k < 3; ++k) {
      m.velocity[a][k] = speed * u[k];
      // The force is minus the gradient: 2 kcal/mol/Angstrom on 12 amu gives -418.4 * 2 / 12,
      // about -69.7 Angstrom/ps^2.
      m.acceleration[a][k] = -kForceToAcceleration * derivs[a][k] / mass;
    }
    // There is no earlier step, so both accelerations start equal.
    m.previous_acceleration[a] = m.acceleration[a];
  }
  // Skipped when some atoms are inactive, because subtracting the mean velocity would set those
  // atoms moving.
  if (n == e.active_atoms.count) mdrest(e);
}

// Mass-weighted sums over all atoms: total mass, and the mass-weighted
// mean of what `value` gives per atom.
template <typename Value>
Vector3 massWeightedMean(const Engine& e, double total_mass, Value value) {
  Vector3 sum{};
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const double mass = e.atom_identities.mass[at(i)];
    const Vector3 v = value(i);
    for (std::size_t k = 0; k < 3; ++k) sum[k] += mass * v[k];
  }
  // total_mass must be nonzero and the sum of the same masses as in the loop.
  for (double& s : sum) s /= total_mass;
  return sum;
}

// Stays all zero for a periodic system. omega is in radians per ps, energy in kcal/mol.
struct Rotation {
  Vector3 centre{};
  Vector3 omega{};
  double energy = 0.0;
};

// The angular velocity of the whole system about its centre of mass, from
// the velocities as they stand.
Rotation overallRotation(Engine& e, double total_mass, const Vector3& mean_velocity) {
  Rotation r;
  r.centre = massWeightedMean(e, total_mass, [&e](int i) { return position(e, i); });
  // Starts from minus the angular momentum of the centre's own motion; the loop adds each atom's
  // about the origin, which leaves the part about the centre. A lone atom of mass 2 at (1,0,0)
  // with velocity (0,3,0) gives -6 + 6 = 0 in z.
  Vector3 momentum = cross(r.centre, mean_velocity);
  for (double& l : momentum) l *= -total_mass;
  std::array<double, 9> inertia{};  // by columns
  const auto element = [&inertia](int row, int column) -> double& { return inertia[at(row + 3 * column)]; };
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const double mass = e.atom_identities.mass[at(i)];
    const Vector3 p = position(e, i);
    const Vector3 l = cross(p, e.motion_arrays.velocity[at(i)]);
    for (std::size_t k = 0; k < 3; ++k) momentum[k] += mass * l[k];
    const Vector3 d = {p[0] - r.centre[0], p[1] - r.centre[1], p[2] - r.centre[2]};
    element(0, 0) += mass * (d[1] * d[1] + d[2] * d[2]);
    element(1, 1) += mass * (d[0] * d[0] + d[2] * d[2]);
    element(2, 2) += mass * (d[0] * d[0] + d[1] * d[1]);
    // Only the upper triangle is summed; the lower one is mirrored after the loop, before the
    // inversion needs the full matrix.
    element(0, 1) -= mass * d[0] * d[1];
    element(0, 2) -= mass * d[0] * d[2];
    element(1, 2) -= mass * d[1] * d[2];
  }
  element(1, 0) = element(0, 1);
  element(2, 0) = element(0, 2);
  element(2, 1) = element(1, 2);
  // Works in place, so element() reads the inverse from here on.
  invert(e, 3, 3, inertia);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      r.omega[at(row)] += element(row, column) * momentum[at(column)];
  }
  r.energy = 0.5 * dot(r.omega, momentum) * kKineticToKcal;
  return r;
}

std::string vectorRecord(std::string_view label, const Vector3& v) {
  return Record().a(label).d(v[0], 12, 2).d(v[1], 12, 2).d(v[2], 12, 2).str();
}

void note(Engine& e, const std::string& vector_line, const std::string& energy_line) {
  if (e.output_switches.verbose == 0) return;
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, vector_line);
  e.files.write(e.io_units.output, energy_line);
}

}  // namespace

// Key lines come before the start because they can switch the box off, and masses are raised
// before any velocity or acceleration is derived from them.
void mdinit(Engine& e) {
  setDefaults(e);
  for (int i = 1; i <= e.key_lines.count; ++i) applyKeyword(e, e.key_lines.lines[at(i)]);
  raiseSmallMasses(e);
  FixedText<kFileNameLength> name(std::string(e.file_names.base()) + ".dyn");
  version(name, "old");
  // Tests the name as version() leaves it, which is also the name resume opens.
  if (RecordFiles::exists(name.view())) {
    resume(e, name);
  } else {
    startAfresh(e);
  }
}

// Removes the motion of the centre of mass, and without a periodic box also the rotation about it,
// from the velocities in place.
void mdrest(Engine& e) {
  double total_mass = 0.0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) total_mass += e.atom_identities.mass[at(i)];
  const Vector3 mean_velocity =
      massWeightedMean(e, total_mass, [&e](int i) { return e.motion_arrays.velocity[at(i)]; });
  const double translation = 0.5 * total_mass * dot(mean_velocity, mean_velocity) * kKineticToKcal;
  const bool vacuum = e.periodic_box.use_box == 0;
  Rotation rotation;
  // Must precede the subtraction below: overallRotation takes off the centre's share itself, and
  // would take it off twice from velocities already shifted.
  if (vacuum) rotation = overallRotation(e, total_mass, mean_velocity);

  // Adds up the kinetic energy removed, here for translation and below for rotation. A mass of 100
  // amu drifting at 2 Angstrom/ps counts about 0.478 kcal/mol.
  e.md_run_state.reassignment_difference += translation;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    Vector3& v = e.motion_arrays.velocity[at(i)];
    for (std::size_t k = 0; k < 3; ++k) v[k] -= mean_velocity[k];
  }
  note(e, vectorRecord(" Linear Velocity of CM : ", mean_velocity),
       Record().a(" Translational Kinetic Energy :").f(translation, 20, 4).a(" Kcal/mole").str());
  if (!vacuum) return;

  e.md_run_state.reassignment_difference += rotation.energy;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const Vector3 p = position(e, i);
    const Vector3 d = {p[0] - rotation.centre[0], p[1] - rotation.centre[1], p[2] - rotation.centre[2]};
    // The velocity a rigid rotation gives at d: omega (0,0,2) and d (1,0,0) give (0,2,0). Since d
    // is measured from the centre of mass, subtracting it brings back no net translation.
    const Vector3 spin = cross(rotation.omega, d);
    Vector3& v = e.motion_arrays.velocity[at(i)];
    for (std::size_t k = 0; k < 3; ++k) v[k] -= spin[k];
  }
  note(e, vectorRecord(" Angular Velocity of CM :", rotation.omega),
       Record().a(" Rotational Kinetic Energy :").x(3).f(rotation.energy, 20, 4).a(" Kcal/mole").str());
}

}  // namespace vlt::engine
