/*
 * Checks the per-frame checksums of a trajectory archive and the decision whether a checkpoint can
 * be resumed. The helpers build files that must agree: frames laid end to end in the archive, a
 * .chk file with a length and digest for each, and a .dyn restart file that gives the frame count
 * and ends in its own digest. The verification tests write such a set, damage or mismatch one
 * part, and compare the return value and core log. Expected digests come from the fixture's
 * frameDigest, using the key bytes the test itself wrote.
 */
#include "host/frame_checksums.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "tests/host/host_files_fixture.h"

namespace vlt_test {
namespace {

// Sixteen characters and 44 blanks, so the four digits added later end at column 64. The text must
// match the identifier set in SetUp, because verification compares whole header lines.
const std::string kHeader60 = "1-2A-0-FFFFFFFF:" + std::string(44, ' ');

std::string numbered(int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return number;
}

// While the numbers fit their fields, size depends only on the atom count: 65 bytes of header
// line, 14 of count line and 48 per atom, so three atoms give 223.
std::string frameText(int frame, int atoms) {
  std::string text = kHeader60 + numbered(frame) + "\n";
  char line[64];
  std::snprintf(line, sizeof line, "%6d  water\n", atoms);
  text += line;
  for (int atom = 1; atom <= atoms; ++atom) {
    std::snprintf(line, sizeof line, "%6d  O  %12.6f%12.6f%12.6f\n", atom, 0.5 * atom, -0.25 * frame, 1.0);
    text += line;
  }
  return text;
}

class FrameChecksumFileTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadFrameConstants());
    setIdentifier({1, 0x2A, 0, 0xFFFFFFFF});
  }

  // length works both ways: it holds the wanted byte count, 0 for the whole file, and comes back
  // as the count covered. The string keeps all 32 digest bytes, trailing zeros included.
  std::string checksum(const std::string& file, std::uint64_t offset, std::uint64_t& length, int& result) {
    HashDigest digest{};
    result = vlt::ChecksumFile(&digest, file.c_str(), offset, &length);
    return std::string(reinterpret_cast<const char*>(digest.bytes), sizeof digest.bytes);
  }

  // The archive and its checksum records, frame by frame.
  void writeArchive(const std::vector<std::string>& frames) {
    std::string archive;
    std::string records;
    for (const std::string& frame : frames) {
      archive += frame;
      // A record is 36 bytes, a four-byte length and a 32-byte digest. Neither file has
      // separators; the recorded lengths mark where frames end.
      records += littleEndian32(static_cast<std::uint32_t>(frame.size())) + frameDigest(frame);
    }
    writeFile(vlt::Host().names.archive, archive);
    writeFile(base() + ".chk", records);
  }

  // A restart file whose frame line carries frame, sealed by its digest.
  void writeRestart(int frame) {
    const std::string text = kHeader60 + numbered(frame) + "\n Number of Atoms and Title :\n     3  water\n";
    writeFile(base() + ".dyn", text + frameDigest(text));
  }
};

TEST_F(FrameChecksumFileTest, DigestCoversConstantsAndTheRange) {
  // At 65,536 bytes a piece, that is two full pieces and 18,928 bytes more.
  const std::string content = randomBytes(150000);  // three pieces of the reading loop
  writeFile(path("data.bin"), content);
  struct Case {
    std::uint64_t offset;
    std::uint64_t length;
    std::string covered;
  };
  const std::vector<Case> cases = {
      {0, 0, content},                               // whole file, size stored back
      {0, 65536, content.substr(0, 65536)},          // exactly one piece
      {70000, 65537, content.substr(70000, 65537)},  // one piece and one byte, from an offset
      {149999, 1, content.substr(149999)},
  };
  for (const Case& c : cases) {
    std::uint64_t length = c.length;
    int result = -1;
    const std::string digest = checksum(path("data.bin"), c.offset, length, result);
    EXPECT_EQ(result, 0) << c.offset;
    EXPECT_EQ(length, c.covered.size()) << c.offset;
    EXPECT_EQ(digest, frameDigest(c.covered)) << c.offset;
  }
}

TEST_F(FrameChecksumFileTest, MissingFileAndShortRangeFail) {
  std::uint64_t length = 0;
  int result = 0;
  checksum(path("absent"), 0, length, result);
  EXPECT_EQ(result, -1);
  EXPECT_NE(coreLog().find("- Couldn't get info for file " + path("absent") + "\n"), std::string::npos);

  // Only 10 of the 20 bytes asked for exist past offset 90, so 10 are still to do when the file
  // ends, as the message says.
  writeFile(path("short.bin"), std::string(100, 'x'));
  length = 20;
  checksum(path("short.bin"), 90, length, result);
  EXPECT_EQ(result, -1);
  EXPECT_NE(coreLog().find("Premature end of file when checksumming (bytestodo = 10)\n"), std::string::npos);
}

TEST_F(FrameChecksumFileTest, FrameCountFromTheRestartFrameLine) {
  EXPECT_EQ(vlt::ReadFrameCount(base().c_str()), 0);  // no restart file
  struct Case {
    std::string number;
    int count;
  };
  // Zero and blank padding are both accepted, and a field without digits gives 0, the same answer
  // as a missing restart file.
  for (const Case& c : std::vector<Case>{{"0003", 3}, {"  12", 12}, {"9999", 9999}, {"abcd", 0}, {"    ", 0}}) {
    writeFile(base() + ".dyn", kHeader60 + c.number + "\nrest of the restart file\n");
    EXPECT_EQ(vlt::ReadFrameCount(base().c_str()), c.count) << c.number;
  }
  // One byte short of the 64 that hold identifier text and frame number, so reading the header
  // fails.
  writeFile(base() + ".dyn", std::string(63, ' '));
  EXPECT_EQ(vlt::ReadFrameCount(base().c_str()), 0);
  EXPECT_NE(coreLog().find("Couldn't read frame header\n"), std::string::npos);
}

TEST_F(FrameChecksumFileTest, ThreeFramesVerifiedAgainstTheirRecords) {
  writeArchive({frameText(1, 3), frameText(2, 3), frameText(3, 3)});
  writeRestart(3);
  EXPECT_EQ(vlt::VerifyARCFile(), 0);
  EXPECT_NE(coreLog().find("ARC file integrity verified\n"), std::string::npos);
}

TEST_F(FrameChecksumFileTest, RestartBehindTheArchiveFailsTheSizeTest) {
  const std::vector<std::string> frames = {frameText(1, 3), frameText(2, 3), frameText(3, 3)};
  writeArchive(frames);
  // The restart file counts two frames, so the bound is the sum of the first two recorded lengths:
  // 446 bytes against the archive's 669.
  writeRestart(2);
  EXPECT_EQ(vlt::VerifyARCFile(), -1);
  const std::size_t whole = frames[0].size() * 3;
  const std::size_t two = frames[0].size() + frames[1].size();
  EXPECT_NE(coreLog().find("- VerifyARCFile: ARC file size exceeds expected bound (" + std::to_string(whole) +
                           " vs " + std::to_string(two) + ")\n"),
            std::string::npos);
}

TEST_F(FrameChecksumFileTest, ArchiveOneByteLongerFailsTheSizeTest) {
  const std::string frame = frameText(1, 4);
  writeArchive({frame});
  // Only the archive is replaced. Its record still says 271 bytes for four atoms, and the file now
  // has 272.
  writeFile(vlt::Host().names.archive, frame + "x");
  writeRestart(1);
  EXPECT_EQ(vlt::VerifyARCFile(), -1);
  EXPECT_NE(coreLog().find("- VerifyARCFile: ARC file size exceeds expected bound (" +
                           std::to_string(frame.size() + 1) + " vs " + std::to_string(frame.size()) + ")\n"),
            std::string::npos);
}

TEST_F(FrameChecksumFileTest, FrameNumberInTheHeaderMustFollowTheOrder) {
  // The stray frame is as long as a proper frame 2, so the size test passes and the header
  // comparison is reached.
  const std::string stray = frameText(5, 3);  // recorded with its own digest, so only the header is wrong
  writeArchive({frameText(1, 3), stray, frameText(3, 3)});
  writeRestart(3);
  EXPECT_EQ(vlt::VerifyARCFile(), -1);
  const std::string expected = "Header on frame 2 differs from expected header\nGot:      " + kHeader60 +
                               "0005\nExpected: " + kHeader60 + "0002\n";
  EXPECT_NE(coreLog().find(expected), std::string::npos) << coreLog();
}

TEST_F(FrameChecksumFileTest, EachArchiveFaultHasItsMessage) {
  const std::vector<std::string> frames = {frameText(1, 2), frameText(2, 2)};
  struct Case {
    const char* name;
    void (*damage)(const std::string& base, const std::vector<std::string>& frames);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"frame changed",
       [](const std::string& base, const std::vector<std::string>& f) {
         std::string changed = f[1];
         // The header line takes bytes 0 to 64, so byte 70 is the last digit of the count field.
         // The flip turns 2 into 3 while length and header stay right, which leaves the digest to
         // catch it.
         changed[70] ^= 1;
         writeFile(base + ".arc", f[0] + changed);
       },
       "VerifyARCFile: Checksums don't match (frame 2). Failed verification\n"},
      {"record missing",
       [](const std::string& base, const std::vector<std::string>&) {
         const std::string records = readFile(base + ".chk");
         // Record 1 stays whole and record 2 lacks its last byte.
         writeFile(base + ".chk", records.substr(0, 36 + 35));
       },
       "VerifyARCFile: Error reading chk file. Failed verification\n"},
      {"archive cut",
       [](const std::string& base, const std::vector<std::string>& f) { writeFile(base + ".arc", f[0] + "x"); },
       "VerifyARCFile: Error checksumming arcfile. Failed verification\n"},
      {"no archive", [](const std::string& base, const std::vector<std::string>&) { std::remove((base + ".arc").c_str()); },
       "VerifyARCFile: Couldn't open ARC file for verification\n"},
      {"no checksum file",
       [](const std::string& base, const std::vector<std::string>&) { std::remove((base + ".chk").c_str()); },
       "VerifyARCFile: Couldn't open CHK file for verification\n"},
  };
  for (const Case& c : cases) {
    // A fresh set undoes the damage of the round before. The log keeps growing, so each case needs
    // a message of its own for the search to prove anything. The cut archive lies below the size
    // bound, so its shortage shows only while frame 2 is checksummed.
    writeArchive(frames);
    writeRestart(2);
    c.damage(base(), frames);
    EXPECT_EQ(vlt::VerifyARCFile(), -1) << c.name;
    EXPECT_NE(coreLog().find(c.message), std::string::npos) << c.name;
  }
}

TEST_F(FrameChecksumFileTest, CheckpointResumesOnlyASealedRestartWithAGoodArchive) {
  EXPECT_EQ(vlt::CheckCheckpoint(), -1);
  EXPECT_NE(coreLog().find("- Couldn't get size info for dyn file: " + base() + ".dyn\n"), std::string::npos);

  // Twenty bytes cannot hold even the 32-byte digest; this is reported as a hash mismatch.
  writeFile(base() + ".dyn", std::string(20, 'r'));
  EXPECT_EQ(vlt::CheckCheckpoint(), -1);
  EXPECT_NE(coreLog().find("Error: Hashes not equal on file " + base() + ".dyn\n"), std::string::npos);

  writeArchive({frameText(1, 3), frameText(2, 3)});
  writeRestart(2);
  EXPECT_EQ(vlt::CheckCheckpoint(), 0);
  EXPECT_NE(coreLog().find("Hashes matched on file " + base() + ".dyn\n"), std::string::npos);
  EXPECT_NE(coreLog().find("ARC file integrity verified\n"), std::string::npos);

  std::string restart = readFile(base() + ".dyn");
  restart[restart.size() - 1] ^= 1;  // among the zero bytes after the SHA-1 part
  writeFile(base() + ".dyn", restart);
  // The comparison covers all 32 stored bytes, not just the 20 of SHA-1. An earlier mismatch
  // message is still in the log, so the return value has to show this failure.
  EXPECT_EQ(vlt::CheckCheckpoint(), -1);
}

TEST_F(FrameChecksumFileTest, CheckpointFailsWithTheArchive) {
  writeArchive({frameText(1, 3)});
  // The restart file's own digest is good, so the check goes on to the archive, where two records
  // are expected and the second is absent.
  writeRestart(2);
  EXPECT_EQ(vlt::CheckCheckpoint(), -1);
  EXPECT_NE(coreLog().find("Hashes matched on file"), std::string::npos);
  EXPECT_NE(coreLog().find("VerifyARCFile: Error reading chk file. Failed verification\n"), std::string::npos);
}

TEST_F(FrameChecksumFileTest, FrameHeaderPrintsTheIdentifierWords) {
  // Room for 64 characters and the NUL. Words print in uppercase hexadecimal without leading
  // zeros, so the blanks vary: 21 characters need 43, the longest 36 need 28.
  char header[65];
  vlt::FormatFrameHeader(header);
  EXPECT_EQ(std::string(header), "1-2A-0-FFFFFFFF:" + std::string(48, ' '));

  setIdentifier({0x12345678, 0xABCDEF, 0x10, 7});
  EXPECT_EQ(vlt::Host().header.bytes[vlt::header_offset::identifier], 0x78);
  vlt::FormatFrameHeader(header);
  EXPECT_EQ(std::string(header), "12345678-ABCDEF-10-7:" + std::string(43, ' '));

  setIdentifier({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});  // the longest header
  vlt::FormatFrameHeader(header);
  EXPECT_EQ(std::string(header), "FFFFFFFF-FFFFFFFF-FFFFFFFF-FFFFFFFF:" + std::string(28, ' '));
}

// Constants are kept for the life of the process, so a fresh one is needed
// to see a checksum without them.
int checksumWithoutConstants() {
  vlt::ResetHostState();
  TempDir dir;
  vlt::Host().names.directory = dir.path() + "/";
  vlt::Host().names.suffix = "t";
  vlt::OpenCoreLog();
  writeFile(dir / "data.bin", "frame");
  vlt::FrameConstants constants;
  const bool none_loaded = !vlt::LoadedFrameConstants(constants);
  HashDigest digest{};
  std::uint64_t length = 0;
  const int result = vlt::ChecksumFile(&digest, (dir / "data.bin").c_str(), 0, &length);
  vlt::CloseCoreLog();
  // The exit test matches its pattern against stderr, but the refusal goes to the core log, so the
  // closed log is copied over.
  std::fputs(readFile(dir / "logfile_t.txt").c_str(), stderr);
  return none_loaded && result == -1 ? 0 : 1;
}

TEST(FrameChecksumConstantsTest, ChecksumRefusedWithoutConstants) {
  // The threadsafe style starts the test binary anew for the child; a plain fork would inherit
  // constants loaded by earlier tests in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(checksumWithoutConstants()), ::testing::ExitedWithCode(0),
              "- Error: No frame checksum constants loaded; cannot checksum .*data.bin");
}

}  // namespace
}  // namespace vlt_test
