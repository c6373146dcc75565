// The core with the real engine, stopped in the middle of a run: killed,
// interrupted by a signal, or asked to stop by a stop-request file.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"
#include "tests/support/bounded_wait.h"

namespace vlt_test {
namespace {

constexpr int kFrames = 10;

class InterruptedRunTest : public CoreTest {
 public:
  // Starts the core and stops it with the signal once three frames are done.
  void stopAfterThreeFrames(int signal) {
    const auto core = startCore();
    waitUntil([&] { return framesCompleted() >= 3 || core->ended(); }, std::chrono::seconds(600));
    ASSERT_GE(framesCompleted(), 3) << coreLog();
    ASSERT_EQ(kill(core->pid(), signal), 0);
    const int code = core->wait();
    ASSERT_EQ(code, signal == SIGKILL ? -SIGKILL : 102) << coreLog();
  }
  // The second start resumes from the checkpoint and finishes the frames
  // that are left, each once.
  void expectResumedToTheEnd() {
    const int done = checkpointFrame();
    ASSERT_GE(done, 1);
    ASSERT_LT(done, kFrames);
    ASSERT_EQ(runCore().code, 100) << coreLog();
    const std::string log = coreLog();
    std::vector<std::string> lines = {"Restarting from checkpointed files.\n\n",
                                      "- Frames Completed: " + std::to_string(done) + ", Remaining: " +
                                          std::to_string(kFrames - done) + "\n"};
    for (int frame = done + 1; frame <= kFrames; ++frame) {
      lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
    }
    EXPECT_TRUE(appearInOrder(log, lines));
    EXPECT_EQ(log.find("Finished a frame (" + std::to_string(done) + ")\n"), std::string::npos);
    const UnpackedResults results = unpack(resultsPath());
    ASSERT_EQ(results.code, 0);
    EXPECT_EQ(results.archive.substr(0, 64), frameHeader60(exampleUnit().identifier) + "0010");
  }
};

TEST_F(InterruptedRunTest, KilledRunResumesFromItsCheckpoint) {
  ASSERT_TRUE(pack(exampleUnit()));
  stopAfterThreeFrames(SIGKILL);
  expectResumedToTheEnd();
}

TEST_F(InterruptedRunTest, SigtermEndsWithInterruptedAndTheNextStartResumes) {
  ASSERT_TRUE(pack(exampleUnit()));
  stopAfterThreeFrames(SIGTERM);
  EXPECT_TRUE(coreLog().ends_with("\nVeltrane2 Core Shutdown: INTERRUPTED\n")) << coreLog();
  expectResumedToTheEnd();
}

TEST_F(InterruptedRunTest, StopRequestFileEndsTheRunAsAFaultyUnit) {
  ASSERT_TRUE(pack(exampleUnit()));
  writeFile(base() + ".end", "");
  const Outcome outcome = runCore();
  EXPECT_EQ(outcome.code, 114) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Finished a frame (1)\n"}));
  EXPECT_EQ(coreLog().find("Finished a frame (2)\n"), std::string::npos);
  EXPECT_EQ(unpack(resultsPath()).code, 0);
}

}  // namespace
}  // namespace vlt_test
