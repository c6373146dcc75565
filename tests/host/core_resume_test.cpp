// A start that ends early leaves a checkpoint; the next start of the same
// unit resumes from it when it proves sound, and starts afresh when not.
// Either way the results archive is that of an uninterrupted run.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/core_process.h"

namespace vlt_test {
namespace {

class ResumeTest : public CoreTest {
 public:
  // The engine double removes this marker before it sends itself SIGKILL, so one call stops one
  // start only. A later start that begins afresh passes the same frame again and would otherwise
  // be killed there too.
  void killAfterFrame(int frame) { writeFile(inDirectory("double-kill-after"), std::to_string(frame)); }

  // Both ends count: 8 and 20 give thirteen lines. The closing bracket keeps the line of frame 2
  // from matching that of frame 20.
  std::vector<std::string> finishedFrames(int first, int last) const {
    std::vector<std::string> lines;
    for (int frame = first; frame <= last; ++frame) {
      lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
    }
    return lines;
  }

  // Runs the same signed unit again from nothing and gives its archive section.
  std::string uninterruptedArchive(const std::string& unit) {
    // Moved away first, so that the results read below can only come from the run started here.
    std::filesystem::rename(resultsPath(), scratch_ / "first-results.dat");
    writeFile(unitPath(), unit);
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(runCore().code, 100) << coreLog();
    // 500 steps are all 20 frames of 25 steps, which shows that this run resumed nothing.
    EXPECT_EQ(loadBE32(readFile(resultsPath()), 0x064), 500u);
    return unpack(resultsPath()).archive;
  }
};

TEST_F(ResumeTest, KilledRunResumesFromItsCheckpoint) {
  const UnitSpec spec;
  ASSERT_TRUE(pack(spec));
  // Kept before the first start, because the comparison run at the end writes the same bytes back.
  const std::string unit = readFile(unitPath());
  killAfterFrame(7);

  ASSERT_EQ(runCore().code, -SIGKILL) << coreLog();
  EXPECT_EQ(framesCompleted(), 7);
  EXPECT_FALSE(exists(inDirectory("double-kill-after")));

  ASSERT_EQ(runCore().code, 100) << coreLog();
  const std::string log = coreLog();
  // With 7 of 20 frames done, 13 remain, and at 25 steps a frame that makes 325 steps.
  std::vector<std::string> lines = {"Hashes matched on file " + base() + ".dyn\n",
                                    "ARC file integrity verified\n",
                                    "Restarting from checkpointed files.\n\n",
                                    "- Frames Completed: 7, Remaining: 13\n",
                                    "- Dynamic steps required: 325\n\n",
                                    "NSTEPS=325,"};
  for (const std::string& line : finishedFrames(8, 20)) lines.push_back(line);
  lines.push_back("- Shutting down core\n\nVeltrane2 Core Shutdown: FINISHED_UNIT\n");
  EXPECT_TRUE(appearInOrder(log, lines));
  // A resume that is off by one would repeat frame 7 or run on to frame 21.
  EXPECT_EQ(log.find("Finished a frame (7)\n"), std::string::npos);
  EXPECT_EQ(log.find("Finished a frame (21)\n"), std::string::npos);

  // The results carry the steps that this start still had to run.
  const std::string results = readFile(resultsPath());
  ASSERT_GE(results.size(), 512u);
  EXPECT_EQ(loadBE32(results, 0x064), 325u);
  const std::string archive = unpack(resultsPath()).archive;
  EXPECT_EQ(archive, expectedArchiveSection(spec, 20));
  // This comes last because the helper moves the results file away and runs the core again; the
  // archive above is already held in memory.
  EXPECT_EQ(archive, uninterruptedArchive(unit));
}

TEST_F(ResumeTest, InterruptedRunResumesAfterSigterm) {
  // The pause after each frame makes the signal land between frames.
  UnitSpec spec;
  // Twenty pauses of 200 ms stretch the run to at least four seconds, which leaves time for the
  // signal after frame 3. Without ARCHIVE the double would write numbered frame files and never
  // call AddToArc.
  spec.keys = "ARCHIVE\nDOUBLE-SLOW 200\n";
  ASSERT_TRUE(pack(spec));

  const auto core = startCore();
  ASSERT_TRUE(waitUntil([&] { return framesCompleted() >= 3; }, std::chrono::seconds(60))) << coreLog();
  ASSERT_EQ(kill(core->pid(), SIGTERM), 0);
  ASSERT_EQ(core->wait(), 102) << coreLog();
  EXPECT_TRUE(coreLog().ends_with("\nVeltrane2 Core Shutdown: INTERRUPTED\n")) << coreLog();
  // Further frames may finish before the signal takes effect, so the expected lines are built from
  // the checkpoint's own count. If it holds 4, the next start must report 16 remaining and finish
  // frames 5 to 20. A count of 20 would leave nothing to resume.
  const int done = checkpointFrame();
  ASSERT_GE(done, 3);
  ASSERT_LT(done, 20);

  ASSERT_EQ(runCore().code, 100) << coreLog();
  const std::string log = coreLog();
  std::vector<std::string> lines = {"Restarting from checkpointed files.\n\n",
                                    "- Frames Completed: " + std::to_string(done) + ", Remaining: " +
                                        std::to_string(20 - done) + "\n"};
  for (const std::string& line : finishedFrames(done + 1, 20)) lines.push_back(line);
  EXPECT_TRUE(appearInOrder(log, lines));
  EXPECT_EQ(unpack(resultsPath()).archive, expectedArchiveSection(spec, 20));
}

struct Corruption {
  const char* name;
  const char* extension;
  std::size_t offset;
  const char* complaint;  // {base} stands for the base name
};

// GoogleTest finds this overload through the row's namespace and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Corruption& row, std::ostream* out) { *out << row.name; }

class CorruptCheckpointTest : public ResumeTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptCheckpointTest, StartsAfresh) {
  const UnitSpec spec;
  ASSERT_TRUE(pack(spec));
  const std::string unit = readFile(unitPath());
  killAfterFrame(7);
  ASSERT_EQ(runCore().code, -SIGKILL) << coreLog();
  // The damage has to fall between the two starts, once the killed run has left its files and
  // before the next one examines them.
  flipByte(base() + GetParam().extension, GetParam().offset);

  ASSERT_EQ(runCore().code, 100) << coreLog();
  std::string complaint = GetParam().complaint;
  // Only the restart file's row has the placeholder, which is six characters long.
  if (const std::size_t at = complaint.find("{base}"); at != std::string::npos) complaint.replace(at, 6, base());
  // The complaint must come before the fresh start, and all 20 frames must be run again, the seven
  // already finished included.
  std::vector<std::string> lines = {complaint, "Starting from initial work packet\n\n",
                                    "- Frames Completed: 0, Remaining: 20\n", "- Dynamic steps required: 500\n\n"};
  for (const std::string& line : finishedFrames(1, 20)) lines.push_back(line);
  EXPECT_TRUE(appearInOrder(coreLog(), lines));
  EXPECT_EQ(coreLog().find("Restarting from checkpointed files."), std::string::npos);

  EXPECT_EQ(loadBE32(readFile(resultsPath()), 0x064), 500u);
  const std::string archive = unpack(resultsPath()).archive;
  EXPECT_EQ(archive, expectedArchiveSection(spec, 20));
  EXPECT_EQ(archive, uninterruptedArchive(unit));
}

// Offset 100 lies behind the 64-character frame line of the restart file, so its frame number
// stays intact and the digest is what fails. In the archive it falls inside the first frame, hence
// "frame 1" in the message. The row names become parts of test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CoreProcess, CorruptCheckpointTest,
    ::testing::Values(Corruption{"RestartFile", ".dyn", 100, "Error: Hashes not equal on file {base}.dyn\n"},
                      Corruption{"Archive", ".arc", 100,
                                 "VerifyARCFile: Checksums don't match (frame 1). Failed verification\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt_test
