#include "engine/dynamics/verlet_integrators.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/nonbonded_fast_path.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/setup/key_file.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::FatalStop;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr int kWaters = 4;
constexpr int kAtoms = 3 * kWaters;
constexpr double kGasConstant = 0.00198717623;

// Four TIP3P-like waters about 3 Angstrom apart, each a little off its
// ideal geometry so that the bonds vibrate: oxygen, then two hydrogens.
constexpr std::array<Vector3, kAtoms> kWaterPositions = {{
    {0.0, 0.0, 0.0},    {0.80, 0.60, 0.05},  {-0.78, 0.58, -0.02},
    {3.0, 0.2, 0.1},    {3.55, 0.95, 0.0},   {3.60, -0.55, 0.15},
    {0.1, 3.0, 0.3},    {0.05, 3.35, 1.20},  {-0.10, 3.80, -0.25},
    {1.6, 1.5, 2.8},    {2.30, 1.40, 3.45},  {0.85, 1.20, 3.35},
}};

struct Sample {
  double potential;
  double kinetic;
  double temperature;
  double pressure;
  double conserved;  // with the piston's energies when a piston runs
};

// Records what each step hands to the statistics.
class SamplingHost : public vlt_test::RecordingHost {
 public:
  void StatisticsHook(double& potential, double& kinetic, double& temperature, double& pressure) override {
    samples.push_back({potential, kinetic, temperature, pressure, 0.0});
  }
  std::vector<Sample> samples;
};

// A reproducible spread of starting velocities (Angstrom/ps), about as fast
// as the atoms move near room temperature.
double spread(unsigned& state) {
  state = state * 1103515245u + 12345u;
  return (static_cast<double>((state >> 8) % 2001u) / 1000.0 - 1.0) * 4.0;
}

class VerletIntegratorsTest : public vlt_test::EngineFixture {
 protected:
  void prepare(const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(sampler_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    std::vector<vlt_test::Bond> bonds;
    for (int w = 0; w < kWaters; ++w) vlt_test::addWater(bonds, 3 * w + 1);
    vlt_test::connect(e(), kAtoms, bonds);
    auto& c = e().atom_coordinates;
    for (int i = 1; i <= kAtoms; ++i) {
      c.type[at(i)] = (i - 1) % 3 == 0 ? 6 : 7;
      c.x[at(i)] = kWaterPositions[at(i - 1)][0];
      c.y[at(i)] = kWaterPositions[at(i - 1)][1];
      c.z[at(i)] = kWaterPositions[at(i - 1)][2];
    }
    vlt_test::setSharedKeys(e(), keys);
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    vlt::engine::shakeup(e());
    openLog();
    auto& run = e().md_run_state;
    run.save_interval = 1000000;
    run.run_steps = 1000000;
    e().bath_settings.volume = e().periodic_box.reference_volume;
    startMotion();
  }

  // Velocities without net momentum, then the accelerations of the start.
  void startMotion() {
    auto& m = e().motion_arrays;
    const auto& mass = e().atom_identities.mass;
    unsigned state = 7u;
    Vector3 momentum{};
    double total_mass = 0.0;
    for (int i = 1; i <= kAtoms; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        m.velocity[at(i)][k] = spread(state);
        momentum[k] += mass[at(i)] * m.velocity[at(i)][k];
      }
      total_mass += mass[at(i)];
    }
    for (int i = 1; i <= kAtoms; ++i) {
      for (std::size_t k = 0; k < 3; ++k) m.velocity[at(i)][k] -= momentum[k] / total_mass;
    }
    if (e().rattle_constraints.use_rattle != 0) vlt::engine::rattle2(e(), 0.001);
    std::vector<Vector3> derivs(at(kAtoms + 1));
    double energy = 0.0;
    vlt::engine::gradient(e(), energy, derivs);
    for (int i = 1; i <= kAtoms; ++i) {
      for (std::size_t k = 0; k < 3; ++k) m.acceleration[at(i)][k] = -418.4 * derivs[at(i)][k] / mass[at(i)];
    }
  }

  // Runs the steps from the first; each sample's conserved energy adds the
  // piston's terms.
  void run(int steps, double dt, bool piston = false, int first = 1) {
    sampler_.samples.clear();
    for (int step = first; step < first + steps; ++step) {
      e().md_run_state.current_step = step;
      if (piston) {
        vlt::engine::pverlet(e(), dt, 0.5 * dt, 0.5 * dt * dt);
      } else {
        vlt::engine::verlet(e(), dt, 0.5 * dt, 0.5 * dt * dt);
      }
      Sample& s = sampler_.samples.back();
      s.conserved = s.potential + s.kinetic;
      if (piston) s.conserved += e().bath_settings.pressure_volume + e().bath_settings.piston_kinetic;
    }
  }

  template <typename Of>
  double fluctuation(Of of) const {
    const auto& all = sampler_.samples;
    double mean = 0.0;
    for (const Sample& s : all) mean += of(s);
    mean /= static_cast<double>(all.size());
    double square = 0.0;
    for (const Sample& s : all) square += (of(s) - mean) * (of(s) - mean);
    return std::sqrt(square / static_cast<double>(all.size()));
  }
  double conservedFluctuation() const {
    return fluctuation([](const Sample& s) { return s.conserved; });
  }
  double kineticFluctuation() const {
    return fluctuation([](const Sample& s) { return s.kinetic; });
  }

  // A frame at every step, archived as the host archives it.
  void saveEveryStep() {
    vlt::engine::basefile(e(), "run.xyz");
    e().run_switches.archive = 1;
    e().md_run_state.save_interval = 1;
    e().md_run_state.run_steps = 100;
  }

  // Moves the second water whole, its oxygen to 0.01 Angstrom from the first one's.
  void overlapTheFirstTwoWaters() {
    auto& c = e().atom_coordinates;
    const Vector3 shift{c.x[1] + 0.01 - c.x[4], c.y[1] - c.y[4], c.z[1] - c.z[4]};
    for (int i = 4; i <= 6; ++i) {
      c.x[at(i)] += shift[0];
      c.y[at(i)] += shift[1];
      c.z[at(i)] += shift[2];
    }
  }

  // The line of the log that starts with the routine's name and "  --  ".
  std::string stopLine(const std::string& routine) {
    const std::string text = log();
    const std::size_t start = text.find(routine + "  --  ");
    return start == std::string::npos ? text : text.substr(start, text.find('\n', start) - start);
  }

  double distance(int a, int b) const {
    const auto& c = engine_->atom_coordinates;
    const double dx = c.x[at(a)] - c.x[at(b)], dy = c.y[at(a)] - c.y[at(b)], dz = c.z[at(a)] - c.z[at(b)];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  SamplingHost sampler_;
};

const std::vector<std::string> kBox = {"A-AXIS 12.0", "CUTOFF 5.5"};

TEST_F(VerletIntegratorsTest, ConstantEnergyRunConservesEnergyToSecondOrderInTheStep) {
  constexpr double kTime = 0.1;  // ps
  std::array<double, 2> rms{};
  const std::array<double, 2> steps = {0.0005, 0.00025};
  for (std::size_t k = 0; k < steps.size(); ++k) {
    prepare(kBox);
    run(static_cast<int>(std::lround(kTime / steps[k])), steps[k]);
    rms[k] = conservedFluctuation();
    // The kinetic energy swaps with the potential far more than the sum drifts.
    EXPECT_LT(rms[k], 0.02 * kineticFluctuation()) << "dt " << steps[k];
  }
  EXPECT_GT(rms[0] / rms[1], 3.0);
  EXPECT_LT(rms[0] / rms[1], 5.0);
}

// The pair loop's threads and instruction set change only the speed: runs
// on one thread and on several, on the widest and the plain instruction
// set, follow the same trajectory to the last bit, with the candidate
// lists (and the clusters) remade several times along the way.
TEST_F(VerletIntegratorsTest, TrajectoryIsTheSameForEveryThreadCount) {
  struct Case {
    int threads;
    int isa;  // 0 the widest
  };
  const std::vector<Case> cases = {{1, 0}, {4, 0}, {4, 1}, {3, 1}};
  std::vector<std::vector<double>> ends;
  for (const Case& c : cases) {
    prepare(kBox);
    e().pair_search.threads.requested = c.threads;
    e().pair_search.vector_isa = c.isa;
    run(400, 0.001);
    EXPECT_GT(vlt::engine::candidateListRebuilds(e()), 2) << c.threads << " threads";
    const auto& co = e().atom_coordinates;
    const auto& m = e().motion_arrays;
    std::vector<double> end;
    for (int i = 1; i <= kAtoms; ++i) {
      end.insert(end.end(), {co.x[at(i)], co.y[at(i)], co.z[at(i)]});
      end.insert(end.end(), m.velocity[at(i)].begin(), m.velocity[at(i)].end());
    }
    ends.push_back(end);
  }
  for (std::size_t r = 1; r < ends.size(); ++r) {
    ASSERT_EQ(ends[0].size(), ends[r].size());
    for (std::size_t k = 0; k < ends[0].size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(ends[0][k]), std::bit_cast<std::uint64_t>(ends[r][k]))
          << "case " << r << " (" << cases[r].threads << " threads, instruction set " << cases[r].isa << "), value "
          << k;
    }
  }
}

TEST_F(VerletIntegratorsTest, TemperatureCountsTheDegreesOfFreedomLeft) {
  struct Case {
    std::vector<std::string> keys;
    int nfree;
  };
  std::vector<std::string> constrained = kBox;
  constrained.push_back("RATTLE WATER");
  const std::vector<Case> cases = {
      {{}, 3 * kAtoms - 6}, {kBox, 3 * kAtoms - 3}, {constrained, 3 * kAtoms - 3 - 3 * kWaters}};
  for (const Case& c : cases) {
    prepare(c.keys);
    run(2, 0.0005);
    for (const Sample& s : sampler_.samples) {
      EXPECT_NEAR(s.temperature, 2.0 * s.kinetic / (c.nfree * kGasConstant), 1e-9 * s.temperature) << c.nfree;
    }
  }
}

TEST_F(VerletIntegratorsTest, RattleHoldsEveryWaterRigidThroughTheRun) {
  std::vector<std::string> keys = kBox;
  keys.push_back("RATTLE WATER");
  prepare(keys);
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
}

TEST_F(VerletIntegratorsTest, OnlyActiveAtomsMoveAndCountInTheKineticEnergy) {
  prepare(kBox);
  auto& active = e().active_atoms;
  for (int i = 4; i <= kAtoms; ++i) active.flag[at(i)] = 0;
  active.count = 3;
  const auto& c = e().atom_coordinates;
  std::vector<Vector3> positions;
  std::vector<Vector3> velocities;
  for (int i = 1; i <= kAtoms; ++i) {
    positions.push_back({c.x[at(i)], c.y[at(i)], c.z[at(i)]});
    velocities.push_back(e().motion_arrays.velocity[at(i)]);
  }
  run(20, 0.0005);
  for (int i = 1; i <= kAtoms; ++i) {
    const bool moved = Vector3{c.x[at(i)], c.y[at(i)], c.z[at(i)]} != positions[at(i - 1)];
    EXPECT_EQ(moved, i <= 3) << i;
    EXPECT_EQ(e().motion_arrays.velocity[at(i)] != velocities[at(i - 1)], i <= 3) << i;
  }
  double kinetic = 0.0;
  for (int i = 1; i <= 3; ++i) {
    const Vector3& v = e().motion_arrays.velocity[at(i)];
    kinetic += 0.5 * e().atom_identities.mass[at(i)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  EXPECT_NEAR(sampler_.samples.back().kinetic, kinetic * 0.002390057361376673, 1e-12);
}

TEST_F(VerletIntegratorsTest, InfinitePistonKeepsTheVolumeAndStillReportsThePressure) {
  for (int molecular : {0, 1}) {
    prepare(kBox);
    auto& bath = e().bath_settings;
    bath.isobaric = bath.andersen = bath.infinite_piston = 1;
    e().free_energy_state.molecular_scaling = molecular;
    const double volume = bath.volume;
    const auto length = e().periodic_box.length;
    run(50, 0.0005, true);
    EXPECT_EQ(bath.volume, volume) << molecular;
    EXPECT_EQ(bath.volume_velocity, 0.0) << molecular;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(e().periodic_box.length[k], length[k]) << molecular;
    const Sample& last = sampler_.samples.back();
    EXPECT_EQ(last.pressure, bath.piston_pressure) << molecular;
    EXPECT_TRUE(std::isfinite(last.pressure) && last.pressure != 0.0) << molecular;
  }
}

TEST_F(VerletIntegratorsTest, FinitePistonMovesTheVolumeAndKeepsTheConservedEnergyBounded) {
  // Atom scaling with the atomic virial; molecule scaling with the molecular one.
  for (int molecular : {0, 1}) {
    prepare(kBox);
    e().free_energy_state.molecular_scaling = e().free_energy_state.molecular_virial = molecular;
    auto& bath = e().bath_settings;
    bath.isobaric = bath.andersen = 1;
    bath.piston_mass = 0.00005;  // light, so that the piston takes a visible share of the energy
    const double volume = bath.volume;
    run(400, 0.00025, true);
    EXPECT_GT(std::fabs(bath.volume - volume), 10.0) << molecular;
    EXPECT_NEAR(e().periodic_box.length[0], std::cbrt(bath.volume), 1e-9) << molecular;
    EXPECT_NEAR(e().replica_cells.half_edge[2], 0.5 * std::cbrt(bath.volume), 1e-9) << molecular;
    EXPECT_LT(conservedFluctuation(), 0.02 * kineticFluctuation()) << molecular;
    // Without the piston's own energies the sum would wander several times more.
    const double without_piston = fluctuation([](const Sample& s) { return s.potential + s.kinetic; });
    EXPECT_LT(conservedFluctuation(), 0.3 * without_piston) << molecular;
  }
}

TEST_F(VerletIntegratorsTest, AReassigningThermostatLeavesTheStepsOwnValues) {
  prepare(kBox);
  run(1, 0.0005);
  const Sample plain = sampler_.samples.back();
  const Vector3 plain_velocity = e().motion_arrays.velocity[2];
  prepare(kBox);
  auto& bath = e().bath_settings;
  bath.isothermal = 1;
  bath.temperature_scale = 0;
  bath.target_temperature = 1000.0;
  bath.tau_temperature = 0.0005;  // a reassignment at every step
  run(1, 0.0005);
  const Sample thermostatted = sampler_.samples.back();
  EXPECT_NE(e().motion_arrays.velocity[2], plain_velocity);
  EXPECT_EQ(thermostatted.kinetic, plain.kinetic);
  EXPECT_EQ(thermostatted.temperature, plain.temperature);
  EXPECT_EQ(thermostatted.potential, plain.potential);
}

TEST_F(VerletIntegratorsTest, RefusesARunWithNoDegreesOfFreedom) {
  prepare({});
  auto& active = e().active_atoms;
  for (int i = 3; i <= kAtoms; ++i) active.flag[at(i)] = 0;
  active.count = 2;
  EXPECT_THROW(run(1, 0.0005), FatalStop);
  EXPECT_NE(log().find(" VERLET  --  No Degrees of Freedom"), std::string::npos);
}

TEST_F(VerletIntegratorsTest, RefusesAThermostatCadenceOfZeroSteps) {
  for (int piston : {0, 1}) {
    prepare(kBox);
    auto& bath = e().bath_settings;
    bath.isothermal = 1;
    bath.temperature_scale = 0;
    bath.tau_temperature = 0.0002;
    bath.isobaric = bath.andersen = bath.infinite_piston = piston;
    EXPECT_THROW(run(1, 0.0005, piston != 0), FatalStop);
    EXPECT_NE(log().find(piston != 0 ? " PVERLET  --  Thermostat" : " VERLET  --  Thermostat"), std::string::npos);
  }
}

// The step into the overlap meets a wall of some 1e29 kcal/mol: its energy
// and speeds are absurd but finite, and its frame is written. The next step
// flings the two oxygens (the first of them atom 1) far beyond what a frame
// file holds, and the run stops before that step is counted or written.
TEST_F(VerletIntegratorsTest, AnOverlapStopsTheRunBeforeTheFrameOfTheStepThatBlowsUp) {
  struct Case {
    const char* routine;
    bool piston;
    int molecular;
  };
  for (const Case& c : {Case{" VERLET", false, 0}, Case{" PVERLET", true, 0}, Case{" PVERLET", true, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.routine << ", molecular " << c.molecular);
    sampler_ = SamplingHost{};
    prepare(kBox);
    saveEveryStep();
    auto& bath = e().bath_settings;
    if (c.piston) bath.isobaric = bath.andersen = bath.infinite_piston = 1;
    e().free_energy_state.molecular_scaling = c.molecular;
    run(3, 0.0005, c.piston);
    overlapTheFirstTwoWaters();
    EXPECT_THROW(run(3, 0.0005, c.piston, 4), FatalStop);
    ASSERT_EQ(sampler_.samples.size(), 1u);
    EXPECT_GT(sampler_.samples[0].potential, 1.0e20);
    EXPECT_TRUE(std::isfinite(sampler_.samples[0].kinetic));
    EXPECT_EQ(sampler_.frames, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(sampler_.arc_names.back(), "run-0004.arf");
    EXPECT_FALSE(present("run-0005.arf"));
    EXPECT_EQ(sampler_.faulty_reports, 1);
    const std::string routine = c.routine;
    const std::vector<std::string> stops = {
        routine + "  --  Atom     1 at Step       5 has moved beyond the Coordinate Fields of the Frame File;"
                  " the Run has Blown Up",
        // In the cell, positions that far out wrap to noise, which may put atoms on top of one another.
        routine + "  --  Non-finite Energy at Step       5; the Run has Blown Up"};
    EXPECT_THAT(stopLine(routine), ::testing::AnyOfArray(stops));
  }
}

// Inactive atoms never move, but every frame holds them too.
TEST_F(VerletIntegratorsTest, AnAtomBeyondTheFrameFieldsStopsTheFirstStepMovingOrNot) {
  for (const bool moving : {true, false}) {
    SCOPED_TRACE(moving);
    sampler_ = SamplingHost{};
    prepare({});
    saveEveryStep();
    auto& c = e().atom_coordinates;
    for (int i = 10; i <= 12; ++i) {
      c.x[at(i)] += 1.0e7;
      e().active_atoms.flag[at(i)] = moving ? 1 : 0;
    }
    e().active_atoms.count = moving ? 12 : 9;
    startMotion();
    EXPECT_THROW(run(2, 0.0005), FatalStop);
    EXPECT_TRUE(sampler_.samples.empty());
    EXPECT_TRUE(sampler_.frames.empty());
    EXPECT_FALSE(present("run-0001.arf"));
    EXPECT_EQ(stopLine(" VERLET"),
              " VERLET  --  Atom    10 at Step       1 has moved beyond the Coordinate Fields of the Frame File;"
              " the Run has Blown Up");
  }
}


// The piston steps and the corrections for the van der Waals cutoff.
//
// One piston step from the same start with each correction on and off: the
// step moves the atoms and the volume before it forms the pressure, so what
// the two steps report differs by the correction alone, taken at the new
// volume.

constexpr double kLongRangeEnergy = -5000.0;  // kcal/mol Angstrom^3
constexpr double kLongRangeVirial = 30000.0;
constexpr double kAntiTaperEnergy = 700.0;
constexpr double kAntiTaperVirial = -2100.0;
constexpr double kLeftAlone = 123.0;  // a correction term the step must not touch
constexpr double kPressureUnit = 68569.5;
// The rows of the run sums (the statistics' own order).
constexpr std::size_t kTotalEnergyRow = 1;

struct PistonOutcome {
  Sample sample;
  double total;  // as the step hands it to the statistics
  double volume;
  double intermolecular;
  double long_range_term;
  double anti_taper_term;
  double pressure_volume;
  double piston_kinetic;
};

// Which corrections a step takes, as flags.
constexpr int kNone = 0;
constexpr int kLongRange = 1;
constexpr int kAntiTaper = 2;

class PistonCorrectionsTest : public VerletIntegratorsTest {
 protected:
  PistonOutcome step(int molecular, int corrections) {
    prepare(kBox);
    e().free_energy_state.molecular_scaling = molecular;
    auto& bath = e().bath_settings;
    bath.isobaric = bath.andersen = 1;
    bath.piston_mass = 0.00005;
    bath.target_pressure = 500.0;  // a pressure-volume term far above the rounding of the total
    auto& c = e().cutoff_settings;
    c.use_long_range = (corrections & kLongRange) != 0 ? 1 : 0;
    c.use_anti_taper = (corrections & kAntiTaper) != 0 ? 1 : 0;
    c.long_range_energy_correction = kLongRangeEnergy;
    c.long_range_virial_correction = kLongRangeVirial;
    c.anti_taper_energy_correction = kAntiTaperEnergy;
    c.anti_taper_virial_correction = kAntiTaperVirial;
    c.long_range_term = c.anti_taper_term = kLeftAlone;
    run(1, 0.0005, true);
    return {sampler_.samples.back(), e().md_run_state.run_sums[kTotalEnergyRow], bath.volume,
            e().intermolecular_energy.value, c.long_range_term, c.anti_taper_term, bath.pressure_volume,
            bath.piston_kinetic};
  }
};

TEST_F(PistonCorrectionsTest, EachCorrectionAddsItsEnergyPressureAndTerm) {
  for (int molecular : {0, 1}) {
    SCOPED_TRACE(molecular != 0 ? "molecular" : "atomic");
    const PistonOutcome plain = step(molecular, kNone);
    const PistonOutcome long_range = step(molecular, kLongRange);
    const PistonOutcome anti_taper = step(molecular, kAntiTaper);
    const double v = plain.volume;
    ASSERT_EQ(long_range.volume, v);
    ASSERT_EQ(anti_taper.volume, v);

    EXPECT_EQ(plain.long_range_term, molecular != 0 ? 0.0 : kLeftAlone);
    EXPECT_EQ(plain.anti_taper_term, 0.0);

    EXPECT_DOUBLE_EQ(long_range.sample.potential, plain.sample.potential + kLongRangeEnergy / v);
    EXPECT_DOUBLE_EQ(long_range.sample.pressure, plain.sample.pressure + kPressureUnit * kLongRangeVirial / (v * v));
    EXPECT_EQ(long_range.intermolecular, plain.intermolecular);
    // The atomic form keeps the virial part only.
    const double long_range_term =
        molecular != 0 ? (kLongRangeVirial - kLongRangeEnergy) / v : kLongRangeVirial / v;
    EXPECT_DOUBLE_EQ(long_range.long_range_term, long_range_term);
    EXPECT_EQ(long_range.anti_taper_term, 0.0);

    EXPECT_DOUBLE_EQ(anti_taper.sample.potential, plain.sample.potential + kAntiTaperEnergy / v);
    EXPECT_DOUBLE_EQ(anti_taper.sample.pressure, plain.sample.pressure + kPressureUnit * kAntiTaperVirial / (v * v));
    EXPECT_DOUBLE_EQ(anti_taper.intermolecular, plain.intermolecular + kAntiTaperEnergy / v);
    EXPECT_DOUBLE_EQ(anti_taper.anti_taper_term, kAntiTaperVirial / v - kAntiTaperEnergy / v);
    EXPECT_EQ(anti_taper.long_range_term, plain.long_range_term);
  }
}

// Only the atomic form counts the piston's own energies in the total.
TEST_F(PistonCorrectionsTest, TheAtomicTotalAloneHoldsThePressureVolumeAndPistonKineticEnergies) {
  for (int molecular : {0, 1}) {
    for (int corrections : {kNone, kLongRange | kAntiTaper}) {
      SCOPED_TRACE(::testing::Message() << (molecular != 0 ? "molecular" : "atomic") << ", corrections "
                                        << corrections);
      const PistonOutcome o = step(molecular, corrections);
      ASSERT_GT(o.pressure_volume, 0.01);
      ASSERT_GT(o.piston_kinetic, 0.0);
      const double without_piston = o.sample.potential + o.sample.kinetic;
      EXPECT_EQ(o.total, molecular != 0 ? without_piston : without_piston + (o.pressure_volume + o.piston_kinetic));
    }
  }
}

}  // namespace
