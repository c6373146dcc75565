// The core under faults: killed or interrupted at every stage of a frame
// commit, a disk that fills up mid-run, and a second core on a busy slot.
// Whatever happens, the next start loses at most the frame in progress and
// ends with the results of an uninterrupted run.

#include <signal.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/host/core_process.h"
#include "tests/support/small_disk.h"

namespace vlt_test {
namespace {

constexpr int kFrames = 20;
constexpr int kStoppedFrame = 5;

// What a slot holds once its unit is finished and its results wait for the client.
const std::set<std::string> kFinishedSlot = {"current.xyz", "logfile_t1.txt", "wulock_t1.lck", "wuresults_t1.dat"};

// A hundred atoms make a frame longer than the host's 4096-byte copy piece,
// so a stop after the first piece leaves half a frame in the archive.
UnitSpec largeFrames(const std::string& keys = "ARCHIVE\n") {
  UnitSpec spec;
  spec.atoms = 100;
  spec.keys = keys;
  return spec;
}

struct StageCase {
  const char* stage;
  int after_kill;       // the frame a kill at this stage leaves in the checkpoint
  bool inside_commit;   // an interrupt waits for the commit, which keeps the frame
};

void PrintTo(const StageCase& row, std::ostream* out) { *out << row.stage; }

class CommitStageTest : public CoreTest, public ::testing::WithParamInterface<StageCase> {
 public:
  void stopAt(const char* marker) {
    writeFile(inDirectory(marker), std::string(GetParam().stage) + " " + std::to_string(kStoppedFrame));
  }

  // The next start resumes from the given frame, runs the others once each
  // and gives the archive of an uninterrupted run.
  void expectResumedFrom(int done, const UnitSpec& spec) {
    ASSERT_EQ(checkpointFrame(), done);
    ASSERT_EQ(runCore().code, 100) << coreLog();
    std::vector<std::string> lines = {"Restarting from checkpointed files.\n\n",
                                      "- Frames Completed: " + std::to_string(done) + ", Remaining: " +
                                          std::to_string(kFrames - done) + "\n"};
    for (int frame = done + 1; frame <= kFrames; ++frame) {
      lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
    }
    EXPECT_TRUE(appearInOrder(coreLog(), lines));
    const UnpackedResults results = unpack(resultsPath());
    ASSERT_EQ(results.code, 0);
    EXPECT_EQ(results.archive, expectedArchiveSection(spec, kFrames));
    // A frame file the kill left on its way into the archive is gone too.
    EXPECT_EQ(directoryListing(work_.path()), kFinishedSlot);
  }
};

TEST_P(CommitStageTest, AKillLosesAtMostTheFrameInProgress) {
  const UnitSpec spec = largeFrames();
  ASSERT_TRUE(pack(spec));
  stopAt("double-kill-at");
  ASSERT_EQ(runCore().code, -SIGKILL) << coreLog();
  expectResumedFrom(GetParam().after_kill, spec);
}

// An interrupt in the middle of a commit waits for it, and the frame is
// kept; one outside a commit ends the run at once.
TEST_P(CommitStageTest, AnInterruptWaitsForTheCommitToEnd) {
  const UnitSpec spec = largeFrames();
  ASSERT_TRUE(pack(spec));
  stopAt("double-term-at");
  ASSERT_EQ(runCore().code, 102) << coreLog();
  const std::string log = coreLog();
  // Nothing the work thread does meanwhile reaches the log after its end.
  EXPECT_TRUE(log.ends_with("\nVeltrane2 Core Shutdown: INTERRUPTED\n")) << log;
  const std::string waited = "Got kill during checksumming! Sleeping for 50ms...\n";
  EXPECT_EQ(log.find(waited) != std::string::npos, GetParam().inside_commit) << log;
  expectResumedFrom(GetParam().inside_commit ? kStoppedFrame : GetParam().after_kill, spec);
}

INSTANTIATE_TEST_SUITE_P(
    CoreProcess, CommitStageTest,
    ::testing::Values(StageCase{"restart-sealed", kStoppedFrame - 1, false},
                      StageCase{"checksum-recorded", kStoppedFrame - 1, true},
                      StageCase{"frame-piece-copied", kStoppedFrame - 1, true},
                      StageCase{"frame-archived", kStoppedFrame - 1, true},
                      StageCase{"restart-committed", kStoppedFrame, true},
                      StageCase{"frame-finished", kStoppedFrame, false}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.stage)) {
        if (c != '-') name += c;
      }
      return name;
    });

// The moments after the results stand whole under their own name: the
// clean-up of the frame and work files. From then on the unit is finished.
struct EndStageCase {
  const char* stage;
  int next_code;  // of the start after a kill: 100, or 116 once the unit itself is gone
};

void PrintTo(const EndStageCase& row, std::ostream* out) { *out << row.stage; }

class EndStageTest : public CoreTest, public ::testing::WithParamInterface<EndStageCase> {
 public:
  void stopAt(const char* marker) {
    writeFile(inDirectory(marker), std::string(GetParam().stage) + " " + std::to_string(kFrames));
  }
};

TEST_P(EndStageTest, AKillNeverMakesTheNextStartComputeTheUnitAgain) {
  ASSERT_TRUE(pack(UnitSpec{}));
  stopAt("double-kill-at");
  ASSERT_EQ(runCore().code, -SIGKILL) << coreLog();
  const std::string results = readFile(resultsPath());
  ASSERT_EQ(unpack(resultsPath()).code, 0);

  EXPECT_EQ(runCore().code, GetParam().next_code) << coreLog();
  EXPECT_EQ(coreLog().find("Finished a frame"), std::string::npos) << coreLog();
  EXPECT_EQ(readFile(resultsPath()), results);
  EXPECT_EQ(directoryListing(work_.path()), kFinishedSlot);
}

TEST_P(EndStageTest, AnInterruptWaitsForTheFinishedEnd) {
  const UnitSpec spec;
  ASSERT_TRUE(pack(spec));
  stopAt("double-term-at");
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(coreLog().ends_with("\nVeltrane2 Core Shutdown: FINISHED_UNIT\n")) << coreLog();
  const UnpackedResults unpacked = unpack(resultsPath());
  ASSERT_EQ(unpacked.code, 0);
  EXPECT_EQ(unpacked.archive, expectedArchiveSection(spec, kFrames));
  EXPECT_EQ(directoryListing(work_.path()), kFinishedSlot);
}

INSTANTIATE_TEST_SUITE_P(CoreProcess, EndStageTest,
                         ::testing::Values(EndStageCase{"results-written", 100}, EndStageCase{"archive-deleted", 100},
                                           EndStageCase{"frame-files-deleted", 100},
                                           EndStageCase{"work-files-deleted", 116}),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.stage)) {
                             if (c != '-') name += c;
                           }
                           return name;
                         });

// A faulty unit's report counts as its results: a kill after it is written
// ends the next start as a faulty unit again, without running the engine.
class FaultyEndTest : public CoreTest {};

TEST_F(FaultyEndTest, AKillAfterTheReportEndsTheNextStartAsFaultyWithoutTheEngine) {
  ASSERT_TRUE(pack(largeFrames("ARCHIVE\nDOUBLE-FATAL\n")));
  writeFile(inDirectory("double-kill-at"), "archive-deleted 0");
  ASSERT_EQ(runCore().code, -SIGKILL) << coreLog();
  const std::string report = readFile(resultsPath());
  EXPECT_EQ(runCore().code, 114) << coreLog();
  EXPECT_EQ(coreLog().find("MORVIN"), std::string::npos) << coreLog();
  EXPECT_EQ(readFile(resultsPath()), report);
  EXPECT_EQ(directoryListing(work_.path()), kFinishedSlot);
}

class FullDiskTest : public CoreTest {};

// The unit lies on a disk too small for its whole run: the core stops with
// a file error and keeps the unit and its last whole frame; with room again
// the next start resumes and finishes.
TEST_F(FullDiskTest, KeepsTheUnitAndItsCheckpointAndResumesWithRoom) {
  SmallDisk disk(120 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here (needs root)";
  directory_ = disk.path();
  const UnitSpec spec = largeFrames();
  ASSERT_TRUE(pack(spec));
  const std::string unit = readFile(unitPath());

  ASSERT_EQ(runCore().code, 117) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"- Keeping the work unit and its last checkpoint for a later start\n",
                                        "\nVeltrane2 Core Shutdown: FILE_IO_ERROR\n"}));
  EXPECT_EQ(readFile(unitPath()), unit);
  EXPECT_FALSE(exists(resultsPath()));
  EXPECT_FALSE(exists(resultsPath() + ".tmp"));
  EXPECT_FALSE(exists(base() + ".dyn.new"));
  for (const std::string& name : directoryListing(directory_)) EXPECT_FALSE(name.ends_with(".arf")) << name;
  const int kept = checkpointFrame();
  EXPECT_GE(kept, 1);
  EXPECT_LT(kept, kFrames);

  ASSERT_EQ(::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT, "size=4m"), 0);
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Restarting from checkpointed files.\n\n",
                                        "- Frames Completed: " + std::to_string(kept) + ", "}));
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  EXPECT_EQ(results.archive, expectedArchiveSection(spec, kFrames));
}

class SlotLockTest : public CoreTest {};

// A second core on the same directory and suffix ends at once and touches
// nothing, not even the core log; the first runs on to its end.
TEST_F(SlotLockTest, ASecondCoreOnTheSlotLeavesTheFirstAlone) {
  ASSERT_TRUE(pack(largeFrames("ARCHIVE\nDOUBLE-SLOW 100\n")));
  const auto first = startCore();
  ASSERT_TRUE(waitUntil([&] { return framesCompleted() >= 2; }, std::chrono::seconds(60))) << coreLog();
  const std::string log_before = coreLog();

  const Outcome second = runCore();
  EXPECT_EQ(second.code, 118);
  EXPECT_EQ(second.output, "Error: Another core is running in directory \"" + directory_ + "/\" with suffix \"" +
                               suffix_ + "\"; leaving its files alone\n");
  EXPECT_TRUE(coreLog().starts_with(log_before));
  EXPECT_TRUE(exists(unitPath()));

  // Delete mode waits its turn too.
  EXPECT_EQ(runCore({"-dir", directory_, "-suffix", suffix_, "-cleanup"}).code, 118);
  EXPECT_TRUE(exists(unitPath()));

  EXPECT_EQ(first->wait(), 100) << coreLog();
  EXPECT_EQ(unpack(resultsPath()).code, 0);
  EXPECT_EQ(runCore({"-dir", directory_, "-suffix", suffix_, "-cleanup"}).code, 101);
}

}  // namespace
}  // namespace vlt_test
