// The core with the real engine on a mutation run: the bundled example's
// ethanol mutating out of its water, the first stage, in which its charges
// go away over the run. (Its van der Waals coupling goes second: a
// hydroxyl hydrogen that still carries a charge and has lost the oxygen's
// repulsion around it lets a water oxygen collapse onto it.)

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"

namespace vlt_test {
namespace {

// A fifth of the example's steps, still ten frames.
UnitSpec mutationUnit() {
  UnitSpec spec = exampleUnit();
  spec.steps = 100;
  spec.frame_interval = 0.2f;
  spec.keys +=
      "DELTAG\n"
      "MUTATE-OUT 4\n"
      "LAMBDA 0.0 1.0 0.0 1.0\n"
      "LAMBDA-MINUS 0.0 1.0 0.0 1.0\n"
      "LAMBDA-PLUS 0.0 0.0 0.0 1.0\n"
      "LAMBDA-MODE FAST-CHANGE\n";
  return spec;
}

// The run average on a summary record: its key padded to 20 columns, then
// the average and the fluctuation in the D26.16 form.
double runAverage(const std::string& summary, const std::string& key) {
  std::string padded = key;
  padded.resize(20, ' ');
  const std::size_t at = summary.find("\n" + padded);
  if (at == std::string::npos) return std::nan("");
  std::string field = summary.substr(at + 1 + padded.size(), 26);
  for (char& c : field) {
    if (c == 'D') c = 'E';
  }
  return std::strtod(field.c_str(), nullptr);
}

class MutationUnitTest : public CoreTest {};

TEST_F(MutationUnitTest, EthanolMutatingOutRunsToTheEndWithTheFreeEnergyColumns) {
  ASSERT_TRUE(pack(mutationUnit()));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Finished a frame (10)\n", "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}));

  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  const std::string header = frameHeader60(mutationUnit().identifier);
  EXPECT_EQ(results.archive.substr(0, 64), header + "0010");
  const std::string& summary = results.summary;
  EXPECT_TRUE(appearInOrder(
      summary, {"Lambda:C_in,C_out,VDW_in,VDW_out\n", "SetLambdaMinus", "SetLambdaPlus", "MutateIn", "MutateOut", "4\n",
                "RunAverages\n", "dH_d(l)(c)", "dH_d(l)(vdw)", "H(lambda)", "Exp(-H(L-dL)_kt)", "Exp(-H(L+dL)_kt)"}))
      << summary;
  // The ethanol is bound in its water: its energy with the water is
  // negative, and taking its charges away (lambda up, C_out down) raises
  // it. Its van der Waals energy with the water has no sign of its own.
  EXPECT_LT(runAverage(summary, "H(lambda)"), 0.0) << summary;
  EXPECT_GT(runAverage(summary, "dH_d(l)(c)"), 0.0) << summary;
  const double vdw = runAverage(summary, "dH_d(l)(vdw)");
  EXPECT_TRUE(std::isfinite(vdw) && vdw != 0.0) << summary;
  for (const char* key : {"Exp(-H(L-dL)_kt)", "Exp(-H(L+dL)_kt)"}) {
    const double average = runAverage(summary, key);
    EXPECT_TRUE(std::isfinite(average) && average > 0.0) << key << "\n" << summary;
  }
}

}  // namespace
}  // namespace vlt_test
