/*
 * Tests temper() and pressure(), which couple the atoms and the cell to a heat bath and a pressure
 * bath. The fixture builds a fresh engine with atoms of known velocity; a test then sets the bath
 * fields, makes the call and reads velocities, cell or booked energy straight from the engine.
 * temper() has two modes: rescaling by a factor and, once temperature_scale is 0, drawing new
 * velocities, with the energy change added to reassignment_difference. Exact results are compared
 * with hand values, random ones with their mean within five standard deviations.
 */
#include "engine/dynamics/bath_coupling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "engine/dynamics/random_numbers.h"
#include "engine/setup/engine_context.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::FatalStop;

constexpr double kBoltzmann = 8.314462618 / 4184.0;  // kcal/mol/K
// One amu Angstrom^2/ps^2 is 10 J/mol, hence 10 / 4184, about 0.00239 kcal/mol.
constexpr double kToKcal = 10.0 / 4184.0;            // amu Angstrom^2/ps^2 in kcal/mol

std::size_t at(int index) { return static_cast<std::size_t>(index); }

class BathCouplingTest : public vlt_test::EngineFixture {
 protected:
  // n atoms of mass 12 on a line, each moving with its own velocity;
  // every atom whose number is a multiple of `inactive_every` is inactive.
  // Each call starts a fresh engine.
  void atoms(int n, int inactive_every = 0) {
    engine_ = vlt::engine::makeEngine(host_);
    e().key_lines.count = 1;
    e().key_lines.lines[1].assign("RANDOMSEED 4711");
    e().atom_coordinates.count = n;
    e().active_atoms.count = 0;
    for (int i = 1; i <= n; ++i) {
      // The test for 0 comes first, so the default never reaches a modulo by zero. With atoms(6,
      // 3) atoms 3 and 6 are inactive and the active count is 4.
      const bool active = inactive_every == 0 || i % inactive_every != 0;
      e().active_atoms.flag[at(i)] = active ? 1 : 0;
      e().active_atoms.count += active ? 1 : 0;
      e().atom_identities.mass[at(i)] = 12.0;
      e().atom_coordinates.x[at(i)] = 1.5 * i;
      e().atom_coordinates.y[at(i)] = -0.5 * i;
      e().atom_coordinates.z[at(i)] = 2.0;
      e().motion_arrays.velocity[at(i)] = {0.1 * i, -0.2, 0.05 * (i % 7)};
    }
  }

  // Sum of m |v|^2 over the active atoms.
  double activeMassSpeedSquared() {
    double sum = 0.0;
    for (int i = 1; i <= e().atom_coordinates.count; ++i) {
      if (e().active_atoms.flag[at(i)] == 0) continue;
      const Vector3& v = e().motion_arrays.velocity[at(i)];
      sum += e().atom_identities.mass[at(i)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    return sum;
  }

  // Temperature of the active atoms with three degrees of freedom each.
  double temperature() {
    // T = 2 KE / (3 N k), where KE is half the sum, converted to kcal/mol. For atoms(1) the sum is
    // 12 x 0.0525 = 0.63 and T is about 0.25 K. At least one atom must be active, since the count
    // is a divisor.
    return activeMassSpeedSquared() * 0.5 * kToKcal * 2.0 / (3.0 * e().active_atoms.count * kBoltzmann);
  }

  void box(double edge) {
    auto& b = e().periodic_box;
    b.use_box = 1;
    b.orthogonal = 1;
    b.length = {edge, edge, edge};
    b.angle = {90.0, 90.0, 90.0};
    b.volume = edge * edge * edge;
  }
};

// temperature_scale keeps its starting value here, which selects rescaling. In the first case the
// value under the root is 1 + 0.01 x (300/250 - 1) = 1.002.
TEST_F(BathCouplingTest, RescalingMultipliesActiveVelocitiesByTheCouplingFactor) {
  struct Case {
    double temperature, target, dt, tau;
    double factor;        // by hand from sqrt(1 + dt/tau (target/T - 1))
    double written_back;  // the temperature argument afterwards
  };
  const Case cases[] = {
      {250.0, 300.0, 0.001, 0.1, 1.000999500499376, 250.0},   // sqrt(1.002)
      {300.0, 300.0, 0.001, 0.1, 1.0, 300.0},                 // at the bath: unchanged
      {400.0, 100.0, 0.002, 0.5, 0.9984988733093293, 400.0},  // sqrt(0.997)
      {0.0, 300.0, 0.001, 0.1, 5.566866263886712, 0.1},       // 0 K counts as 0.1 K: sqrt(30.99)
  };
  for (const Case& c : cases) {
    atoms(6, 3);
    e().bath_settings.target_temperature = c.target;
    e().bath_settings.tau_temperature = c.tau;
    double t = c.temperature;
    vlt::engine::temper(e(), c.dt, t);
    // temper() takes the temperature by reference: 0 K comes back as 0.1 K, which keeps the
    // quotient target/T finite, and the other values come back untouched.
    EXPECT_EQ(t, c.written_back);
    for (int i = 1; i <= 6; ++i) {
      const Vector3 before = {0.1 * i, -0.2, 0.05 * (i % 7)};
      const double factor = i % 3 == 0 ? 1.0 : c.factor;
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(e().motion_arrays.velocity[at(i)][k], factor * before[k], 1e-15)
            << "T " << c.temperature << " atom " << i;
      }
    }
  }
}

TEST_F(BathCouplingTest, RepeatedRescalingBringsTheTemperatureToTheBath) {
  // Free atoms: each rescaling moves T by dt/tau of its distance from the
  // bath, so the distance decays as (1 - dt/tau)^steps, close to exp(-t/tau).
  atoms(500);
  e().bath_settings.target_temperature = 300.0;
  const double dt = 0.001, tau = 0.1;
  e().bath_settings.tau_temperature = tau;
  const double start = temperature();
  // The x velocity grows with the atom number, so 500 atoms start near 4000 K. A start close to
  // the bath would let the checks below pass without any decay.
  ASSERT_GT(std::fabs(start - 300.0), 50.0);
  for (int step = 1; step <= 400; ++step) {
    double t = temperature();
    vlt::engine::temper(e(), dt, t);
    if (step % 100 == 0) {
      const double expected = 300.0 + (start - 300.0) * std::pow(1.0 - dt / tau, step);
      EXPECT_NEAR(temperature(), expected, 1e-9 * expected) << step;
      EXPECT_NEAR(temperature(), 300.0 + (start - 300.0) * std::exp(-step * dt / tau),
                  0.02 * std::fabs(start - 300.0))
          << step;
    }
  }
  // 0.99^400 is about 0.018, so less than 2 percent of the first distance is left.
  EXPECT_NEAR(temperature(), 300.0, 0.02 * std::fabs(start - 300.0));
}

// Runs once from moving atoms, which the bath cools, and once from rest, where energy flows in.
// The new temperature must follow target_temperature; the 123 K passed in plays no part.
TEST_F(BathCouplingTest, ReassignmentDrawsTheBathTemperatureAndBooksTheEnergyChange) {
  for (const bool from_rest : {false, true}) {
    atoms(3000, 10);
    if (from_rest) {
      for (int i = 1; i <= 3000; ++i) e().motion_arrays.velocity[at(i)] = {};
    }
    e().bath_settings.temperature_scale = 0;
    e().bath_settings.andersen = 0;
    e().bath_settings.target_temperature = 250.0;
    e().md_run_state.reassignment_difference = 1.5;
    const double old_sum = activeMassSpeedSquared();
    double t = 123.0;
    vlt::engine::temper(e(), 0.001, t);
    // Redrawing sets inactive atoms to rest, even those that moved before, while rescaling leaves
    // them as they are. The energy they lose is not booked, since the sums compared here count
    // active atoms only.
    for (int i = 10; i <= 3000; i += 10) {
      EXPECT_EQ(e().motion_arrays.velocity[at(i)], Vector3{}) << "inactive atom " << i;
    }
    const double removed = 0.5 * kToKcal * (old_sum - activeMassSpeedSquared());
    EXPECT_NEAR(e().md_run_state.reassignment_difference, 1.5 + removed, 1e-9 * std::fabs(removed));
    if (from_rest) {
      EXPECT_LT(removed, 0.0);
    }
    // 8100 degrees of freedom: the temperature has a relative spread of sqrt(2/8100).
    EXPECT_NEAR(temperature(), 250.0, 5.0 * std::sqrt(2.0 / 8100.0) * 250.0);
  }
}

TEST_F(BathCouplingTest, ReassignedVelocitiesRespectTheBondConstraints) {
  // Pairs of atoms held 1 Angstrom apart along x: after reassignment no pair
  // may stretch, and the booked energy is that of the constrained velocities.
  atoms(40);
  auto& c = e().rattle_constraints;
  for (int pair = 1; pair <= 20; ++pair) {
    const int first = 2 * pair - 1;
    // With equal y and z the bond lies along x, so the x difference of the two velocities is the
    // whole rate of stretching.
    e().atom_coordinates.x[at(first + 1)] = e().atom_coordinates.x[at(first)] + 1.0;
    e().atom_coordinates.y[at(first + 1)] = e().atom_coordinates.y[at(first)];
    e().atom_coordinates.z[at(first + 1)] = e().atom_coordinates.z[at(first)];
    c.atoms[at(pair)] = {first, first + 1};
    c.distance[at(pair)] = 1.0;
  }
  c.count = 20;
  c.use_rattle = 1;
  e().bath_settings.temperature_scale = 0;
  e().bath_settings.andersen = 0;
  e().bath_settings.target_temperature = 300.0;
  const double old_sum = activeMassSpeedSquared();
  double t = 300.0;
  vlt::engine::temper(e(), 0.001, t);
  for (int pair = 1; pair <= 20; ++pair) {
    const auto& v = e().motion_arrays.velocity;
    const double stretch = v[at(2 * pair)][0] - v[at(2 * pair - 1)][0];
    EXPECT_LT(std::fabs(stretch), 1e-3) << pair;
    // Zero velocities would also pass the stretch check, so this rules out atoms that were simply
    // stopped.
    EXPECT_NE(v[at(2 * pair)], Vector3{}) << pair;
  }
  const double removed = 0.5 * kToKcal * (old_sum - activeMassSpeedSquared());
  EXPECT_NEAR(e().md_run_state.reassignment_difference, removed, 1e-9 * std::fabs(removed));
}

// The piston counts as one more degree of freedom, with the mean kinetic energy kT/2 and either
// sign of its velocity equally likely. Both are gathered over 20000 draws on one engine.
TEST_F(BathCouplingTest, ReassignmentGivesThePistonHalfKTAndBooksItsEnergy) {
  constexpr double kMass = 0.002;
  constexpr int kDraws = 20000;
  atoms(1);
  e().bath_settings.temperature_scale = 0;
  e().bath_settings.target_temperature = 300.0;
  e().bath_settings.piston_mass = kMass;
  e().bath_settings.volume_velocity = 40.0;
  double piston_energy = 0.0;
  int negative = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    const double old_piston = 0.5 * kMass * std::pow(e().bath_settings.volume_velocity, 2) * kToKcal;
    const double old_atoms = 0.5 * kToKcal * activeMassSpeedSquared();
    const double before = e().md_run_state.reassignment_difference;
    double t = 300.0;
    vlt::engine::temper(e(), 0.001, t);
    const double new_piston = 0.5 * kMass * std::pow(e().bath_settings.volume_velocity, 2) * kToKcal;
    const double expected =
        before + old_atoms - 0.5 * kToKcal * activeMassSpeedSquared() + old_piston - new_piston;
    ASSERT_NEAR(e().md_run_state.reassignment_difference, expected, 1e-9 * (1.0 + std::fabs(expected)));
    piston_energy += new_piston / kDraws;
    // A draw that gave only the size of the velocity would have the right energy but never a
    // negative sign.
    negative += e().bath_settings.volume_velocity < 0.0 ? 1 : 0;
  }
  // kT is about 0.596 kcal/mol, so the mean should be 0.298, give or take 5 x 0.596 / 200 = 0.015.
  const double kt = kBoltzmann * 300.0;
  // One degree of freedom: mean kT/2, standard deviation kT/sqrt(2).
  EXPECT_NEAR(piston_energy, 0.5 * kt, 5.0 * kt / std::sqrt(2.0 * kDraws));
  EXPECT_NEAR(static_cast<double>(negative) / kDraws, 0.5, 5.0 * 0.5 / std::sqrt(kDraws));
}

// The first case has a piston of infinite mass, the second has none at all. In both the volume
// velocity must stay exactly as it was, and only the atoms' energy is booked.
TEST_F(BathCouplingTest, ReassignmentLeavesAnInfiniteOrAbsentPistonAlone) {
  struct Case {
    int andersen, infinite;
  };
  for (const Case c : {Case{1, 1}, Case{0, 0}}) {
    atoms(2);
    e().bath_settings.temperature_scale = 0;
    e().bath_settings.target_temperature = 300.0;
    e().bath_settings.andersen = c.andersen;
    e().bath_settings.infinite_piston = c.infinite;
    e().bath_settings.volume_velocity = 40.0;
    const double old_sum = activeMassSpeedSquared();
    double t = 300.0;
    vlt::engine::temper(e(), 0.001, t);
    EXPECT_EQ(e().bath_settings.volume_velocity, 40.0);
    EXPECT_NEAR(e().md_run_state.reassignment_difference,
                0.5 * kToKcal * (old_sum - activeMassSpeedSquared()), 1e-12);
  }
}

TEST_F(BathCouplingTest, AnUndefinedRescalingFactorStopsTheRun) {
  // A coupling time of 0, and one so much shorter than the step that the
  // correction overshoots below zero.
  for (const double tau : {0.0, 0.0001}) {
    // With tau 0.0001 the value under the root is 1 + 20 x (10/300 - 1), about -18.3; with tau 0
    // the division has no finite result.
    atoms(2);
    e().bath_settings.target_temperature = 10.0;
    e().bath_settings.tau_temperature = tau;
    openLog();
    double t = 300.0;
    EXPECT_THROW(vlt::engine::temper(e(), 0.002, t), FatalStop) << tau;
    EXPECT_NE(
        log().find(
            " TEMPER  --  Velocity Scale Factor is Undefined; Check TAU-TEMPERATURE against the Time Step"),
        std::string::npos);
  }
}

TEST_F(BathCouplingTest, PressureFromKineticEnergyAndVirialScalesCellAndActiveAtoms) {
  atoms(3, 3);
  box(10.0);
  // Slots 1 to 3 are the diagonal. Their sum of -10 enters the pressure with its sign turned, as
  // the + 10 below.
  e().virial_tensor.component = {0.0, -5.0, -3.0, -2.0, 7.0, 7.0, 7.0};  // off-diagonal slots play no part
  e().bath_settings.target_pressure = 1.0;
  e().bath_settings.tau_pressure = 2.0;
  e().bath_settings.compressibility = 4.6e-5;
  double p = 0.0;
  vlt::engine::pressure(e(), 0.001, p, 10.0);
  // (2 x 10 + 10) / 3000 x 68569.5 atm; s^3 = 1 + 0.001 x 4.6e-5 / 2 x (685.695 - 1) = 1.000015747985.
  EXPECT_NEAR(p, 685.695, 1e-9);
  // Cube root of 1.000015747985: the volume grows by that factor and each edge by s.
  const double s = 1.0000052493007780;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(e().periodic_box.length[k], 10.0 * s, 1e-13);
  EXPECT_NEAR(e().periodic_box.volume, 1000.0 * 1.000015747985, 1e-9);
  for (int i = 1; i <= 3; ++i) {
    const double factor = i == 3 ? 1.0 : s;
    EXPECT_NEAR(e().atom_coordinates.x[at(i)], factor * 1.5 * i, 1e-13) << i;
    EXPECT_NEAR(e().atom_coordinates.y[at(i)], factor * -0.5 * i, 1e-13) << i;
    EXPECT_NEAR(e().atom_coordinates.z[at(i)], factor * 2.0, 1e-13) << i;
  }
}

TEST_F(BathCouplingTest, PressureAtTheTargetLeavesCellAndAtomsUnchanged) {
  atoms(2);
  box(12.0);
  e().bath_settings.target_pressure = 0.0;
  // No kinetic energy and no virial give a pressure of 0, equal to the target, so the factor is
  // exactly 1 and the checks can ask for equality. Starting p at -1 shows that it is written.
  double p = -1.0;
  vlt::engine::pressure(e(), 0.001, p, 0.0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(e().periodic_box.length[0], 12.0);
  EXPECT_EQ(e().periodic_box.volume, 1728.0);
  EXPECT_EQ(e().atom_coordinates.x[2], 3.0);
}

TEST_F(BathCouplingTest, ABoxScaleFactorThatIsNotPositiveStopsTheRun) {
  atoms(2);
  box(10.0);
  e().bath_settings.tau_pressure = 0.0;
  openLog();
  double p = 0.0;
  EXPECT_THROW(vlt::engine::pressure(e(), 0.001, p, 10.0), FatalStop);
  EXPECT_NE(log().find(" PRESSURE  --  Box Scale Factor is Undefined; Check TAU-PRESSURE and COMPRESS"),
            std::string::npos);
}

}  // namespace
