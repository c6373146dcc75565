#include "engine/dynamics/stochastic_dynamics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/dynamic.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/verlet_integrators.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/engine/setup/topology_fixture.h"
#include "tests/support/test_files.h"
#include "tests/engine/dynamics/one_water.h"

namespace {

using vlt::engine::FrictionCoefficients;
using vlt::engine::Vector3;
using vlt_test::FatalStop;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr double kBoltzmannMotion = 0.83143435;  // amu Angstrom^2/ps^2/K
constexpr double kGasConstant = 0.00198717623;   // kcal/mol/K

// The integration coefficients.

struct CoefficientCase {
  double gamma, dt;
  FrictionCoefficients expected;
  double relative;
};

void expectCoefficients(const FrictionCoefficients& c, const FrictionCoefficients& expected, double relative) {
  const auto near = [relative](double value, double want, const char* what) {
    EXPECT_NEAR(value, want, relative * std::fabs(want)) << what;
  };
  near(c.pfric, expected.pfric, "pfric");
  near(c.vfric, expected.vfric, "vfric");
  near(c.afric, expected.afric, "afric");
  near(c.position_variance, expected.position_variance, "P");
  near(c.velocity_variance, expected.velocity_variance, "V");
  near(c.correlation, expected.correlation, "rho");
}

// Hand values from the closed form in 40-digit arithmetic. The closed form
// in doubles loses P to cancellation, some 1e-13 of it at gamma dt = 0.1
// and 1e-11 at 0.02; there only the series holds it to 1e-13.
TEST(FrictionCoefficientsTest, MatchHandValuesOnBothSidesOfTheSeriesLimit) {
  const std::vector<CoefficientCase> cases = {
      {10.0,
       0.01,
       {0.90483741803595957, 0.0095162581964040427, 4.8374180359595732e-5, 0.00061891906585643399, 0.18126924692201814,
        0.85497504314558412},
       1e-12},
      {2.0,
       0.01,
       {0.9801986733067553, 0.0099006633466223489, 4.9668326688825555e-5, 5.254074697999444e-6, 0.039210560847676791,
        0.86385117742353566},
       1e-13},
  };
  for (const CoefficientCase& c : cases) {
    SCOPED_TRACE(c.gamma * c.dt);
    expectCoefficients(vlt::engine::frictionCoefficients(c.gamma, c.dt), c.expected, c.relative);
  }
}

TEST(FrictionCoefficientsTest, TheSeriesAndTheClosedFormMeetAtTheLimit) {
  const double dt = 0.002;
  const double above = 0.05 / dt;  // gamma dt = 0.05 exactly: the closed form
  const double below = std::nextafter(above, 0.0);
  ASSERT_LT(below * dt, 0.05);
  // The closed form's P keeps some 1e-11 of its value at this gamma dt.
  expectCoefficients(vlt::engine::frictionCoefficients(below, dt), vlt::engine::frictionCoefficients(above, dt), 1e-10);
}

TEST(FrictionCoefficientsTest, NoFrictionIsVelocityVerlet) {
  for (const double gamma : {0.0, -3.0}) {
    SCOPED_TRACE(gamma);
    const FrictionCoefficients c = vlt::engine::frictionCoefficients(gamma, 0.002);
    EXPECT_EQ(c.pfric, 1.0);
    EXPECT_EQ(c.vfric, 0.002);
    EXPECT_EQ(c.afric, 0.002 * 0.002 / 2.0);
    EXPECT_EQ(c.position_variance, 0.0);
    EXPECT_EQ(c.velocity_variance, 0.0);
  }
}

// The random terms of a Langevin step: the displacement's variance is
// kT/(m gamma^2) P, the kick's kT/m V, and the two are correlated by rho.
class RandomTermsTest : public vlt_test::EngineFixture {};

TEST_F(RandomTermsTest, HaveTheVariancesAndCorrelationOfTheCoefficients) {
  constexpr int kAtoms = 2000;
  constexpr int kDraws = 5;
  constexpr double kMass = 16.0, kTemperature = 300.0, kGamma = 50.0, kDt = 0.002;
  vlt_test::setKeyLines(e(), {"RANDOMSEED 4711"});
  for (int i = 1; i <= kAtoms; ++i) {
    vlt_test::placeActiveAtom(e(), i, {0.0, 0.0, 0.0});
    e().atom_identities.mass[at(i)] = kMass;
    e().friction_settings.gamma[at(i)] = kGamma;
  }
  e().active_atoms.count = kAtoms;
  e().bath_settings.target_temperature = kTemperature;
  auto& w = e().stochastic_work;
  double xx = 0.0, vv = 0.0, xv = 0.0;
  for (int draw = 0; draw < kDraws; ++draw) {
    vlt::engine::sdstep_coefficients(e(), kDt, w.pfric, w.vfric, w.afric, w.prand, w.vrand);
    for (int i = 1; i <= kAtoms; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        const double x = w.prand[at(i)][k], v = w.vrand[at(i)][k];
        xx += x * x;
        vv += v * v;
        xv += x * v;
      }
    }
  }
  const double n = 3.0 * kAtoms * kDraws;  // 30000 samples: variances to about 1 percent
  const FrictionCoefficients c = vlt::engine::frictionCoefficients(kGamma, kDt);
  const double thermal = kBoltzmannMotion * kTemperature / kMass;
  EXPECT_NEAR(xx / n / (thermal * c.position_variance / (kGamma * kGamma)), 1.0, 0.04);
  EXPECT_NEAR(vv / n / (thermal * c.velocity_variance), 1.0, 0.04);
  EXPECT_NEAR(xv / std::sqrt(xx * vv), c.correlation, 0.02);
  EXPECT_EQ(w.pfric[1], c.pfric);
  EXPECT_EQ(w.afric[kAtoms], c.afric);
}

TEST_F(RandomTermsTest, RefuseABathBelowZero) {
  vlt_test::placeActiveAtom(e(), 1, {0.0, 0.0, 0.0});
  e().atom_identities.mass[1] = 16.0;
  e().friction_settings.gamma[1] = 50.0;
  e().bath_settings.target_temperature = -5.0;
  openLog();
  auto& w = e().stochastic_work;
  EXPECT_THROW(vlt::engine::sdstep_coefficients(e(), 0.002, w.pfric, w.vfric, w.afric, w.prand, w.vrand), FatalStop);
  EXPECT_NE(log().find("\n SDSTEP  --  The Bath Temperature is below Zero; Check the Temperature of the Run\n"),
            std::string::npos);
}

// The friction scaled by each atom's exposed surface.
//
// Surface radius 2 for class 1, 0.5 for class 3, none for class 2. Two
// spheres of radius R whose centres are d apart each keep (1 + d/(2R))/2
// of their surface.
constexpr double kGamma0 = 80.0;
constexpr double kToMinimum = 1.122462048309373;  // 2^(1/6): the tables hold the radius at the well's minimum

struct AreaAtom {
  Vector3 at;
  int atom_class;
  bool active;
  double gamma;  // expected after the rescaling
};

class AreaFrictionTest : public vlt_test::EngineFixture {
 protected:
  // The atoms, and the bonds of the radius-0 atoms.
  void build(const std::vector<AreaAtom>& atoms, const std::vector<vlt_test::Bond>& bonds) {
    auto& tables = e().forcefield_tables;
    tables.vdw_radius[1] = 2.0 * kToMinimum;
    tables.vdw_radius[2] = 0.0;
    tables.vdw_radius[3] = 0.5 * kToMinimum;
    vlt_test::connect(e(), static_cast<int>(atoms.size()), bonds);
    int active = 0;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      vlt_test::placeActiveAtom(e(), i, atoms[k].at);
      e().active_atoms.flag[at(i)] = atoms[k].active ? 1 : 0;
      active += atoms[k].active ? 1 : 0;
      e().atom_identities.atom_class[at(i)] = atoms[k].atom_class;
    }
    e().active_atoms.count = active;
    e().friction_settings.friction = kGamma0;
    openLog();
  }
  double gamma(int i) const { return engine_->friction_settings.gamma[at(i)]; }
};

TEST_F(AreaFrictionTest, EachActiveAtomKeepsTheShareOfItsSurfaceThatIsExposed) {
  const std::vector<AreaAtom> atoms = {
      {{0.0, 0.0, 0.0}, 1, true, 0.75 * kGamma0},  // 1, 2: d = R
      {{2.0, 0.0, 0.0}, 1, true, 0.75 * kGamma0},
      {{2.0, 1.0, 0.0}, 2, true, 0.75 * kGamma0},    // 3: on atom 2 alone
      {{1.0, -1.0, 0.0}, 2, true, kGamma0},          // 4: on atoms 1 and 2
      {{20.0, 0.0, 0.0}, 2, true, kGamma0},          // 5: no neighbour
      {{50.0, 0.0, 0.0}, 1, false, kGamma0},         // 6: inactive, still covers atom 7
      {{51.0, 0.0, 0.0}, 1, true, 0.625 * kGamma0},  // 7: d = R/2
      {{100.0, 0.0, 0.0}, 3, true, 0.0},             // 8: inside atom 9
      {{100.2, 0.0, 0.0}, 1, true, kGamma0},         // 9: atom 8 takes nothing away
      {{100.0, 0.5, 0.0}, 2, true, 0.0},             // 10: on the buried atom 8
  };
  build(atoms, {{2, 3}, {1, 4}, {2, 4}, {8, 10}});
  vlt::engine::sdstep_area_friction(e(), 1);
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    EXPECT_NEAR(gamma(static_cast<int>(k) + 1), atoms[k].gamma, 1e-12 * kGamma0) << "atom " << k + 1;
  }
  EXPECT_NEAR(e().stochastic_work.surface_radius[1], 2.0, 1e-15);
  EXPECT_EQ(e().stochastic_work.surface_radius[3], 0.0);
}

// The friction is kept between rescalings: a sphere pushed inside another
// keeps its friction until the next one.
TEST_F(AreaFrictionTest, RescalesAtAbsoluteSteps1And101And201Only) {
  build({{{0.0, 0.0, 0.0}, 3, true, 0.0}, {{10.0, 0.0, 0.0}, 1, true, kGamma0}}, {});
  vlt::engine::sdstep_area_friction(e(), 1);
  ASSERT_EQ(gamma(1), kGamma0);
  e().atom_coordinates.x[2] = 0.2;  // atom 1 now lies inside atom 2
  struct Case {
    int step;
    bool rescales;
  };
  for (const Case c : {Case{2, false}, Case{100, false}, Case{101, true}, Case{102, false}, Case{200, false},
                       Case{201, true}, Case{301, true}}) {
    e().friction_settings.gamma[1] = -1.0;  // whatever a rescaling writes replaces it
    vlt::engine::sdstep_area_friction(e(), c.step);
    EXPECT_EQ(gamma(1), c.rescales ? 0.0 : -1.0) << "step " << c.step;
  }
}

// A run resumed at step 251 has kept no friction from before.
TEST_F(AreaFrictionTest, ARunThatStartsOffTheGridRescalesAtItsFirstStep) {
  build({{{0.0, 0.0, 0.0}, 1, true, kGamma0}, {{2.0, 0.0, 0.0}, 1, true, 0.75 * kGamma0}}, {});
  vlt::engine::sdstep_area_friction(e(), 251);
  EXPECT_NEAR(gamma(1), 0.75 * kGamma0, 1e-12 * kGamma0);
  e().friction_settings.gamma[1] = -1.0;
  vlt::engine::sdstep_area_friction(e(), 252);
  EXPECT_EQ(gamma(1), -1.0);
}

// Steps of a small cluster of flexible TIP3P-like waters in vacuum.

constexpr int kWaters = 8;
constexpr int kAtoms = 3 * kWaters;

// Four waters about 3 Angstrom apart, a little off their ideal geometry,
// and the same four 6 Angstrom above: oxygen, then two hydrogens.
constexpr std::array<Vector3, 12> kFourWaters = {{
    {0.0, 0.0, 0.0},
    {0.80, 0.60, 0.05},
    {-0.78, 0.58, -0.02},
    {3.0, 0.2, 0.1},
    {3.55, 0.95, 0.0},
    {3.60, -0.55, 0.15},
    {0.1, 3.0, 0.3},
    {0.05, 3.35, 1.20},
    {-0.10, 3.80, -0.25},
    {1.6, 1.5, 2.8},
    {2.30, 1.40, 3.45},
    {0.85, 1.20, 3.35},
}};

class SamplingHost : public vlt_test::RecordingHost {
 public:
  void StatisticsHook(double&, double& kinetic, double& temperature, double&) override {
    kinetics.push_back(kinetic);
    temperatures.push_back(temperature);
  }
  std::vector<double> kinetics;
  std::vector<double> temperatures;
};

class StochasticStepTest : public vlt_test::EngineFixture {
 protected:
  void prepare(const std::vector<std::string>& keys, int waters = kWaters) {
    sampler_ = SamplingHost{};
    engine_ = vlt::engine::makeEngine(sampler_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    const int atoms = 3 * waters;
    std::vector<vlt_test::Bond> bonds;
    for (int w = 0; w < waters; ++w) vlt_test::addWater(bonds, 3 * w + 1);
    vlt_test::connect(e(), atoms, bonds);
    auto& c = e().atom_coordinates;
    for (int i = 1; i <= atoms; ++i) {
      const Vector3& p = kFourWaters[at((i - 1) % 12)];
      c.type[at(i)] = (i - 1) % 3 == 0 ? 6 : 7;
      c.x[at(i)] = p[0];
      c.y[at(i)] = p[1];
      c.z[at(i)] = p[2] + (i > 12 ? 6.0 : 0.0);
    }
    vlt_test::setSharedKeys(e(), keys);
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    vlt::engine::shakeup(e());
    openLog();
    e().md_run_state.save_interval = 1000000;
    e().md_run_state.run_steps = 1000000;
    e().bath_settings.target_temperature = 300.0;
    e().friction_settings.friction = 91.0;
  }

  // Velocities of some hundreds of kelvin without net momentum, or none;
  // then the accelerations of the start.
  void startMotion(bool moving) {
    auto& m = e().motion_arrays;
    unsigned state = 7u;
    const int n = e().atom_coordinates.count;
    for (int i = 1; i <= n; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        state = state * 1103515245u + 12345u;
        m.velocity[at(i)][k] = moving ? (static_cast<double>((state >> 8) % 2001u) / 1000.0 - 1.0) * 4.0 : 0.0;
      }
    }
    if (e().rattle_constraints.use_rattle != 0) vlt::engine::rattle2(e(), 0.001);
    std::vector<Vector3> derivs(at(n + 1));
    double energy = 0.0;
    vlt::engine::gradient(e(), energy, derivs);
    for (int i = 1; i <= n; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        m.acceleration[at(i)][k] = -418.4 * derivs[at(i)][k] / e().atom_identities.mass[at(i)];
      }
    }
  }

  void run(int steps, double dt, bool stochastic = true) {
    for (int step = 1; step <= steps; ++step) {
      e().md_run_state.current_step = step;
      if (stochastic) {
        vlt::engine::sdstep(e(), dt);
      } else {
        vlt::engine::verlet(e(), dt, 0.5 * dt, 0.5 * dt * dt);
      }
    }
  }

  // Positions and velocities of every atom.
  std::vector<double> state() {
    std::vector<double> all;
    const auto& c = e().atom_coordinates;
    for (int i = 1; i <= c.count; ++i) {
      all.insert(all.end(), {c.x[at(i)], c.y[at(i)], c.z[at(i)]});
      all.insert(all.end(), e().motion_arrays.velocity[at(i)].begin(), e().motion_arrays.velocity[at(i)].end());
    }
    return all;
  }

  double distance(int a, int b) {
    const auto& c = e().atom_coordinates;
    const double dx = c.x[at(a)] - c.x[at(b)], dy = c.y[at(a)] - c.y[at(b)], dz = c.z[at(a)] - c.z[at(b)];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  SamplingHost sampler_;
};

TEST_F(StochasticStepTest, WithoutFrictionFollowsVelocityVerlet) {
  constexpr int kSteps = 300;
  constexpr double kDt = 0.0005;
  prepare({});
  startMotion(true);
  run(kSteps, kDt, false);
  const std::vector<double> verlet = state();
  prepare({});
  e().friction_settings.friction = 0.0;
  startMotion(true);
  run(kSteps, kDt);
  const std::vector<double> stochastic = state();
  ASSERT_EQ(stochastic.size(), verlet.size());
  for (std::size_t k = 0; k < verlet.size(); ++k) EXPECT_NEAR(stochastic[k], verlet[k], 1e-10) << "value " << k;
  EXPECT_NE(verlet, std::vector<double>(verlet.size(), 0.0));
  EXPECT_EQ(e().random_stream.first_call, 1) << "no random number drawn";
  // Every degree of freedom counts: the bath moves the centre of mass too.
  for (std::size_t k = 0; k < sampler_.kinetics.size(); ++k) {
    EXPECT_NEAR(sampler_.temperatures[k], 2.0 * sampler_.kinetics[k] / (3 * kAtoms * kGasConstant),
                1e-12 * sampler_.temperatures[k]);
  }
}

// The first oxygen meets the next two, 3.01 and 3.02 Angstrom away, in
// caps that do not overlap: each cap of spheres of radius R, d apart,
// hides (1 - d/(2R))/2 of the surface. The fourth oxygen meets none.
TEST_F(StochasticStepTest, TheSurfaceIsDrawnAtHalfSigmaAndHydrogensMoveWithTheirOxygen) {
  prepare({"RANDOMSEED 99"});
  const double r = 3.15061 / 2.0;
  const double exposed = 1.0 - (1.0 - distance(1, 4) / (2.0 * r)) / 2.0 - (1.0 - distance(1, 7) / (2.0 * r)) / 2.0;
  startMotion(false);
  run(1, 0.0005);
  const auto& w = e().stochastic_work;
  const auto& gamma = e().friction_settings.gamma;
  EXPECT_NEAR(w.surface_radius[1], r, 1e-12);
  EXPECT_EQ(w.surface_radius[2], 0.0);
  EXPECT_NEAR(gamma[1], 91.0 * exposed, 1e-9);
  EXPECT_EQ(gamma[10], 91.0);
  for (int o = 1; o <= kAtoms; o += 3) {
    EXPECT_EQ(gamma[at(o + 1)], gamma[at(o)]) << o;
    EXPECT_EQ(gamma[at(o + 2)], gamma[at(o)]) << o;
  }
}

// From rest, the bath heats the cluster to its temperature: the mean over
// 3.5 ps after the first 0.5 ps lies within a few percent of it (the
// instantaneous value of 24 atoms swings by some 17 percent).
TEST_F(StochasticStepTest, ReachesTheBathTemperature) {
  constexpr double kDt = 0.0005;
  constexpr int kSteps = 8000;
  constexpr std::size_t kSettle = 1000;
  prepare({"RANDOMSEED 31415"});
  startMotion(false);
  run(kSteps, kDt);
  ASSERT_EQ(sampler_.temperatures.size(), static_cast<std::size_t>(kSteps));
  EXPECT_LT(sampler_.temperatures[0], 100.0);
  double sum = 0.0;
  for (std::size_t k = kSettle; k < sampler_.temperatures.size(); ++k) sum += sampler_.temperatures[k];
  const double mean = sum / static_cast<double>(sampler_.temperatures.size() - kSettle);
  EXPECT_NEAR(mean, 300.0, 0.05 * 300.0);
}

TEST_F(StochasticStepTest, RattleHoldsEveryWaterRigid) {
  prepare({"RATTLE WATER", "RANDOMSEED 5"});
  startMotion(true);
  const auto& r = e().rattle_constraints;
  ASSERT_EQ(r.count, 3 * kWaters);
  const double tolerance2 = r.tolerance * r.tolerance;
  for (int step = 0; step < 100; ++step) {
    run(1, 0.001);
    for (int k = 1; k <= r.count; ++k) {
      const double d = distance(r.atoms[at(k)][0], r.atoms[at(k)][1]);
      EXPECT_LE(std::fabs(d * d - r.distance[at(k)] * r.distance[at(k)]), tolerance2) << "constraint " << k;
    }
  }
  // Three constraints a water leave six degrees of freedom.
  EXPECT_NEAR(sampler_.temperatures.back(), 2.0 * sampler_.kinetics.back() / (6 * kWaters * kGasConstant),
              1e-12 * sampler_.temperatures.back());
}

TEST_F(StochasticStepTest, RefusesARunWithNoDegreesOfFreedom) {
  prepare({}, 1);
  for (int i = 1; i <= 3; ++i) e().active_atoms.flag[at(i)] = 0;
  e().active_atoms.count = 0;
  startMotion(false);
  EXPECT_THROW(run(1, 0.0005), FatalStop);
  EXPECT_NE(log().find("\n SDSTEP  --  No Degrees of Freedom; Check the Active Atoms and Constraints\n"),
            std::string::npos);
}

// Whole runs through the dynamics driver, on one flexible water in vacuum.

using vlt_test::padded;
const std::string& kWater = vlt_test::kOneWater;

class StochasticRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  // Runs the steps, 2 a frame, and returns the restart file.
  std::string run(const std::string& keys, int steps) {
    vlt_test::writeFile(dir_ / "water.xyz", kWater);
    vlt_test::writeFile(dir_ / "water.key", "INTEGRATE STOCHASTIC\n" + keys);
    vlt_test::writeFile(dir_ / "water.prm", std::string(vlt_test::kSharedParameters));
    double dt = 0.5;
    double interval = 0.001;
    double temperature = 300.0;
    const std::string header = padded("1-2-3-4:", vlt::kFrameHeaderLength);
    const std::string name = padded("water", vlt::kProjectNameLength);
    vlt::dynamic(host_, steps, dt, interval, temperature, header.c_str(), name.c_str());
    return vlt_test::readFile(dir_ / "water.dyn");
  }
  void startAfresh() { std::filesystem::remove(dir_ / "water.dyn"); }
  std::string log() const { return vlt_test::readFile(dir_ / "water.log"); }

  vlt_test::TempDir dir_;
  vlt_test::WorkingDirectory here_{dir_.path()};
  vlt_test::RecordingHost host_;
};

TEST_F(StochasticRunTest, TheSameSeedGivesTheSameRestartFileBitForBit) {
  std::vector<std::string> restarts;
  for (const std::string seed : {"RANDOMSEED 7\n", "RANDOMSEED 7\n", "RANDOMSEED 8\n"}) {
    startAfresh();
    restarts.push_back(run(seed, 8));
  }
  ASSERT_FALSE(restarts[0].empty());
  EXPECT_EQ(restarts[0], restarts[1]);
  EXPECT_NE(restarts[0], restarts[2]);
  EXPECT_EQ(host_.frames, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_NE(log().find("\n Stochastic Dynamics Trajectory via Velocity Verlet Algorithm\n"), std::string::npos);
}

// The generator's state from the heading on, which EXTEND writes: seeds,
// shuffle table, reassignment difference and total steps.
std::string generatorState(const std::string& restart) {
  const std::size_t start = restart.find(" Original Seed");
  return start == std::string::npos ? std::string() : restart.substr(start);
}

// Each step draws the same count of random numbers whatever the atoms do,
// so a resumed run that continues the stream ends where the whole run does.
TEST_F(StochasticRunTest, WithExtendAResumedRunContinuesTheRandomStream) {
  const std::string keys = "RANDOMSEED 7\nEXTEND\n";
  startAfresh();
  const std::string first_half = run(keys, 8);
  const std::string resumed = run(keys, 8);
  startAfresh();
  const std::string whole = run(keys, 16);
  ASSERT_FALSE(generatorState(whole).empty());
  EXPECT_NE(generatorState(first_half), generatorState(whole));
  EXPECT_EQ(generatorState(resumed), generatorState(whole));
  EXPECT_NE(whole.find(" Total Steps:\n             16\n"), std::string::npos) << whole;
}

}  // namespace
