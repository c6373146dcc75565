// The core with the real engine on a unit in implicit solvent: one
// flexible united-atom ethanol in vacuum with SOLVATE STILL, ten frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/host/real/ethanol_parameters.h"

namespace vlt_test {
namespace {

const std::string kEthanol =
    "     4  ethanol in implicit water\n"
    "     1  CH3    0.000000    0.000000    0.100000     1     2\n"
    "     2  CH2    1.540000    0.000000    0.000000     2     1     3\n"
    "     3  O      2.016638    1.348227    0.000000     3     2     4\n"
    "     4  HO     2.961503    1.332229    0.050000     4     3\n";

UnitSpec solvatedEthanol() {
  UnitSpec spec;
  spec.atoms = 4;
  spec.title = "ethanol";
  spec.coordinates = kEthanol;
  spec.keys = "ARCHIVE\nSOLVATE STILL\n";
  spec.parameters = kEthanolParameters;
  spec.steps = 100;
  spec.time_step = 1.0f;
  spec.frame_interval = 0.1f;  // units of 0.1 ps: 10 steps a frame
  spec.temperature = 300.0f;
  return spec;
}

class SolvationUnitTest : public CoreTest {};

TEST_F(SolvationUnitTest, AnImplicitSolventRunEndsWithSignedResults) {
  ASSERT_TRUE(pack(solvatedEthanol()));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  // 0.01 ps is a little more in single precision; still ten frames for host and engine.
  std::vector<std::string> lines = {"- Frames Completed: 0, Remaining: 10\n"};
  for (int frame = 1; frame <= 10; ++frame) lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
  lines.push_back("Veltrane2 Core Shutdown: FINISHED_UNIT\n");
  EXPECT_TRUE(appearInOrder(coreLog(), lines));

  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  const std::string header = frameHeader60(solvatedEthanol().identifier);
  // The archive section keeps every tenth frame: the tenth, its frame line
  // and then the coordinate file's count record.
  ASSERT_GE(results.archive.size(), 71u);
  EXPECT_EQ(results.archive.substr(0, 64), header + "0010");
  EXPECT_EQ(results.archive.substr(65, 6), "     4");
  EXPECT_TRUE(
      appearInOrder(results.summary, {"RunVariables\n", "SolventModel             GBSA/STILL\n", "FinalState\n"}));
  // The first evaluation's record, then the trajectory.
  EXPECT_TRUE(appearInOrder(
      results.log, {"Solv:        0.0000 Total: ", " Molecular Dynamics Trajectory via Velocity Verlet Algorithm"}));
  EXPECT_EQ(results.log.find("NaN"), std::string::npos);
  EXPECT_EQ(results.log.find("Infinity"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
