/*
 * Checks how a dynamics run gets its starting state: mdinit reads the run keywords, then either
 * draws fresh velocities or resumes from a restart file, and mdrest takes out the motion of the
 * whole system. One fixture builds a full force-field system through prepare and then calls
 * mdinit; the other places a few atoms by hand and calls mdrest directly. Both judge the engine's
 * arrays with helpers that compute momentum, spin and kinetic energy on their own. Atoms count
 * from 1, and a test has to change settings between set-up and the call, because prepare replaces
 * the engine.
 */
#include "engine/dynamics/dynamics_init.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/setup/restart_file.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::Vector3;
using vlt_test::FatalStop;

// The gas constant in J/mol/K over 4184 J/kcal, about 0.0019872.
constexpr double kBoltzmann = 8.314462618 / 4184.0;  // kcal/mol/K
// One amu Angstrom^2/ps^2 is 0.001 kg/mol times (100 m/s)^2, which is 10 J/mol.
constexpr double kToKcal = 10.0 / 4184.0;            // amu Angstrom^2/ps^2 in kcal/mol

// Widens an atom number for indexing without shifting it: atom 1 is element 1, and element 0 holds
// no atom.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

Vector3 position(const Engine& e, int i) {
  return {e.atom_coordinates.x[at(i)], e.atom_coordinates.y[at(i)], e.atom_coordinates.z[at(i)]};
}

Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Sums over every atom, inactive ones included, in amu Angstrom/ps.
Vector3 momentum(const Engine& e) {
  Vector3 p{};
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    for (std::size_t k = 0; k < 3; ++k)
      p[k] += e.atom_identities.mass[at(i)] * e.motion_arrays.velocity[at(i)][k];
  }
  return p;
}

// Angular momentum about the centre of mass.
Vector3 angularMomentum(const Engine& e) {
  double total = 0.0;
  Vector3 centre{};
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const double m = e.atom_identities.mass[at(i)];
    total += m;
    for (std::size_t k = 0; k < 3; ++k) centre[k] += m * position(e, i)[k];
  }
  // The centre has to be complete before the second loop measures distances from it; a total mass
  // of zero would make it meaningless.
  for (double& c : centre) c /= total;
  Vector3 l{};
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const Vector3 p = position(e, i);
    const Vector3 d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    // The velocity goes in without subtracting the drift: the mass-weighted offsets d sum to zero,
    // so a common velocity adds nothing to the total.
    const Vector3 r = cross(d, e.motion_arrays.velocity[at(i)]);
    for (std::size_t k = 0; k < 3; ++k) l[k] += e.atom_identities.mass[at(i)] * r[k];
  }
  return l;
}

double norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double kinetic(const Engine& e) {
  double sum = 0.0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const Vector3& v = e.motion_arrays.velocity[at(i)];
    sum += 0.5 * e.atom_identities.mass[at(i)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * kToKcal;
  }
  return sum;
}

class DynamicsInitTest : public vlt_test::EngineFixture {
 protected:
  // A fresh engine with the shared system set up from these key lines, as
  // the dynamics driver leaves it before mdinit.
  void prepare(const std::vector<std::string>& keys, double temperature = 300.0) {
    // A new engine keeps settings of an earlier case out of this one. Files already in the test
    // directory are not removed here, which the restart test depends on.
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    vlt_test::placeShared(e());
    vlt_test::setSharedKeys(e(), keys);
    e().file_names.name.assign("shared");
    // The length of "shared"; change it together with the name above.
    e().file_names.base_length = 6;
    openLog();
    // The run keywords are read before mechanic sets up the force field, in the driver's order.
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    // Has to be in place before mdinit, which decides from it whether atoms start moving or at
    // rest.
    e().bath_settings.target_temperature = temperature;
    // Opens the log afresh, so that a test reading it does not find the lines of the set-up.
    openLog();
  }

  // Evaluates the gradient at the current coordinates. The extra element is there because atom
  // numbers start at 1.
  std::vector<Vector3> gradientNow() {
    std::vector<Vector3> derivs(at(e().atom_coordinates.count + 1));
    double energy = 0.0;
    vlt::engine::gradient(e(), energy, derivs);
    return derivs;
  }
};

TEST_F(DynamicsInitTest, KeywordsSetTheIntegratorAndTheCouplingConstants) {
  struct Case {
    std::vector<std::string> keys;
    std::string integrator;
    int save_velocity;
    double tau_temperature, tau_pressure, compressibility, friction;
  };
  // The rows cover, in order: no keywords, all of them, keywords without a usable number (default
  // kept), a repeated number and a repeated integrator (the last one wins), near-miss names
  // (ignored, as the whole word must match), and a long integrator name. Names are raised to upper
  // case and cut to ten characters, so "leapfrog-plus" becomes "LEAPFROG-P".
  const std::vector<Case> cases = {
      {{}, "VERLET", 0, 0.1, 2.0, 4.6e-05, 91.0},
      {{"INTEGRATE langevin", "SAVE-VELOCITY", "TAU-TEMPERATURE 0.5", "TAU-PRESSURE 1.5", "COMPRESS 3.0e-5",
        "FRICTION 50"},
       "LANGEVIN",
       1,
       0.5,
       1.5,
       3.0e-5,
       50.0},
      {{"TAU-TEMPERATURE", "TAU-PRESSURE x", "COMPRESS ,", "FRICTION"}, "VERLET", 0, 0.1, 2.0, 4.6e-05, 91.0},
      {{"tau-temperature 0.2", "TAU-TEMPERATURE 0.3"}, "VERLET", 0, 0.3, 2.0, 4.6e-05, 91.0},
      {{"INTEGRATE stochastic", "INTEGRATE verlet"}, "VERLET", 0, 0.1, 2.0, 4.6e-05, 91.0},
      {{"INTEGRATE", "TAU-TEMPERATURES 0.7", "SAVE-VELOCITYS", "FRICTIONAL 3"},
       "VERLET",
       0,
       0.1,
       2.0,
       4.6e-05,
       91.0},
      {{"INTEGRATE leapfrog-plus"}, "LEAPFROG-P", 0, 0.1, 2.0, 4.6e-05, 91.0},
  };
  for (const Case& c : cases) {
    // Zero kelvin gives a start at rest, which is enough here since the table looks at settings
    // alone.
    prepare(c.keys, 0.0);
    // Values left from elsewhere give way to the defaults.
    e().bath_settings.tau_temperature = 9.0;
    e().bath_settings.compressibility = 9.0;
    e().friction_settings.friction = 9.0;
    // Starts switched on, so a 0 in the table proves that mdinit clears it.
    e().integrator_settings.save_velocity = 1;
    vlt::engine::mdinit(e());
    const std::string label = c.keys.empty() ? "defaults" : c.keys.front();
    EXPECT_EQ(e().integrator_settings.integrator.str(), c.integrator) << label;
    EXPECT_EQ(e().integrator_settings.save_velocity, c.save_velocity) << label;
    // Exact comparison: the number read from the key text must be the same double as the literal
    // in the table.
    EXPECT_EQ(e().bath_settings.tau_temperature, c.tau_temperature) << label;
    EXPECT_EQ(e().bath_settings.tau_pressure, c.tau_pressure) << label;
    EXPECT_EQ(e().bath_settings.compressibility, c.compressibility) << label;
    EXPECT_EQ(e().friction_settings.friction, c.friction) << label;
  }
}

TEST_F(DynamicsInitTest, StochasticDynamicsRunsWithoutThePeriodicBox) {
  prepare({"A-AXIS 30.0", "INTEGRATE Stochastic"});
  // Without this check the 0 expected below could simply mean that the box was never switched on.
  ASSERT_EQ(e().periodic_box.use_box, 1);
  vlt::engine::mdinit(e());
  EXPECT_EQ(e().integrator_settings.integrator.str(), "STOCHASTIC");
  EXPECT_EQ(e().periodic_box.use_box, 0);
  EXPECT_EQ(host_.faulty_reports, 0);
}

TEST_F(DynamicsInitTest, FreshStartInVacuumDrawsVelocitiesWithoutDriftOrSpin) {
  prepare({"RANDOMSEED 2718"});
  vlt::engine::mdinit(e());
  EXPECT_EQ(e().md_run_state.restarted, 0);
  const std::vector<Vector3> derivs = gradientNow();
  for (int i = 1; i <= e().atom_coordinates.count; ++i) {
    EXPECT_GT(norm(e().motion_arrays.velocity[at(i)]), 0.0) << i;
    for (std::size_t k = 0; k < 3; ++k) {
      // Acceleration is minus gradient over mass; 418.4 is 4184 / 10, the inverse of kToKcal. A
      // gradient of 1 kcal/mol/Angstrom on 16 amu gives -26.15 Angstrom/ps^2.
      const double expected = -418.4 * derivs[at(i)][k] / e().atom_identities.mass[at(i)];
      EXPECT_NEAR(e().motion_arrays.acceleration[at(i)][k], expected, 1e-12 * (1.0 + std::fabs(expected)))
          << i;
      // A fresh start has no earlier step, so the previous acceleration is an exact copy of the
      // current one.
      EXPECT_EQ(e().motion_arrays.previous_acceleration[at(i)][k], e().motion_arrays.acceleration[at(i)][k]);
    }
  }
  EXPECT_LT(norm(momentum(e())), 1e-10);
  EXPECT_LT(norm(angularMomentum(e())), 1e-9);
  // The kinetic energy taken away with drift and spin is booked here, so it must be positive after
  // a removal.
  EXPECT_GT(e().md_run_state.reassignment_difference, 0.0);

  // The same seed in another run gives the same start bit for bit.
  const auto first = e().motion_arrays.velocity;
  prepare({"RANDOMSEED 2718"});
  vlt::engine::mdinit(e());
  EXPECT_EQ(e().motion_arrays.velocity, first);
}

TEST_F(DynamicsInitTest, FreshStartInABoxRemovesOnlyTheDrift) {
  prepare({"RANDOMSEED 2718", "A-AXIS 30.0"});
  vlt::engine::mdinit(e());
  EXPECT_LT(norm(momentum(e())), 1e-10);
  // The spin of the random draw has to survive: in a periodic box angular momentum is not
  // conserved, and mdrest leaves it alone.
  EXPECT_GT(norm(angularMomentum(e())), 1.0);
}

TEST_F(DynamicsInitTest, FreshStartAtZeroKelvinLeavesEverythingAtRest) {
  prepare({}, 0.0);
  vlt::engine::mdinit(e());
  for (int i = 1; i <= e().atom_coordinates.count; ++i) {
    EXPECT_EQ(e().motion_arrays.velocity[at(i)], Vector3{}) << i;
    // Exactly zero as well, unlike at 300 K, where the start stores force over mass.
    EXPECT_EQ(e().motion_arrays.acceleration[at(i)], Vector3{}) << i;
    EXPECT_EQ(e().motion_arrays.previous_acceleration[at(i)], Vector3{}) << i;
  }
}

TEST_F(DynamicsInitTest, LightActiveAtomsAreRaisedToOneAndAnInactiveAtomStopsDriftRemoval) {
  prepare({"RANDOMSEED 99", "INACTIVE 5"});
  ASSERT_EQ(e().active_atoms.flag[5], 0);
  // Set after prepare, so that mdinit meets the light masses. Atom 3 is active and atom 5 is not,
  // which separates the two outcomes below.
  e().atom_identities.mass[3] = 0.4;
  e().atom_identities.mass[5] = 0.4;
  vlt::engine::mdinit(e());
  EXPECT_EQ(e().atom_identities.mass[3], 1.0);
  EXPECT_EQ(e().atom_identities.mass[5], 0.4);
  const std::vector<Vector3> derivs = gradientNow();
  for (std::size_t k = 0; k < 3; ++k) {
    // No division by mass: the raised mass of 1.0 must already be in use when the acceleration is
    // computed.
    EXPECT_NEAR(e().motion_arrays.acceleration[3][k], -418.4 * derivs[3][k],
                1e-12 * (1.0 + std::fabs(418.4 * derivs[3][k])));
  }
  EXPECT_EQ(e().motion_arrays.velocity[5], Vector3{});
  EXPECT_EQ(e().motion_arrays.acceleration[5], Vector3{});
  EXPECT_EQ(e().md_run_state.reassignment_difference, 0.0);
  // The net momentum of the random draw is still there, which confirms that removal was skipped
  // and did not just book zero.
  EXPECT_GT(norm(momentum(e())), 1e-6);
}

TEST_F(DynamicsInitTest, FreshVelocitiesCarryHalfKTPerRemainingDegreeOfFreedom) {
  // Removing drift and spin from Maxwell-Boltzmann velocities leaves 3n - 6
  // degrees of freedom, each with kT/2 on average.
  constexpr int kStarts = 40;
  // Prepared once, outside the loop: the random stream runs on from start to start. Preparing
  // again would restart the seed and average the same draw forty times.
  prepare({"RANDOMSEED 1234"});
  const int n = e().atom_coordinates.count;
  double energy = 0.0;
  for (int start = 0; start < kStarts; ++start) {
    vlt::engine::mdinit(e());
    energy += kinetic(e()) / kStarts;
  }
  const double freedom = 3.0 * n - 6.0;
  const double expected = 0.5 * freedom * kBoltzmann * 300.0;
  // The kinetic energy of f degrees of freedom has a relative spread of sqrt(2 / f), and averaging
  // divides it by sqrt(kStarts). The bound is four such deviations: 42 atoms would give f = 120,
  // an expected 35.8 kcal/mol and a margin of about 8 percent.
  EXPECT_NEAR(energy, expected, 4.0 * expected * std::sqrt(2.0 / freedom / kStarts));
}

TEST_F(DynamicsInitTest, RestartFileResumesTheRunUnchanged) {
  prepare({"A-AXIS 30.0"});
  const int n = e().atom_coordinates.count;
  // Dyadic values survive the file's sixteen digits exactly.
  for (int i = 1; i <= n; ++i) {
    // Values vary with the atom number, so records read back in the wrong order would show. Atom 5
    // gets (0, -0.5, -0.5).
    e().motion_arrays.velocity[at(i)] = {0.125 * (i % 5), -0.5, 0.25 * (i % 3) - 1.0};
    e().motion_arrays.acceleration[at(i)] = {1.5, -0.75 * i, 2.0};
    e().motion_arrays.previous_acceleration[at(i)] = {-1.5, 0.375, 4.0 * i};
  }
  // A copy by value, needed because the next prepare discards this engine.
  const vlt::engine::MotionArrays written = e().motion_arrays;
  vlt::engine::prtdyn(e());
  ASSERT_TRUE(present("shared.dyn"));

  // The seed is there to expose a mistaken fresh start, whose velocities would differ from those
  // written.
  prepare({"A-AXIS 30.0", "RANDOMSEED 5"});
  // Zeroed so that the volume expected below, 30 x 30 x 30, has to come from mdinit.
  e().periodic_box.volume = 0.0;
  vlt::engine::mdinit(e());
  EXPECT_EQ(e().md_run_state.restarted, 1);
  EXPECT_EQ(e().motion_arrays.velocity, written.velocity);
  EXPECT_EQ(e().motion_arrays.acceleration, written.acceleration);
  EXPECT_EQ(e().motion_arrays.previous_acceleration, written.previous_acceleration);
  EXPECT_EQ(e().md_run_state.reassignment_difference, 0.0);  // no drift removal
  EXPECT_EQ(e().periodic_box.volume, 27000.0);               // the cell's terms recomputed
  EXPECT_EQ(e().random_stream.first_call, 1);                // no velocities drawn
  EXPECT_EQ(log().find("Solv:"), std::string::npos);         // and no gradient evaluated
}

// Runs mdrest on atoms placed by hand, with no force field, so the exact motion to be removed is
// known beforehand.
class CentreOfMassTest : public vlt_test::EngineFixture {
 protected:
  struct Atom {
    double mass;
    Vector3 position;
  };
  // Atoms moving as one rigid body: drift plus spin about their centre.
  void rigidBody(const std::vector<Atom>& atoms, const Vector3& drift, const Vector3& spin) {
    e().atom_coordinates.count = static_cast<int>(atoms.size());
    double total = 0.0;
    Vector3 centre{};
    for (const Atom& a : atoms) {
      total += a.mass;
      for (std::size_t k = 0; k < 3; ++k) centre[k] += a.mass * a.position[k];
    }
    for (double& c : centre) c /= total;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      e().atom_identities.mass[i + 1] = atoms[i].mass;
      e().atom_coordinates.x[i + 1] = atoms[i].position[0];
      e().atom_coordinates.y[i + 1] = atoms[i].position[1];
      e().atom_coordinates.z[i + 1] = atoms[i].position[2];
      const Vector3 d = {atoms[i].position[0] - centre[0], atoms[i].position[1] - centre[1],
                         atoms[i].position[2] - centre[2]};
      // Velocity of a turning body is spin x offset, in that order; swapping them reverses the
      // spin. Spin (0, 0, 2) at offset (1, 0, 0) gives (0, 2, 0).
      const Vector3 r = cross(spin, d);
      e().motion_arrays.velocity[i + 1] = {drift[0] + r[0], drift[1] + r[1], drift[2] + r[2]};
    }
  }
  // Spread in all three directions, so the inertia tensor can be inverted. The masses add up to 44
  // amu, a total the box test uses; change both together.
  const std::vector<Atom> body_ = {{12.0, {0.0, 0.0, 0.0}},
                                   {1.0, {1.1, 0.2, -0.3}},
                                   {16.0, {-0.4, 1.3, 0.5}},
                                   {14.0, {0.7, -0.9, 1.6}},
                                   {1.0, {-1.2, -0.6, -0.8}}};
};

TEST_F(CentreOfMassTest, InVacuumDriftAndSpinAreRemovedAndTheirEnergyBooked) {
  rigidBody(body_, {0.3, -1.2, 0.8}, {0.5, 2.0, -1.5});
  const double before = kinetic(e());
  vlt::engine::mdrest(e());
  // A rigid body has no motion besides drift and spin, so every atom must come to rest and the
  // booked energy must equal all it had.
  for (int i = 1; i <= 5; ++i) EXPECT_LT(norm(e().motion_arrays.velocity[at(i)]), 1e-12) << i;
  EXPECT_NEAR(e().md_run_state.reassignment_difference, before, 1e-12 * before);
}

TEST_F(CentreOfMassTest, InABoxOnlyTheDriftIsRemoved) {
  const Vector3 drift = {0.3, -1.2, 0.8};
  rigidBody(body_, drift, {0.5, 2.0, -1.5});
  e().periodic_box.use_box = 1;
  // Works on a copy taken before mdrest changes the velocities: what should remain is each
  // velocity less the common drift.
  const auto spinning = [&] {
    auto v = e().motion_arrays.velocity;
    for (int i = 1; i <= 5; ++i) {
      for (std::size_t k = 0; k < 3; ++k) v[at(i)][k] -= drift[k];
    }
    return v;
  }();
  vlt::engine::mdrest(e());
  for (int i = 1; i <= 5; ++i) {
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(e().motion_arrays.velocity[at(i)][k], spinning[at(i)][k], 1e-12);
  }
  // The spin carries no net momentum, so the centre moves at the drift velocity: 0.5 x 44 x 2.17 =
  // 47.74 amu Angstrom^2/ps^2, or 0.1141 kcal/mol.
  const double drift_energy = 0.5 * 44.0 * (0.09 + 1.44 + 0.64) * kToKcal;
  EXPECT_NEAR(e().md_run_state.reassignment_difference, drift_energy, 1e-12 * drift_energy);
}

TEST_F(CentreOfMassTest, AnyMotionLosesItsMomentaAndOnlyTheirEnergy) {
  // Used here just to place the atoms; the loop below supplies velocities that no rigid motion
  // could produce.
  rigidBody(body_, {}, {});
  const Vector3 velocities[] = {
      {1.0, -0.5, 0.25}, {3.0, 2.0, -1.0}, {-0.5, 0.1, 0.7}, {0.2, -0.3, -0.9}, {-4.0, 1.0, 2.5}};
  for (int i = 1; i <= 5; ++i) e().motion_arrays.velocity[at(i)] = velocities[i - 1];
  const double before = kinetic(e());
  vlt::engine::mdrest(e());
  EXPECT_LT(norm(momentum(e())), 1e-12);
  EXPECT_LT(norm(angularMomentum(e())), 1e-12);
  // The booked energy must match the actual loss. The tolerance scales with the energy before,
  // since the difference carries its rounding.
  EXPECT_NEAR(e().md_run_state.reassignment_difference, before - kinetic(e()), 1e-12 * before);
  EXPECT_GT(kinetic(e()), 0.0);
}

TEST_F(CentreOfMassTest, VerboseModeReportsBothMotions) {
  // Four unit masses spinning at 2 rad/ps about z: L = (0, 0, 8), I_zz = 4,
  // rotational energy 0.5 x 16 amu Angstrom^2/ps^2 = 0.0191 kcal/mol.
  rigidBody(
      {{1.0, {1.0, 0.0, 0.0}}, {1.0, {-1.0, 0.0, 0.0}}, {1.0, {0.0, 1.0, 0.0}}, {1.0, {0.0, -1.0, 0.0}}}, {},
      {0.0, 0.0, 2.0});
  openLog();
  e().output_switches.verbose = 1;
  vlt::engine::mdrest(e());
  // Compares the whole log, so an extra line fails too. The numbers have a mantissa below one and
  // a D exponent: 2 rad/ps prints as 0.20D+01.
  EXPECT_EQ(log(),
            "\n"
            " Linear Velocity of CM :     0.00D+00    0.00D+00    0.00D+00\n"
            " Translational Kinetic Energy :              0.0000 Kcal/mole\n"
            "\n"
            " Angular Velocity of CM :    0.00D+00    0.00D+00    0.20D+01\n"
            " Rotational Kinetic Energy :                 0.0191 Kcal/mole\n");
}

TEST_F(CentreOfMassTest, VerboseModeInABoxReportsTheDriftOnly) {
  // Two atoms of 10 amu: 0.5 x 20 x 4.3125 amu Angstrom^2/ps^2 = 0.1031 kcal/mol.
  rigidBody({{10.0, {1.0, 2.0, 3.0}}, {10.0, {-1.0, 0.0, 1.0}}}, {0.5, -0.25, 2.0}, {});
  e().periodic_box.use_box = 1;
  openLog();
  e().output_switches.verbose = 1;
  vlt::engine::mdrest(e());
  // The angular lines must be absent, since no spin is worked out in a box.
  EXPECT_EQ(log(),
            "\n"
            " Linear Velocity of CM :     0.50D+00   -0.25D+00    0.20D+01\n"
            " Translational Kinetic Energy :              0.1031 Kcal/mole\n");
}

TEST_F(CentreOfMassTest, AtomsOnALineInVacuumHaveNoInvertibleInertia) {
  // All atoms lie on the x axis, so the moment of inertia about it is exactly zero and the tensor
  // has no inverse. The drift does not matter; the vacuum branch still has to solve for the spin.
  rigidBody({{12.0, {0.0, 0.0, 0.0}}, {12.0, {1.2, 0.0, 0.0}}, {16.0, {2.6, 0.0, 0.0}}}, {0.1, 0.2, 0.3}, {});
  openLog();
  EXPECT_THROW(vlt::engine::mdrest(e()), FatalStop);
  EXPECT_NE(log().find(" INVERT  --  Cannot Invert a Singular Matrix"), std::string::npos);
}

}  // namespace
