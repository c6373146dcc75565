/*
 * Advances the active atoms by one Langevin step. sdstep first refreshes the friction when that is
 * due, then turns it into per-atom coefficients and random terms, which stay in stochastic_work
 * for the two halves of the move. The first half, drift, uses the acceleration left by the
 * previous step; the gradient is then taken at the new positions, and the second half, kick,
 * finishes the velocities with it. Energies and temperature are worked out last, from the finished
 * velocities. Swapping any of these stages would mix values from different times.
 */
#include "engine/dynamics/stochastic_dynamics.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <string_view>

#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/frame_output.h"
#include "engine/dynamics/kinetic_energy.h"
#include "engine/dynamics/random_numbers.h"
#include "engine/dynamics/run_statistics.h"
#include "engine/dynamics/step_checks.h"
#include "engine/setup/area_index.h"
#include "engine/setup/atom_surface.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kRoutine = " SDSTEP";
constexpr double kForceToAcceleration = 418.4;   // kcal/mol/Angstrom per amu to Angstrom/ps^2
constexpr double kGasConstant = 0.00198717623;   // kcal/mol/K
constexpr double kBoltzmannMotion = 0.83143435;  // gas constant in amu Angstrom^2/ps^2/K
// The parameter tables hold the radius at the well's minimum; the surface
// is drawn at sigma / 2.
constexpr double kMinimumToSigma = 0.8908987181403393;  // 2^(-1/6)
constexpr int kRescalePeriod = 100;                     // steps
constexpr double kSeriesBelow = 0.05;                   // gamma dt

bool active(const Engine& e, int i) { return e.active_atoms.flag[at(i)] != 0; }
// The negated comparison also sends a NaN product here, along with zero and negative ones, so the
// formulas that divide by gamma see only a positive gamma dt.
bool frictionless(double gamma, double dt) { return !(gamma * dt > 0.0); }
bool constrained(const Engine& e) { return e.rattle_constraints.use_rattle != 0; }

// c[0] + c[1] x + c[2] x^2 + ...
template <std::size_t N>
double polynomial(const std::array<double, N>& c, double x) {
  double sum = 0.0;
  // Horner's rule from the highest power down; testing k before decrementing lets the unsigned
  // index stop after 0 instead of wrapping.
  for (std::size_t k = N; k-- > 0;) sum = sum * x + c[k];
  return sum;
}

FrictionCoefficients closedForm(double gamma, double dt) {
  const double x = gamma * dt;
  const double e = std::exp(-x);
  FrictionCoefficients c;
  c.pfric = e;
  c.vfric = (1.0 - e) / gamma;
  c.afric = (dt - c.vfric) / gamma;
  // At gamma dt = 0.1 the terms 0.2 - 3 + 3.61935 - 0.81873 leave only about 0.00062, which is why
  // smaller products go to the series.
  c.position_variance = 2.0 * x - 3.0 + 4.0 * e - e * e;
  c.velocity_variance = 1.0 - e * e;
  c.correlation = (1.0 - e) * (1.0 - e) / std::sqrt(c.position_variance * c.velocity_variance);
  return c;
}

// The closed form's expansions in x = gamma dt, each factored by its
// lowest power.
constexpr std::array<double, 8> kAfricSeries = {1.0 / 2,   -1.0 / 6,    1.0 / 24,    -1.0 / 120,
                                                1.0 / 720, -1.0 / 5040, 1.0 / 40320, -1.0 / 362880};
constexpr std::array<double, 9> kVelocitySeries = {2.0,       -2.0,      4.0 / 3,    -2.0 / 3,  4.0 / 15,
                                                   -4.0 / 45, 8.0 / 315, -2.0 / 315, 4.0 / 2835};
constexpr std::array<double, 7> kPositionSeries = {2.0 / 3,     -1.0 / 2,   7.0 / 30,     -1.0 / 12,
                                                   31.0 / 1260, -1.0 / 160, 127.0 / 90720};
constexpr std::array<double, 7> kCorrelationSeries = {
    1.0 / 2, -1.0 / 16, -17.0 / 1280, 17.0 / 6144, 40967.0 / 34406400, -57203.0 / 275251200, -1429487.0 / 13212057600};

FrictionCoefficients series(double gamma, double dt) {
  const double x = gamma * dt;
  FrictionCoefficients c;
  c.afric = x * x * polynomial(kAfricSeries, x) / (gamma * gamma);
  // The closed form's relations solved the other way round: afric comes from the series, vfric
  // from afric and pfric from vfric, so the order is fixed and no small difference is divided by
  // gamma.
  c.vfric = dt - gamma * c.afric;
  c.pfric = 1.0 - gamma * c.vfric;
  c.velocity_variance = x * polynomial(kVelocitySeries, x);
  c.position_variance = x * x * x * polynomial(kPositionSeries, x);
  // As x goes to 0 this tends to sqrt(3) / 2, about 0.866, not to 0.
  c.correlation = std::numbers::sqrt3 * polynomial(kCorrelationSeries, x);
  return c;
}

struct Kicks {
  Vector3 displacement{};
  Vector3 velocity{};
};

// kT/m in Angstrom^2/ps^2; two normal deviates per axis, in this order.
Kicks drawKicks(Engine& e, const FrictionCoefficients& c, double gamma, double thermal) {
  // The position variance is in units of kT/(m gamma^2), hence the division by gamma, which must
  // not be 0 here.
  const double position_scale = std::sqrt(thermal * c.position_variance) / gamma;
  const double velocity_scale = std::sqrt(thermal * c.velocity_variance);
  const double independent = std::sqrt(1.0 - c.correlation * c.correlation);
  Kicks k;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double n1 = random_normal(e);
    const double n2 = random_normal(e);
    k.displacement[axis] = n1 * position_scale;
    // Sharing n1 with the displacement gives the two kicks their correlation, and the weights keep
    // unit variance: with a correlation of 0.866 the independent share is 0.5, and 0.75 + 0.25 =
    // 1.
    k.velocity[axis] = (n2 * independent + n1 * c.correlation) * velocity_scale;
  }
  return k;
}

// Due at steps 1, 101, 201 and so on. A run resumed at step 250 rescales there because the flag is
// still 0, and next at 301.
bool rescaleDue(const Engine& e, int step) {
  // A run resumed off the 100-step grid has no friction of its own yet.
  return step % kRescalePeriod == 1 || e.stochastic_work.friction_scaled == 0;
}

void setSurfaceRadii(Engine& e) {
  StochasticWork& w = e.stochastic_work;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    // A table radius of 0 stays 0 and marks an atom without a surface; 1.9 Angstrom becomes about
    // 1.693. Inactive atoms get a radius too, since surfatom is handed the whole array.
    const double radius = e.forcefield_tables.vdw_radius[at(e.atom_identities.atom_class[at(i)])];
    w.surface_radius[at(i)] = radius == 0.0 ? 0.0 : kMinimumToSigma * radius;
  }
}

// The bath moves the centre of mass too: only the constraints take
// degrees of freedom away.
double temperatureOf(Engine& e, double kinetic) {
  // 100 active atoms with 60 constraints leave 240 degrees of freedom; a kinetic energy of 71.54
  // kcal/mol then gives about 300 K.
  const int nfree = 3 * e.active_atoms.count - e.rattle_constraints.count;
  if (nfree <= 0) {
    fatalWith(e, std::string(kRoutine) + "  --  No Degrees of Freedom; Check the Active Atoms and Constraints");
  }
  return 2.0 * kinetic / (static_cast<double>(nfree) * kGasConstant);
}

void drift(Engine& e, double dt) {
  StochasticWork& w = e.stochastic_work;
  AtomCoordinates& c = e.atom_coordinates;
  MotionArrays& m = e.motion_arrays;
  // Saved before anything moves, because rattle is given the positions from the start of the step.
  for (int i = 1; i <= c.count; ++i) e.integrator_work.previous_position[at(i)] = {c.x[at(i)], c.y[at(i)], c.z[at(i)]};
  for (int i = 1; i <= c.count; ++i) {
    if (!active(e, i)) continue;
    const Vector3& a = m.acceleration[at(i)];
    Vector3& v = m.velocity[at(i)];
    Vector3 shift{};
    for (std::size_t k = 0; k < 3; ++k) {
      // The shift needs the velocity from the start of the step, so it is formed before the next
      // line overwrites v.
      shift[k] = w.vfric[at(i)] * v[k] + w.afric[at(i)] * a[k] + w.prand[at(i)][k];
      v[k] = w.pfric[at(i)] * v[k] + 0.5 * w.vfric[at(i)] * a[k];
    }
    c.x[at(i)] += shift[0];
    c.y[at(i)] += shift[1];
    c.z[at(i)] += shift[2];
  }
  if (constrained(e)) rattle(e, dt, e.integrator_work.previous_position);
}

void kick(Engine& e, double dt) {
  const StochasticWork& w = e.stochastic_work;
  MotionArrays& m = e.motion_arrays;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i)) continue;
    const Vector3& g = e.integrator_work.derivs[at(i)];
    const double mass = e.atom_identities.mass[at(i)];
    Vector3& a = m.acceleration[at(i)];
    Vector3& v = m.velocity[at(i)];
    for (std::size_t k = 0; k < 3; ++k) {
      // The force is minus the gradient: 1 kcal/mol/Angstrom on a mass of 12 gives about -34.87
      // Angstrom/ps^2. The result stays in motion_arrays for the next step's drift.
      a[k] = -kForceToAcceleration * g[k] / mass;
      // Without friction vfric is dt and vrand is 0, which leaves the plain second half of
      // velocity Verlet.
      v[k] += 0.5 * w.vfric[at(i)] * a[k] + w.vrand[at(i)][k];
    }
  }
  if (constrained(e)) rattle2(e, dt);
}

}  // namespace

FrictionCoefficients frictionCoefficients(double gamma, double dt) {
  // These values reduce the step to plain velocity Verlet: the whole velocity is kept and the
  // displacement is v dt + a dt^2 / 2.
  if (frictionless(gamma, dt)) return {1.0, dt, dt * dt / 2.0, 0.0, 0.0, 0.0};
  return gamma * dt >= kSeriesBelow ? closedForm(gamma, dt) : series(gamma, dt);
}

void sdstep_area_friction(Engine& e, int step) {
  if (!rescaleDue(e, step)) return;
  FrictionSettings& f = e.friction_settings;
  StochasticWork& w = e.stochastic_work;
  const int n = e.atom_coordinates.count;
  setSurfaceRadii(e);
  // Resetting every atom first discards the previous scaling; atoms skipped by the loop below keep
  // the full friction.
  for (int i = 1; i <= n; ++i) f.gamma[at(i)] = f.friction;
  for (int i = 1; i <= n; ++i) {
    const double r = w.surface_radius[at(i)];
    if (!active(e, i) || r == 0.0) continue;
    double area = 0.0;
    surfatom(e, i, area, w.surface_radius);
    // A sphere of radius 1.7 has an area of about 36.32, so an exposed area of 9.08 leaves a
    // quarter of the friction.
    f.gamma[at(i)] = f.friction * area / (4.0 * std::numbers::pi * r * r);
  }
  // A hydrogen without a surface of its own moves with the atom it hangs on.
  const ConnectivityLists& bonds = e.connectivity_lists;
  // A separate pass, so that the neighbour's friction is already scaled whichever atom has the
  // lower number. An inactive neighbour passes on the unscaled value.
  for (int i = 1; i <= n; ++i) {
    if (!active(e, i) || w.surface_radius[at(i)] != 0.0 || bonds.count[at(i)] != 1) continue;
    f.gamma[at(i)] = f.gamma[at(bonds.neighbour[at(i)][0])];
  }
  w.friction_scaled = 1;
}

void sdstep_coefficients(Engine& e, double dt, std::span<double> pfric, std::span<double> vfric,
                         std::span<double> afric, std::span<Vector3> prand, std::span<Vector3> vrand) {
  const double temperature = e.bath_settings.target_temperature;
  // The kicks' spread is the square root of the temperature.
  if (!(temperature >= 0.0)) {
    fatalWith(e, std::string(kRoutine) + "  --  The Bath Temperature is below Zero; Check the Temperature of the Run");
  }
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i)) continue;
    const double gamma = e.friction_settings.gamma[at(i)];
    const FrictionCoefficients c = frictionCoefficients(gamma, dt);
    pfric[at(i)] = c.pfric;
    vfric[at(i)] = c.vfric;
    afric[at(i)] = c.afric;
    // No random numbers are drawn for such an atom, for instance a fully buried one, so the
    // deviates that later atoms receive depend on which atoms have friction.
    if (frictionless(gamma, dt)) {
      prand[at(i)] = vrand[at(i)] = Vector3{};
      continue;
    }
    const Kicks k = drawKicks(e, c, gamma, kBoltzmannMotion * temperature / e.atom_identities.mass[at(i)]);
    prand[at(i)] = k.displacement;
    vrand[at(i)] = k.velocity;
  }
}

void sdstep(Engine& e, double dt) {
  StochasticWork& w = e.stochastic_work;
  // The absolute step number keeps the 100-step grid running across resumed runs.
  sdstep_area_friction(e, e.md_run_state.current_step + e.md_run_state.total_steps_before);
  sdstep_coefficients(e, dt, w.pfric, w.vfric, w.afric, w.prand, w.vrand);
  drift(e, dt);
  double potential = 0.0;
  gradient(e, potential, e.integrator_work.derivs);
  kick(e, dt);
  const double kinetic = kineticEnergy(e);
  const double total = potential + kinetic;
  // A blown-up step is neither counted nor written.
  checkStep(e, kRoutine, potential, kinetic, total);
  const double temperature = temperatureOf(e, kinetic);
  mdstat(e, dt, total, potential, kinetic, temperature, 0.0);
  mdsave(e, total, potential);
}

}  // namespace vlt::engine
