// The core with the real engine on a unit of stochastic dynamics: four
// rigid TIP3P waters in vacuum, held at the bath temperature by friction
// and random kicks, ten frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"

namespace vlt_test {
namespace {

constexpr int kFrames = 10;

// Each water at its ideal geometry (0.9572 Angstrom, 104.52 degrees),
// turned a different way.
const std::string kFourWaters =
    "    12  four waters\n"
    "     1  OW     0.000000    0.000000    0.000000     5     2     3\n"
    "     2  HW     0.957200    0.000000    0.000000     6     1\n"
    "     3  HW    -0.239987    0.926627    0.000000     6     1\n"
    "     4  OW     3.000000    0.500000    0.200000     5     5     6\n"
    "     5  HW     3.000000    0.500000    1.157200     6     4\n"
    "     6  HW     3.000000    1.426627   -0.039987     6     4\n"
    "     7  OW     0.300000    3.000000   -0.400000     5     8     9\n"
    "     8  HW     0.300000    2.042800   -0.400000     6     7\n"
    "     9  HW     1.226627    3.239987   -0.400000     6     7\n"
    "    10  OW     1.500000    1.400000    2.900000     5    11    12\n"
    "    11  HW     2.457200    1.400000    2.900000     6    10\n"
    "    12  HW     1.260013    1.400000    3.826627     6    10\n";

UnitSpec stochasticUnit() {
  UnitSpec spec;
  spec.atoms = 12;
  spec.title = "four waters";
  spec.coordinates = kFourWaters;
  spec.keys = "ARCHIVE\nINTEGRATE STOCHASTIC\nRATTLE WATER\nRANDOMSEED 20261226\n";
  spec.parameters = exampleFile("water-box.prm");
  spec.steps = 200;
  spec.time_step = 2.0f;
  spec.frame_interval = 0.4f;  // units of 0.1 ps: 20 steps a frame
  spec.temperature = 300.0f;
  return spec;
}

class StochasticUnitTest : public CoreTest {};

TEST_F(StochasticUnitTest, RunsToTheEndWithSignedResults) {
  const UnitSpec spec = stochasticUnit();
  ASSERT_TRUE(pack(spec));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  std::vector<std::string> lines;
  for (int frame = 1; frame <= kFrames; ++frame) lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
  lines.push_back("Veltrane2 Core Shutdown: FINISHED_UNIT\n");
  EXPECT_TRUE(appearInOrder(coreLog(), lines));

  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  // The archive keeps every tenth frame: the last one, its frame line and
  // the coordinate file's count record.
  const std::string header = frameHeader60(spec.identifier);
  ASSERT_GE(results.archive.size(), 71u);
  EXPECT_EQ(results.archive.substr(0, 64), header + "0010");
  EXPECT_EQ(results.archive.substr(65, 6), "    12");
  EXPECT_EQ(results.summary.substr(0, 64), header + "0010");
  EXPECT_TRUE(appearInOrder(results.summary, {"SetNStep", "200\n", "StochFriction", "91.0000"}));
  EXPECT_TRUE(appearInOrder(results.log, {" Stochastic Dynamics Trajectory via Velocity Verlet Algorithm",
                                          " Final Values over the last      200 out of     200 Dynamics Steps"}));
}

}  // namespace
}  // namespace vlt_test
