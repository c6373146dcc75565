// The core with the real engine on units with the Poisson-Boltzmann and
// surface-area term: a cluster of a few hundred atoms run to the end, and a
// single ion whose solvation energy is checked against the continuum of the
// solver's own dielectric model.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/host/real/ethanol_parameters.h"
#include "tests/support/bounded_wait.h"
#include "tests/toolkit/electrostatics/gaussian_model_reference.h"

namespace vlt_test {
namespace {


// side^3 ethanols on a cubic lattice 5 Angstrom apart.
std::string ethanolCluster(int side) {
  const int molecules = side * side * side;
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "%6d  ethanol cluster\n", 4 * molecules);
  text += line;
  const double shape[4][3] = {
      {0.0, 0.0, 0.1}, {1.54, 0.0, 0.0}, {2.016638, 1.348227, 0.0}, {2.961503, 1.332229, 0.05}};
  const char* names[4] = {"CH3", "CH2", "O  ", "HO "};
  for (int m = 0; m < molecules; ++m) {
    const double origin[3] = {5.0 * (m % side), 5.0 * ((m / side) % side), 5.0 * (m / (side * side))};
    const int first = 4 * m + 1;
    for (int a = 0; a < 4; ++a) {
      const int atom = first + a;
      std::string neighbours;
      if (a > 0) neighbours += std::to_string(atom - 1) + " ";
      if (a < 3) neighbours += std::to_string(atom + 1);
      std::snprintf(line, sizeof line, "%6d  %s %11.6f %11.6f %11.6f %5d  %s\n", atom, names[a],
                    origin[0] + shape[a][0], origin[1] + shape[a][1], origin[2] + shape[a][2], a + 1,
                    neighbours.c_str());
      text += line;
    }
  }
  return text;
}

// 20 steps of 1 fs at 300 K, a frame every 10 steps.
void shortRun(UnitSpec& spec) {
  spec.steps = 20;
  spec.time_step = 1.0f;
  spec.frame_interval = 0.1f;
  spec.temperature = 300.0f;
}

// side^3 united-atom ethanols with the term and the given QEL keys. Their
// hydroxyl hydrogens, 1 Angstrom, are the smallest atoms the solver sees.
UnitSpec ethanolUnit(int side, const std::string& qel_keys) {
  UnitSpec spec;
  spec.atoms = 4 * side * side * side;
  spec.title = "ethanol cluster";
  spec.coordinates = ethanolCluster(side);
  spec.keys = "ARCHIVE\nEXTRATERM\n" + qel_keys;
  spec.parameters = kEthanolParameters;
  shortRun(spec);
  return spec;
}

UnitSpec clusterUnit() { return ethanolUnit(4, "QEL_GRIDSPACING 1.0\n"); }

// One sodium ion (radius 1.2 Angstrom from its atomic number), no surface
// tension: the term's energy is the solvation energy alone. Two uncharged
// dummies without radius keep the system's inertia invertible and give the
// solver nothing to see.
const std::string kIonParameters = R"(
forcefield              ION
vdwtype                 LENNARD-JONES
radiusrule              ARITHMETIC
radiustype              SIGMA
radiussize              DIAMETER
epsilonrule             GEOMETRIC
dielectric              1.0

atom      1    1    NA    "sodium ion"          11   22.990    0
atom      2    2    DU    "dummy"                0   10.000    0

vdw       1    0.0       0.0
vdw       2    0.0       0.0

charge    1     1.0
charge    2     0.0
)";

UnitSpec ionUnit() {
  UnitSpec spec;
  spec.atoms = 3;
  spec.title = "sodium";
  spec.coordinates =
      "     3  sodium\n"
      "     1  NA     0.100000    0.200000    0.300000     1\n"
      "     2  DU     8.100000    0.200000    0.300000     2\n"
      "     3  DU     0.100000    8.200000    0.300000     2\n";
  spec.keys = "ARCHIVE\nEXTRATERM\nQEL_GRIDSPACING 0.25\nQEL_AREATERM 0.0\nQEL_CONVERGENCE 0.0005\n";
  spec.parameters = kIonParameters;
  shortRun(spec);
  return spec;
}

// The value after "Solv:" on the first evaluation's record.
double firstSolvationEnergy(const std::string& log) {
  const auto at = log.find("Solv: ");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(log.c_str() + at + 6, nullptr);
}

class PbUnitTest : public CoreTest {};

TEST_F(PbUnitTest, AClusterWithThePoissonBoltzmannTermEndsWithSignedResults) {
  ASSERT_TRUE(pack(clusterUnit()));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Finished a frame (1)\n", "Finished a frame (2)\n",
                                        "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}));
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  const double solvation = firstSolvationEnergy(results.log);
  // A polar solute in water: the solvation energy is negative and the
  // surface term, 0.025 kcal/mol per square Angstrom, positive and smaller.
  EXPECT_LT(solvation, 0.0) << results.log;
  EXPECT_EQ(results.log.find("NaN"), std::string::npos);
  // The term's first-call molecule file is a work file, gone with the unit.
  EXPECT_FALSE(std::filesystem::exists(inDirectory("initial.pdb")));
}

// An interrupt ends the core at once wherever its work thread is, inside
// the solver's parallel loops included: every start ends 102, and nothing
// the work thread does meanwhile reaches the log after the shutdown line.
// Each start resumes the last one's checkpoint, so the moments vary.
TEST_F(PbUnitTest, AnInterruptAtAnyMomentOfTheTermEndsWithInterrupted) {
  UnitSpec spec = clusterUnit();
  spec.keys = "ARCHIVE\nEXTRATERM\n";
  spec.steps = 50000;  // 5000 frames: more than the run lasts, fewer than the engine can number
  ASSERT_TRUE(pack(spec));
  for (const int delay_ms : {0, 150, 300, 450, 600, 800, 1000, 1300}) {
    const auto core = startCore();
    waitUntil([&] { return coreLog().find("PROJECT=") != std::string::npos || core->ended(); }, std::chrono::seconds(60));
    ASSERT_NE(coreLog().find("PROJECT="), std::string::npos) << coreLog();
    // The engine starts half a second after that line and solves from its first step.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + delay_ms));
    ASSERT_EQ(kill(core->pid(), SIGTERM), 0);
    EXPECT_EQ(core->wait(), 102) << "after " << delay_ms << " ms\n" << coreLog();
    EXPECT_TRUE(coreLog().ends_with("\nVeltrane2 Core Shutdown: INTERRUPTED\n")) << coreLog();
    EXPECT_EQ(coreLog().find("Received faulty work unit"), std::string::npos) << coreLog();
    ASSERT_TRUE(exists(unitPath()));
  }
}

// The term's solver molecule is a file of the slot: it lies beside the unit,
// not in the working directory of the process, and goes with the unit.
TEST_F(PbUnitTest, TheSolverMoleculeLivesInTheSlotWhateverTheWorkingDirectory) {
  UnitSpec spec = clusterUnit();
  spec.steps = 50000;  // 5000 frames: more than the run lasts, fewer than the engine can number
  ASSERT_TRUE(pack(spec));
  const TempDir elsewhere;
  ASSERT_TRUE(elsewhere.ok());
  Process core(core_, normalArguments(), elsewhere.path(), keySetting(), outputPath(), errorsPath());
  waitUntil([&] { return framesCompleted() >= 1 || core.ended(); }, std::chrono::seconds(120));
  ASSERT_GE(framesCompleted(), 1) << coreLog();
  ASSERT_EQ(kill(core.pid(), SIGTERM), 0);
  ASSERT_EQ(core.wait(), 102) << coreLog();
  EXPECT_TRUE(exists(inDirectory("initial.pdb")));
  EXPECT_EQ(directoryListing(elsewhere.path()), std::set<std::string>{});
  EXPECT_EQ(runCore({"-dir", directory_, "-suffix", suffix_, "-cleanup"}).code, 101);
  EXPECT_FALSE(exists(inDirectory("initial.pdb")));
}

TEST_F(PbUnitTest, AnIonsSolvationEnergyIsTheModelsContinuumValue) {
  ASSERT_TRUE(pack(ionUnit()));
  const Outcome outcome = runCore();
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(outcome.code, 100) << coreLog() << results.log;
  ASSERT_EQ(results.code, 0);
  const double kcal = firstSolvationEnergy(results.log);
  // The forces macro's model: inner 1, outer 80, the fitted A of 11.8; the
  // solver's kT is 332.05382 / 560.737 kcal/mol.
  const qel_testing::GaussianProfile profile(1.2, 1.0, 80.0, 11.8);
  const double limit = qel_testing::model_reaction_energy(profile, 1.0, 0.0) * 332.05382 / 560.737;
  RecordProperty("limit_kcal", std::to_string(limit));
  RecordProperty("core_kcal", std::to_string(kcal));
  EXPECT_NEAR(kcal, limit, 0.01 * std::fabs(limit)) << results.log;
}

// Keys the term ignores are named in the core log; the toolkit's own lines
// go to the engine log, and without -echo the core prints nothing.
TEST_F(PbUnitTest, IgnoredKeysAreNamedInTheCoreLogAndNothingIsPrinted) {
  ASSERT_TRUE(
      pack(ethanolUnit(1, "QEL_GRIDSPACING 0\nQEL_GRIDSCALE -2\nQEL_INNERDIELECTRIC -1\nQEL_OUTERDIELECTRIC 0\n")));
  const Outcome outcome = runCore();
  const std::string log = coreLog();
  ASSERT_EQ(outcome.code, 100) << log;
  EXPECT_EQ(outcome.output, "");
  EXPECT_TRUE(appearInOrder(log, {" QEL:WARNING: QEL_GRIDSPACING needs a value above 0; ignored\n",
                                  " QEL:WARNING: QEL_GRIDSCALE needs a value above 0; ignored\n",
                                  " QEL:WARNING: QEL_INNERDIELECTRIC needs a value above 0; ignored\n",
                                  " QEL:WARNING: QEL_OUTERDIELECTRIC needs a value above 0; ignored\n",
                                  "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}))
      << log;
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  EXPECT_NE(results.log.find("\nnumber of points = 80\n"), std::string::npos) << results.log;
}

struct GridFault {
  const char* name;
  const char* key;
  const char* message;
};

// What ctest shows of a case.
void PrintTo(const GridFault& fault, std::ostream* out) { *out << fault.key; }

class PbGridFaultTest : public CoreTest, public ::testing::WithParamInterface<GridFault> {};

// The unit ends as a faulty one at its first evaluation, before the solver
// allocates a grid, with the key named in the results and the core log.
TEST_P(PbGridFaultTest, AnAbsurdGridSpacingEndsAsAFaultyUnitNamingTheKey) {
  ASSERT_TRUE(pack(ethanolUnit(1, std::string(GetParam().key) + "\n")));
  const Outcome outcome = runCore();
  const std::string log = coreLog();
  ASSERT_EQ(outcome.code, 114) << log;
  EXPECT_EQ(outcome.output, "");
  const std::string message = std::string(GetParam().message) + "\n";
  EXPECT_TRUE(appearInOrder(log, {message, "\nReceived faulty work unit. Notifying server\n",
                                  "Veltrane2 Core Shutdown: BAD_WORK_UNIT\n"}))
      << log;
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  EXPECT_TRUE(appearInOrder(results.log, {"\n" + message, " MORVIN is Unable to Continue"})) << results.log;
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, PbGridFaultTest,
    ::testing::Values(
        GridFault{"TooFine", "QEL_GRIDSPACING 0.05",
                  " EXTRA1  --  QEL_GRIDSPACING 0.05 Needs 12944833 Grid Nodes (257 x 241 x 209); the Limit is "
                  "8388608"},
        GridFault{"TooCoarse", "QEL_GRIDSPACING 1000",
                  " EXTRA1  --  QEL_GRIDSPACING 1000 Gives a Grid Spacing of 1000 Angstrom, Wider than the Smallest "
                  "Atom Radius (1 Angstrom)"}),
    [](const ::testing::TestParamInfo<GridFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt_test
