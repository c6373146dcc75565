/*
 * Exercises the commit of a finished frame and the sealing of a file, using real files in a
 * scratch directory. A frame file passed to AddToArc must end up appended to the archive, recorded
 * by length and digest in the .chk file and shown in current.xyz, after which it is deleted and a
 * pending restart file becomes the checkpoint. AppendChecksum adds a file's digest to its own end.
 * Both take the engine's blank-padded names and end the process with code 117 when a needed file
 * fails, so those cases run in a child process.
 */
#include "host/frame_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/frame_checksums.h"
#include "host/host_state.h"
#include "tests/host/host_files_fixture.h"
#include "tests/support/in_order.h"
#include "tests/support/unprivileged.h"

namespace vlt_test {
namespace {

constexpr int kNameWidth = 120;  // the engine's file-name texts

// The identifier set in SetUp, in hexadecimal and closed by a colon, takes 16 characters; 44
// blanks fill it up to 60. The four-digit frame number then completes the 64-character frame line.
const std::string kHeader60 = "1-2A-0-FFFFFFFF:" + std::string(44, ' ');

std::string numbered(int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return number;
}

std::string countRecord(int atoms) {
  char line[32];
  std::snprintf(line, sizeof line, "%6d  water\n", atoms);
  return line;
}

// The second coordinate depends on the frame, so two frames of the same atoms differ in content
// and digest.
std::string atomRecord(int atom, int frame) {
  char line[64];
  std::snprintf(line, sizeof line, "%6d  O  %12.6f%12.6f%12.6f\n", atom, 0.5 * atom, -0.25 * frame, 1.0);
  return line;
}

// The text has two lines more than atoms. AddToArc is given one more than the atoms, because its
// line count leaves out the frame line.
std::string frameText(int frame, int atoms) {
  std::string text = kHeader60 + numbered(frame) + "\n" + countRecord(atoms);
  for (int atom = 1; atom <= atoms; ++atom) text += atomRecord(atom, frame);
  return text;
}

// The engine's blank-padded name text.
std::vector<char> nameText(const std::string& path, std::size_t width = kNameWidth) {
  // The copy adds no NUL, so the name ends at its first blank, or at the width if the path fills
  // it.
  std::vector<char> text(width, ' ');
  path.copy(text.data(), width);
  return text;
}

// Counts line ends, so a last line that was cut short would not be counted.
int countLines(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

class FrameArchiveTest : public HostFilesTest {
 protected:
  // The identifier has to agree with kHeader60, which the frames carry. A failure while loading
  // the constants ends the setup here.
  void SetUp() override {
    HostFilesTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadFrameConstants());
    setIdentifier({1, 0x2A, 0, 0xFFFFFFFF});
  }

  std::string framePath(int frame) const { return base() + "-" + numbered(frame) + ".arf"; }

  // Writes the frame file anew for each call, since a successful AddToArc deletes it.
  int archive(int frame, const std::string& text, int line_count) {
    writeFile(framePath(frame), text);
    std::vector<char> name = nameText(framePath(frame));
    return vlt::AddToArc(line_count, name.data(), static_cast<int>(name.size()));
  }

  // One record is the frame's length as four little-endian bytes, followed by its digest.
  std::string checksumRecord(const std::string& frame) const {
    return littleEndian32(static_cast<std::uint32_t>(frame.size())) + frameDigest(frame);
  }

  // The tests expect 0 after a call has returned, so that no call leaves the host marked as busy
  // with checksums.
  int flag() const { return vlt::Host().checksumming.load(); }
};

TEST_F(FrameArchiveTest, FrameArchivedRecordedShownAndDeleted) {
  const std::string frame = frameText(1, 10);
  writeFile(framePath(1), frame);
  std::vector<char> name = nameText(framePath(1));
  EXPECT_EQ(vlt::AddToArc(11, name.data(), static_cast<int>(name.size())), 1);
  EXPECT_EQ(flag(), 0);
  // The call writes into the caller's text, so the name has to be a writable buffer.
  EXPECT_EQ(name[framePath(1).size()], '\0');  // the first blank, ended in place

  EXPECT_EQ(readFile(vlt::Host().names.archive), frame);
  EXPECT_EQ(readFile(base() + ".chk"), checksumRecord(frame));
  EXPECT_FALSE(exists(framePath(1)));

  const std::string display = readFile(path("current.xyz"));
  // The display begins with its own atom count in six columns, one less than the line count: 11
  // lines give 10.
  EXPECT_EQ(display.substr(0, 6), "    10");
  EXPECT_EQ(countLines(display), 11);  // the count record and ten atom records
  EXPECT_EQ(display.substr(display.size() - atomRecord(10, 1).size()), atomRecord(10, 1));
}

TEST_F(FrameArchiveTest, DisplayStopsAtTheLineCount) {
  const std::string frame = frameText(1, 10);
  // Four lines are the count record and three atoms, so the display must announce 3 although the
  // frame holds 10.
  EXPECT_EQ(archive(1, frame, 4), 1);
  const std::string display = readFile(path("current.xyz"));
  EXPECT_EQ(display.substr(0, 6), "     3");
  EXPECT_EQ(countLines(display), 4);
  // Everything after the count is the frame from byte 66 on.
  EXPECT_EQ(display.substr(6), frame.substr(66 + 6, display.size() - 6));
  EXPECT_EQ(display.substr(display.size() - atomRecord(3, 1).size()), atomRecord(3, 1));
}

TEST_F(FrameArchiveTest, FrameOfWholeCopyPiecesIsArchivedWhole) {
  // The two-atom frame has 175 bytes; 8016 filler characters and a line end bring it to exactly
  // 8192. The copy then ends on a piece boundary, with no shorter last piece to mark the end. The
  // line count of 3 keeps the filler out of the display.
  std::string frame = frameText(1, 2);
  frame += std::string(8192 - frame.size() - 1, 'p') + "\n";
  ASSERT_EQ(frame.size(), 8192u);
  EXPECT_EQ(archive(1, frame, 3), 1);
  EXPECT_EQ(readFile(vlt::Host().names.archive), frame);
  EXPECT_EQ(readFile(base() + ".chk"), checksumRecord(frame));
  EXPECT_FALSE(exists(framePath(1)));
  EXPECT_EQ(readFile(path("current.xyz")).substr(0, 6), "     2");
}

TEST_F(FrameArchiveTest, ArchivedFramesPassTheVerification) {
  const std::vector<std::string> frames = {frameText(1, 5), frameText(2, 5), frameText(3, 5)};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(archive(k, frames[k - 1], 6), 1);
  EXPECT_EQ(readFile(vlt::Host().names.archive), frames[0] + frames[1] + frames[2]);
  // The frame line carries 0003, matching the three frames archived above. Success is 0 here,
  // whereas AddToArc returns 1.
  writeFile(base() + ".dyn", kHeader60 + "0003\nrestart text\n");
  EXPECT_EQ(vlt::VerifyARCFile(), 0);
}

TEST_F(FrameArchiveTest, NameWithoutBlankIsBoundedByItsLength) {
  const std::string frame = frameText(1, 2);
  writeFile(framePath(1), frame);
  const std::string full = framePath(1);
  // The buffer ends with the last character of the path, so there is no room for a terminator and
  // the text must come back unchanged.
  std::vector<char> name(full.begin(), full.end());  // no blank and no NUL after it
  EXPECT_EQ(vlt::AddToArc(3, name.data(), static_cast<int>(name.size())), 1);
  EXPECT_EQ(std::string(name.begin(), name.end()), full);
  EXPECT_EQ(readFile(vlt::Host().names.archive), frame);
}

// The frame's restart file takes the checkpoint's place only with the frame.
TEST_F(FrameArchiveTest, ArchivingAFrameCommitsItsRestartFile) {
  writeFile(base() + ".dyn", "frame 1 restart\n");
  EXPECT_EQ(archive(1, frameText(1, 2), 3), 1);
  EXPECT_EQ(readFile(base() + ".dyn"), "frame 1 restart\n");  // nothing pending: nothing changes

  // Now a restart file is pending, and archiving its frame must move it over the old checkpoint.
  writeFile(base() + ".dyn.new", "frame 2 restart\n");
  EXPECT_EQ(archive(2, frameText(2, 2), 3), 1);
  EXPECT_EQ(readFile(base() + ".dyn"), "frame 2 restart\n");
  EXPECT_FALSE(exists(base() + ".dyn.new"));
  EXPECT_EQ(flag(), 0);
}

struct ArchiveFault {
  const char* name;
  // Runs after the row's files are in place and spoils one of them.
  std::function<void()> arrange;
  std::string message;  // {frame} stands for the frame file's path
};

// Every failure of the core's own files ends the process as a file error:
// the checkpoint in place stays, the frame in progress and its pending
// restart file go.
TEST_F(FrameArchiveTest, AFrameThatCannotBeArchivedStopsAsAFileErrorAndKeepsTheCheckpoint) {
  // A directory in a file's place cannot be opened for writing even by root, so these rows work
  // under any user.
  const std::vector<ArchiveFault> faults = {
      {"MissingFrame", [this] { std::filesystem::remove(framePath(1)); },
       "Warning: Could not calculate checksums on file {frame}\n"},
      {"ArchiveCannotOpen", [] { std::filesystem::create_directory(vlt::Host().names.archive); },
       "AddToArc: Couldn't open ARC file for appending\n"},
      {"ChecksumFileCannotOpen", [this] { std::filesystem::create_directory(base() + ".chk"); },
       "Warning: Could not save checksum for arf file\n"},
  };
  for (const ArchiveFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // An earlier row may have left a directory or a partly written file under these names.
    for (const char* extension : {".arc", ".chk"}) std::filesystem::remove_all(base() + extension);
    writeFile(base() + ".dyn", "the checkpoint\n");
    writeFile(base() + ".dyn.new", "never committed\n");
    writeFile(framePath(1), frameText(1, 2));
    fault.arrange();
    std::vector<char> name = nameText(framePath(1));
    // The call runs in a child process. What it does to the files and the log stays visible here,
    // while its changes to memory, such as the name text, are lost.
    EXPECT_EXIT(vlt::AddToArc(3, name.data(), kNameWidth), ::testing::ExitedWithCode(117), "");
    std::string message = fault.message;
    if (const std::size_t at = message.find("{frame}"); at != std::string::npos) message.replace(at, 7, framePath(1));
    EXPECT_TRUE(appearInOrder(coreLog(), {message, "Error: Could not archive a frame\n",
                                          "- Keeping the work unit and its last checkpoint for a later start\n",
                                          "Veltrane2 Core Shutdown: FILE_IO_ERROR\n"}));
    // The old checkpoint must survive, because the next start resumes from it. The pending restart
    // file belongs to a frame that never reached the archive, so it has to go.
    EXPECT_EQ(readFile(base() + ".dyn"), "the checkpoint\n");
    EXPECT_FALSE(exists(base() + ".dyn.new"));
    EXPECT_FALSE(exists(framePath(1)));
  }
}

TEST_F(FrameArchiveTest, AFileThatCannotBeSealedStopsAsAFileError) {
  // The file is never created, so the failure comes while the digest is being calculated.
  std::vector<char> missing = nameText(base() + ".bed");
  EXPECT_EXIT(vlt::AppendChecksum(missing.data(), kNameWidth), ::testing::ExitedWithCode(117), "");
  EXPECT_TRUE(appearInOrder(coreLog(), {"Warning: Could not calculate checksums on file " + base() + ".bed\n",
                                        "Error: Could not seal a file with its digest\n",
                                        "Veltrane2 Core Shutdown: FILE_IO_ERROR\n"}));
}

TEST_F(FrameArchiveTest, AMissingDisplayFileOnlyWarns) {
  // The directory blocks the display file only. The display is no part of the results, so the
  // frame must still be archived and its file deleted.
  ASSERT_EQ(::mkdir(path("current.xyz").c_str(), 0700), 0);
  const std::string frame = frameText(1, 3);
  EXPECT_EQ(archive(1, frame, 4), 1);
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(readFile(vlt::Host().names.archive), frame);
  EXPECT_FALSE(exists(framePath(1)));
  EXPECT_NE(coreLog().find("Warning: Could not open current.xyz for writing\n"), std::string::npos);
}

TEST_F(FrameArchiveTest, AppendChecksumSealsTheFileWithItsDigest) {
  const std::string content = "restart text\n" + randomBytes(5000);
  const std::string restart = base() + ".dyn";
  writeFile(restart, content);
  std::vector<char> name = nameText(restart);
  EXPECT_EQ(vlt::AppendChecksum(name.data(), static_cast<int>(name.size())), 1);
  EXPECT_EQ(flag(), 0);
  // The digest covers the content as it was before sealing and follows it directly, with no length
  // in front.
  EXPECT_EQ(readFile(restart), content + frameDigest(content));
  EXPECT_EQ(name[restart.size()], '\0');
}

TEST_F(FrameArchiveTest, AppendChecksumStopsOnAFileItCannotWrite) {
  const std::string summary = base() + ".bed";
  writeFile(summary, "summary\n");
  ASSERT_TRUE(handOver(dir_.path()));
  // The owner may still read the file, so the digest can be calculated and the failure comes on
  // opening it for writing. Root would pass over these permission bits, which is why the call
  // below runs without privileges.
  ASSERT_EQ(::chmod(summary.c_str(), 0400), 0);
  std::vector<char> name = nameText(summary);
  const auto seal = [&name] { return vlt::AppendChecksum(name.data(), kNameWidth); };
  const int result = runUnprivileged(seal);
  if (result == kPrivilegesKept) GTEST_SKIP() << "root cannot be given up here";
  EXPECT_EQ(result, 117);
  EXPECT_NE(coreLog().find("Warning: Could not open file " + summary + " to save checksum\n"), std::string::npos);
  // No part of a digest may have been added.
  EXPECT_EQ(readFile(summary), "summary\n");
}

}  // namespace
}  // namespace vlt_test
