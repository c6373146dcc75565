/*
 * Checks the copying of one completed frame from a trajectory to a file of its own. The copy
 * helper puts a frame count into the host's progress state, and CopyCompletedFrame takes from
 * there which frame to copy. The tests look at the return value, the core log and the files left
 * behind: success replaces an older destination, while a refusal must leave it as it was.
 */
#include "host/frame_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "tests/host/host_files_fixture.h"

namespace vlt_test {
namespace {

// Header and count lines together take 79 characters, so with the NUL they exactly fill the
// buffer; a longer title or number would be cut off by snprintf.
std::string frameText(int frame, int atoms) {
  char line[80];
  std::snprintf(line, sizeof line, "%-60s%04d\n%6d  water\n", "1-2A-0-FFFFFFFF:", frame, atoms);
  std::string text = line;
  for (int atom = 1; atom <= atoms; ++atom) {
    std::snprintf(line, sizeof line, "%6d  O  %12.6f%12.6f%12.6f\n", atom, 0.5 * atom, -0.25 * frame, 1.0);
    text += line;
  }
  return text;
}

class FrameCopyTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    trajectory_ = path("run.arc");
    destination_ = path("frame.xyz");
  }

  int copy(std::uint32_t frames_completed) {
    vlt::Host().progress.frames_completed = frames_completed;
    return vlt::CopyCompletedFrame(trajectory_.c_str(), destination_.c_str());
  }

  std::string trajectory_;
  std::string destination_;
};

// Frames of different lengths, the second longer than one reading piece.
TEST_F(FrameCopyTest, CopiesTheFrameTheCountNames) {
  // Frame 2 has 79 + 1500 * 48 = 72,079 bytes and frame 3 has no atom lines, so no fixed frame
  // size could lead to frame 4.
  const std::vector<std::string> frames = {frameText(1, 3), frameText(2, 1500), frameText(3, 0), frameText(4, 2)};
  std::string all;
  for (const std::string& frame : frames) all += frame;
  writeFile(trajectory_, all);
  for (std::uint32_t k = 1; k <= frames.size(); ++k) {
    writeFile(destination_, "an older frame\n");
    EXPECT_EQ(copy(k), 0) << k;
    EXPECT_EQ(readFile(destination_), frames[k - 1]) << k;
  }
  EXPECT_EQ(readFile(trajectory_), all);
  // The exact listing also shows that no temporary file stays behind.
  EXPECT_EQ(directoryListing(dir_.path()), (std::set<std::string>{"frame.xyz", "logfile_t.txt", "run.arc"}));
}

TEST_F(FrameCopyTest, ALastLineWithoutItsLineFeedIsCopiedAsItStands) {
  std::string last = frameText(2, 2);
  last.pop_back();
  writeFile(trajectory_, frameText(1, 2) + last);
  EXPECT_EQ(copy(2), 0);
  EXPECT_EQ(readFile(destination_), last);
}

// Every refusal names what it found and leaves the destination as it was.
TEST_F(FrameCopyTest, RefusesAFrameTheTrajectoryDoesNotHoldWhole) {
  const std::string two = frameText(1, 3) + frameText(2, 3);
  std::string cut = two;
  cut.resize(cut.rfind("     3  O"));  // frame 2 without its last atom record
  std::string countless = two;
  // The replacement is as long as the count field, so only the number is lost. Frame 1 has to be
  // passed to reach frame 2, which is why the message names frame 1.
  countless.replace(countless.find("     3  water"), 6, "  many");
  struct Case {
    const char* what;
    std::string trajectory;  // empty: no trajectory at all
    std::uint32_t frames_completed;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no frame completed yet", two, 0, "- Error: No frame completed yet to copy from " + trajectory_ + "\n"},
      {"a frame past the end", two, 3, "- Error: Frame 3 of " + trajectory_ + " is missing or cut short\n"},
      {"the frame cut short", cut, 2, "- Error: Frame 2 of " + trajectory_ + " is missing or cut short\n"},
      {"an earlier frame without its count", countless, 2,
       "- Error: Frame 1 of " + trajectory_ + " is missing or cut short\n"},
      {"no trajectory", "", 1, "- Error: Could not open trajectory " + trajectory_ + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.trajectory.empty()) {
      std::remove(trajectory_.c_str());
    } else {
      writeFile(trajectory_, c.trajectory);
    }
    // Written anew for each case, so a destination changed by one refusal cannot affect the next.
    writeFile(destination_, "an older frame\n");
    EXPECT_EQ(copy(c.frames_completed), -1);
    EXPECT_NE(coreLog().find(c.message), std::string::npos) << coreLog();
    EXPECT_EQ(readFile(destination_), "an older frame\n");
    EXPECT_FALSE(exists(destination_ + ".tmp"));
  }
}

TEST_F(FrameCopyTest, ADestinationThatCannotBeWrittenIsReported) {
  writeFile(trajectory_, frameText(1, 3));
  destination_ = path("no/such/frame.xyz");
  EXPECT_EQ(copy(1), -1);
  EXPECT_NE(coreLog().find("- Error: Could not write frame 1 to " + destination_ + "\n"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
