// The core with the real engine on a unit whose dynamics blow up at once:
// it must end as a faulty unit, never as a finished one with broken frames.

#include <gtest/gtest.h>

#include <string>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"
#include "tests/support/test_files.h"

namespace vlt_test {
namespace {

// Two flexible TIP3P waters in vacuum, the second one's oxygen 0.01
// Angstrom from the first one's: the first step meets a wall of some 1e29
// kcal/mol and flings both oxygens out.
const std::string kOverlappingWaters =
    "     6  two waters, one oxygen on the other\n"
    "     1  OW     1.552000    1.552000    1.552000     5     2     3\n"
    "     2  HW     2.509200    1.552000    1.552000     6     1\n"
    "     3  HW     1.312013    2.478627    1.552000     6     1\n"
    "     4  OW     1.562000    1.552000    1.552000     5     5     6\n"
    "     5  HW     0.604800    1.552000    1.552000     6     4\n"
    "     6  HW     1.801987    0.625373    1.552000     6     4\n";

UnitSpec overlappingWaters() {
  UnitSpec spec;
  spec.atoms = 6;
  spec.coordinates = kOverlappingWaters;
  spec.keys = "ARCHIVE\n";
  spec.parameters = exampleFile("water-box.prm");
  spec.steps = 100;
  spec.time_step = 1.0f;
  spec.frame_interval = 0.1f;  // units of 0.1 ps: 10 steps a frame
  return spec;
}

class BlowUpTest : public CoreTest {};

TEST_F(BlowUpTest, ARunThatBlowsUpEndsAsAFaultyUnitNamingTheStep) {
  ASSERT_TRUE(pack(overlappingWaters()));
  const Outcome outcome = runCore();
  const std::string log = coreLog();
  ASSERT_EQ(outcome.code, 114) << log;
  EXPECT_TRUE(appearInOrder(log, {"\nReceived faulty work unit. Notifying server\n",
                                  "Veltrane2 Core Shutdown: BAD_WORK_UNIT\n"}));
  EXPECT_EQ(log.find("Finished a frame"), std::string::npos) << log;

  const std::string results = readFile(resultsPath());
  ASSERT_GE(results.size(), 4u);
  EXPECT_EQ(loadBE32(results, 0), 1200u);
  // The report carries the start of the engine log, which ends in the stop.
  const UnpackedResults unpacked = unpack(resultsPath());
  ASSERT_EQ(unpacked.code, 0);
  EXPECT_TRUE(unpacked.archive.empty());
  EXPECT_TRUE(appearInOrder(unpacked.log, {"\n VERLET  --  Atom     1 at Step       1 has moved beyond the Coordinate "
                                           "Fields of the Frame File; the Run has Blown Up\n",
                                           " MORVIN is Unable to Continue"}));
}

}  // namespace
}  // namespace vlt_test
