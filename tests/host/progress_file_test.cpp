/*
 * Checks how a work unit's step count, time step and frame interval, plus an optional restart
 * file, become the progress record that a client reads from disk. Tests put the run settings and
 * coordinate text into the shared Host() state, call SetupProgress, and compare the returned step
 * count, the record in memory and the exact file bytes. FrameFinished then works on the record
 * that SetupProgress left behind, so setup has to come first. SetupProgress also replaces the step
 * count in the header with the steps still to run, which is why a test that repeats it after a
 * resume must set the run again.
 */
#include "host/progress_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "host/work_unit_header.h"
#include "tests/host/host_files_fixture.h"

namespace vlt_test {
namespace {

// The record as the client reads it, built field by field.
std::string expectedRecord(const std::string& protein, std::uint32_t total, std::uint32_t completed,
                           std::uint32_t steps_per_frame) {
  // The layout is 4 + 80 + 3 * 4 + 416 = 512 bytes, with numbers in little-endian order whatever
  // the host. The name must not exceed 80 characters, or the unsigned padding length wraps.
  std::string record = littleEndian32(101);
  record += protein + std::string(80 - protein.size(), '\0');
  record += littleEndian32(total) + littleEndian32(completed) + littleEndian32(steps_per_frame);
  record += std::string(416, '\0');
  return record;
}

class ProgressSetupTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    // The interval is in units of 0.1 ps, so 500 is 50 ps; at 2 fs a step that makes 25000 steps a
    // frame and 20 frames in 500000 steps.
    setRun(500000, 2.0f, 500.0f);
    useCoordinates("     3  water\n     1  O  0.0 0.0 0.0\n");
  }

  void setRun(std::uint32_t steps, float time_step, float frame_interval) {
    vlt::WorkUnitFields& fields = vlt::Host().header.fields;
    fields.step_count = steps;
    fields.time_step = time_step;
    fields.frame_interval = frame_interval;
    // The header holds the settings both as decoded fields and as encoded words. Without this call
    // the words would keep their earlier values while the fields changed.
    vlt::EncodeHeaderFields(vlt::Host().header);
  }

  // The coordinate text as the work unit holds it: its length counts the NUL.
  void useCoordinates(const std::string& text) {
    // The fixture keeps the bytes, so a view of them in Host() outlives this call; it is good
    // until the next call replaces the text.
    coordinates_ = text + '\0';
    vlt::Host().texts.coordinates = coordinates_;
  }

  void writeRestart(const std::string& number) {
    // The frame number starts after 60 columns of the first line.
    writeFile(base() + ".dyn", std::string(60, ' ') + number + "\nrestart\n");
  }

  std::string progressFile() const { return readFile(path("wuinfo_t.dat")); }

  std::string coordinates_;
};

TEST_F(ProgressSetupTest, FreshStartCountsTheUnitsFrames) {
  EXPECT_EQ(vlt::SetupProgress(base().c_str()), 500000u);
  const vlt::ProgressRecord& record = vlt::Host().progress;
  EXPECT_EQ(record.total_frames, 20u);
  EXPECT_EQ(record.frames_completed, 0u);
  EXPECT_EQ(record.steps_per_frame, 25000u);
  EXPECT_EQ(progressFile(), expectedRecord("water", 20, 0, 25000));
}

TEST_F(ProgressSetupTest, ResumeShortensTheStepCount) {
  // Five frames of 25000 steps are done, which leaves 500000 - 125000 = 375000.
  writeRestart("0005");
  EXPECT_EQ(vlt::SetupProgress(base().c_str()), 375000u);
  EXPECT_EQ(vlt::Host().header.fields.step_count, 375000u);
  EXPECT_EQ(vlt::LoadHeaderWord(vlt::Host().header, vlt::header_offset::step_count), 375000u);
  // Steps per frame come from the unit's full step count.
  EXPECT_EQ(progressFile(), expectedRecord("water", 20, 5, 25000));
}

TEST_F(ProgressSetupTest, LongUnitsDoNotOverflowTheRemainingSteps) {
  // 100 million steps of 2 fs, a frame every 50 ps: 4000 frames of 25000.
  setRun(100000000, 2.0f, 500.0f);
  // 100000000 - 3000 * 25000 leaves 25000000. Multiplying the 1000 frames left by the full step
  // count would give 1e11, beyond 32 bits.
  writeRestart("3000");
  EXPECT_EQ(vlt::SetupProgress(base().c_str()), 25000000u);
  EXPECT_EQ(vlt::Host().progress.total_frames, 4000u);
}

TEST_F(ProgressSetupTest, FramesAndRemainingStepsAreTheEnginesAtEveryResume) {
  // Intervals in units of 0.1 ps; 0.1, 0.3, 0.6 and 1.2 lie a little above
  // the decimal in single precision. Ten frames each, some with steps past
  // the last frame.
  struct Case {
    float time_step;
    float frame_interval;
    std::uint32_t steps_per_frame;
    std::uint32_t past_last_frame;
  };
  const std::vector<Case> cases = {
      {1.0f, 0.1f, 10, 0},  {2.0f, 0.1f, 5, 3},   {1.0f, 0.3f, 30, 0},  {2.0f, 0.3f, 15, 0},
      {1.0f, 0.6f, 60, 7},  {2.0f, 0.6f, 30, 0},  {1.0f, 1.2f, 120, 0}, {2.0f, 1.2f, 60, 59},
      {1.0f, 0.5f, 50, 0},  {2.0f, 0.5f, 25, 0},  {1.0f, 1.0f, 100, 0}, {2.0f, 1.0f, 50, 1},
      {1.0f, 5.0f, 500, 0}, {2.0f, 5.0f, 250, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time_step << " fs, interval field " << c.frame_interval);
    // For 2 fs and 0.1 this is 10 * 5 + 3 = 53 steps: 48 remain after one frame, 8 after nine and
    // 3 after ten. Eleven frames would need 55, so the remainder stops at 0 instead of wrapping.
    const std::uint32_t steps = 10 * c.steps_per_frame + c.past_last_frame;
    struct Resume {
      const char* restart;  // "" for none
      std::uint32_t completed;
      std::uint32_t remaining;
    };
    const std::vector<Resume> resumes = {
        {"", 0, steps},
        {"0001", 1, steps - c.steps_per_frame},
        {"0009", 9, c.steps_per_frame + c.past_last_frame},
        {"0010", 10, c.past_last_frame},  // killed after the last frame
        {"0011", 11, 0},
    };
    for (const Resume& r : resumes) {
      SCOPED_TRACE(r.completed);
      // A restart file from the previous resume would otherwise be picked up by the case that has
      // none.
      std::filesystem::remove(base() + ".dyn");
      if (*r.restart != '\0') writeRestart(r.restart);
      // The previous SetupProgress left only the remaining steps in the header, so the full count
      // goes back before the frame check and the next setup.
      setRun(steps, c.time_step, c.frame_interval);
      int code = -1;
      ASSERT_EQ(vlt::CheckFrameCount(&code), 0);
      EXPECT_EQ(vlt::SetupProgress(base().c_str()), r.remaining);
      EXPECT_EQ(vlt::LoadHeaderWord(vlt::Host().header, vlt::header_offset::step_count), r.remaining);
      EXPECT_EQ(progressFile(), expectedRecord("water", 10, r.completed, c.steps_per_frame));
    }
  }
}

TEST_F(ProgressSetupTest, ProteinNameIsTheTitleOfTheFirstRecord) {
  const std::string fifty(50, 'p');
  struct Case {
    std::string coordinates;
    std::string name;
  };
  // The title starts at the ninth character and ends at the line feed or the end of the text, cut
  // to 40 characters.
  const std::vector<Case> cases = {
      {"     3  water\nrest\n", "water"},
      {"     3  " + fifty + "\nrest\n", fifty.substr(0, 40)},
      {"     3  \nrest\n", ""},  // the ninth character is the line feed
      {"     3\n", ""},          // no ninth character
      {"  1234  title without a line feed", "title without a line feed"},
  };
  for (const Case& c : cases) {
    useCoordinates(c.coordinates);
    vlt::SetupProgress(base().c_str());
    EXPECT_EQ(std::string(vlt::Host().progress.protein), c.name) << c.coordinates;
    EXPECT_EQ(progressFile(), expectedRecord(c.name, 20, 0, 25000)) << c.coordinates;
  }
}

TEST_F(ProgressSetupTest, ProteinNameStaysInsideATextWithoutNul) {
  const std::string buffer = "     3  waterXXXX";
  // Twelve characters leave four for the title, and the buffer goes on past the view, so reading
  // too far would show up as "water".
  vlt::Host().texts.coordinates = std::string_view(buffer.data(), 12);
  vlt::SetupProgress(base().c_str());
  EXPECT_EQ(std::string(vlt::Host().progress.protein), "wate");
}

TEST_F(ProgressSetupTest, FrameCountCheckRefusesUnitsWithoutAFrame) {
  struct Case {
    std::uint32_t steps;
    float time_step;
    float frame_interval;
    int result;
  };
  const std::vector<Case> cases = {
      {500000, 2.0f, 500.0f, 0},
      {25000, 2.0f, 500.0f, 0},   // exactly one frame
      {24999, 2.0f, 500.0f, -1},  // just short of one
      {0, 2.0f, 500.0f, -1},
      {500000, 2.0f, 0.0f, -1},
      {500000, -2.0f, 500.0f, -1},
      {10, 1.0f, 0.1f, 0},  // one frame of 10 steps, though 0.01 ps is a little more in single precision
      {9, 1.0f, 0.1f, -1},
      {2147483647, 2.0f, 500.0f, 0},   // the most steps the engine counts
      {2147483648, 2.0f, 500.0f, -1},  // one more
      {4294967295, 2.0f, 500.0f, -1},
  };
  for (const Case& c : cases) {
    setRun(c.steps, c.time_step, c.frame_interval);
    // A start value that is neither result shows that the code is written on success too, as 0.
    int code = -7;
    EXPECT_EQ(vlt::CheckFrameCount(&code), c.result) << c.steps << " " << c.frame_interval;
    EXPECT_EQ(code, c.result == 0 ? 0 : vlt::BAD_FILE_FORMAT);
  }
  EXPECT_NE(coreLog().find("Error: Work unit's run settings give no frames (nsteps: 24999 dt: 2.000000 dt_dump: "
                           "500.000000)\n"),
            std::string::npos);
  EXPECT_NE(coreLog().find("Error: Work unit's step count is more than the engine can run (nsteps: 2147483648, at "
                           "most 2147483647)\n"),
            std::string::npos);
  // A count above the limit gets the step count message alone, not the one about frames as well.
  EXPECT_EQ(coreLog().find("give no frames (nsteps: 2147483648"), std::string::npos);
}

TEST_F(ProgressSetupTest, SetupWithoutAFrameDividesNothing) {
  // A frame takes 25000 steps, so 1000 steps hold none and come back unchanged.
  setRun(1000, 2.0f, 500.0f);
  EXPECT_EQ(vlt::SetupProgress(base().c_str()), 1000u);
  EXPECT_EQ(vlt::Host().progress.total_frames, 0u);
}

TEST_F(ProgressSetupTest, EachFinishedFrameIsCountedLoggedAndWritten) {
  writeRestart("0005");
  vlt::SetupProgress(base().c_str());
  const std::string text = "Finished a frame";
  // The logged number continues from the restart's five frames; the first argument, 1, does not
  // set it.
  vlt::FrameFinished(1, text.data(), static_cast<int>(text.size()));
  EXPECT_NE(coreLog().find("Finished a frame (6)\n"), std::string::npos);
  EXPECT_EQ(progressFile(), expectedRecord("water", 20, 6, 25000));

  const std::string unterminated = "Finished a frameXYZ";
  // The length covers "Finished a frame" only, so the trailing XYZ must stay out of the log.
  vlt::FrameFinished(2, unterminated.data(), 16);
  EXPECT_NE(coreLog().find("Finished a frame (7)\n"), std::string::npos);

  const std::string long_text(1500, 'f');
  vlt::FrameFinished(3, long_text.data(), static_cast<int>(long_text.size()));
  // The text is cut to 999 characters, but the count is still appended whole.
  EXPECT_NE(coreLog().find(std::string(999, 'f') + " (8)\n"), std::string::npos);
  EXPECT_EQ(coreLog().find(std::string(1000, 'f')), std::string::npos);
}

TEST_F(ProgressSetupTest, UnwritableProgressFileIsSkippedSilently) {
  // A directory under the file's name makes opening it for writing fail even for root, which
  // permission bits would not.
  ASSERT_EQ(::mkdir(path("wuinfo_t.dat").c_str(), 0700), 0);
  const std::string before = coreLog();
  EXPECT_EQ(vlt::SetupProgress(base().c_str()), 500000u);
  vlt::FrameFinished(1, "Finished a frame", 16);
  EXPECT_EQ(vlt::Host().progress.frames_completed, 1u);
  // The whole log is compared, so a message about the failed write from either call would fail the
  // test, while frames are still counted and logged.
  EXPECT_EQ(coreLog(), before + "Finished a frame (1)\n");
}

}  // namespace
}  // namespace vlt_test
