// The core with the real engine under faults of its own files: killed at
// moments spread over a run, and a disk that fills up mid-run. No start may
// lose more than the frame in progress, and the unit always ends with
// verified results.

#include <signal.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/small_disk.h"

namespace vlt_test {
namespace {

constexpr int kFrames = 10;

class FileFaultsTest : public CoreTest {
 public:
  void expectVerifiedResults() {
    const UnpackedResults results = unpack(resultsPath());
    ASSERT_EQ(results.code, 0);
    EXPECT_EQ(results.archive.substr(0, 64), frameHeader60(exampleUnit().identifier) + "0010");
  }
};

TEST_F(FileFaultsTest, KillsAtMomentsAcrossTheRunLoseAtMostTheFrameInProgress) {
  ASSERT_TRUE(pack(exampleUnit()));
  std::mt19937 moments(20261226);
  std::uniform_int_distribution<int> delay_ms(0, 900);
  int kills = 0;
  for (int attempt = 0; attempt < 8 && checkpointFrame() < kFrames - 1; ++attempt) {
    const auto core = startCore();
    const long before = std::max(framesCompleted(), 0L);
    // Past the host's start-up, then a moment within the next frames.
    if (!waitUntil([&] { return framesCompleted() > before || core->ended(); }, std::chrono::seconds(120))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(moments)));
    const long done = framesCompleted();
    ASSERT_EQ(kill(core->pid(), SIGKILL), 0);
    const int code = core->wait();
    if (code == 100) break;  // it finished first
    ASSERT_EQ(code, -SIGKILL) << coreLog();
    ++kills;
    // Every frame the client was told of is in the checkpoint.
    EXPECT_GE(checkpointFrame(), done) << "attempt " << attempt;
  }
  EXPECT_GE(kills, 1);
  if (!exists(resultsPath())) {
    const int done = checkpointFrame();
    ASSERT_EQ(runCore().code, 100) << coreLog();
    EXPECT_TRUE(appearInOrder(coreLog(), {"- Frames Completed: " + std::to_string(done) + ", "}));
  }
  expectVerifiedResults();
}

// The unit, its inputs and a few frames fit; the whole run does not. The
// core stops as a file error with the unit and a sound checkpoint; with
// room again the next start resumes from that checkpoint and finishes.
TEST_F(FileFaultsTest, AFullDiskKeepsTheUnitAndTheNextStartResumes) {
  SmallDisk disk(900 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here (needs root)";
  directory_ = disk.path();
  ASSERT_TRUE(pack(exampleUnit()));
  const std::string unit = readFile(unitPath());

  ASSERT_EQ(runCore().code, 117) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Finished a frame (1)\n",
                                        "- Keeping the work unit and its last checkpoint for a later start\n",
                                        "\nVeltrane2 Core Shutdown: FILE_IO_ERROR\n"}));
  EXPECT_EQ(readFile(unitPath()), unit);
  EXPECT_FALSE(exists(resultsPath()));
  const int kept = checkpointFrame();
  EXPECT_GE(kept, 1);
  EXPECT_LT(kept, kFrames);

  ASSERT_EQ(::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Restarting from checkpointed files.\n\n",
                                        "- Frames Completed: " + std::to_string(kept) + ", "}));
  expectVerifiedResults();
}

}  // namespace
}  // namespace vlt_test
