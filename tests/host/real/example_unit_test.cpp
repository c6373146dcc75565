// The core with the real engine on the bundled example unit: one ethanol
// in a box of rigid TIP3P water, ten frames.

#include <gtest/gtest.h>

#include <string>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"

namespace vlt_test {
namespace {

class ExampleUnitTest : public CoreTest {};

TEST_F(ExampleUnitTest, RunsToTheEndWithSignedResults) {
  ASSERT_TRUE(pack(exampleUnit()));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  const std::string log = coreLog();
  std::vector<std::string> lines;
  for (int frame = 1; frame <= 10; ++frame) lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
  lines.push_back("Veltrane2 Core Shutdown: FINISHED_UNIT\n");
  EXPECT_TRUE(appearInOrder(log, lines));

  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  // The tenth frame: its frame line ends in the frame number, then the
  // coordinate file's count record.
  const std::string header = frameHeader60(exampleUnit().identifier);
  EXPECT_EQ(results.archive.substr(0, 64), header + "0010");
  EXPECT_EQ(results.archive.substr(65, 6), "   628");
  EXPECT_EQ(results.summary.substr(0, 64), header + "0010");
  EXPECT_TRUE(appearInOrder(results.summary, {"RunVariables\n", "SetNStep", "500\n", "SetTimeStep"}));
  EXPECT_TRUE(appearInOrder(results.log, {" Molecular Dynamics Trajectory via Velocity Verlet Algorithm"}));
}

}  // namespace
}  // namespace vlt_test
