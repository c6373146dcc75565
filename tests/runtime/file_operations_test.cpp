/*
 * Drives the file layer through its record: open with flags and a lock, transfer, seek, truncate,
 * query and close. The record carries state, position and length between calls, and the tests
 * compare those fields with the results and with the bytes on disk. Opening needs a closed record,
 * the other record calls need an open one, and close makes it usable again. Sealed memory files
 * reveal the zero fill that precedes a cut, which an ordinary file would lose along with its tail.
 */
#include "runtime/file_operations.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/path_convert.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace {

using vlt_test::exists;
using vlt_test::readFile;
using vlt_test::TempDir;
using vlt_test::writeFile;

// The first size refused by seeks and transfers; k2G - 1, or 2147483647, is still a valid
// position.
constexpr std::uint64_t k2G = std::uint64_t{1} << 31;

class FileLayer : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  // Only an open record may be closed; tests that close it themselves leave state 0 and are
  // skipped here.
  void TearDown() override {
    if (file_.state == 1) v3FileClose(&file_);
  }
  std::string at(const std::string& name) const { return dir_ / name; }
  int open(const std::string& path, std::uint32_t flags, std::uint32_t lock = kV3LockNone) {
    return v3FileOpen(&file_, path.c_str(), flags, lock);
  }

  TempDir dir_;
  v3File file_{};
};

TEST(PathConvert, RemovesEveryBarAndLimitsTheLength) {
  const struct {
    std::string path;
    std::string native;
  } cases[] = {{"a|b", "ab"}, {"|a||b|", "ab"}, {"dir/x.txt", "dir/x.txt"}, {"||", ""}, {"", ""}};
  for (const auto& c : cases) {
    // Filled beforehand so that an empty result has to be written: "||" must give an empty string,
    // not leave the old text.
    char native[kV3PathSize] = "junk";
    ASSERT_EQ(v3PathConvert(c.path.c_str(), native), 0) << c.path;
    EXPECT_EQ(std::string(native), c.native) << c.path;
  }
  char native[kV3PathSize];
  EXPECT_EQ(v3PathConvert(std::string(255, 'x').c_str(), native), 0);
  EXPECT_EQ(std::string(native), std::string(255, 'x'));
  // 255 characters is the longest source accepted. The 300 bars below are refused although nothing
  // would remain of them.
  EXPECT_EQ(v3PathConvert(std::string(256, 'x').c_str(), native), -1);
  EXPECT_EQ(v3PathConvert(std::string(300, '|').c_str(), native), -1);  // counted before removal
  EXPECT_EQ(v3PathConvert(nullptr, native), -1);
}

TEST_F(FileLayer, RefusesBadFlagsAndLocksBeforeLookingAtThePath) {
  // Truncation needs write access and cannot be joined with append. Write access rules out the
  // shared and the recorded lock, lock value 4 is out of range, and the bits 0x80 and 0x100 are
  // not accepted.
  const struct {
    std::uint32_t flags;
    std::uint32_t lock;
  } refused[] = {
      {kV3FileTruncate, kV3LockNone},
      {kV3FileRead | kV3FileTruncate, kV3LockNone},
      {kV3FileAppend | kV3FileTruncate, kV3LockNone},
      {kV3FileWrite, kV3LockShared},
      {kV3FileWrite, kV3LockRecorded},
      {kV3FileRead | kV3FileWrite, kV3LockShared},
      {kV3FileRead, 4},
      {0x80, kV3LockNone},
      {kV3FileRead | 0x100, kV3LockNone},
  };
  for (const auto& c : refused) {
    v3File record{};
    // The path is null on purpose: a path check made first would return kV3FileBadPath instead.
    EXPECT_EQ(v3FileOpen(&record, nullptr, c.flags, c.lock), kV3FileBadFlags)
        << std::hex << c.flags << " lock " << c.lock;
    EXPECT_EQ(record.state, 0u);
  }
}

TEST_F(FileLayer, AcceptsTheLockCombinationsThatDoNotWrite) {
  writeFile(at("f"), "0123456789");
  // Append counts as access of its own, so it opens without read or write.
  const struct {
    std::uint32_t flags;
    std::uint32_t lock;
  } accepted[] = {
      {kV3FileRead, kV3LockShared},
      {kV3FileRead, kV3LockRecorded},
      {kV3FileAppend, kV3LockShared},  // append without write may share
      {kV3FileRead | kV3FileAppend, kV3LockRecorded},
      {kV3FileWrite, kV3LockExclusive},
  };
  for (const auto& c : accepted) {
    v3File record{};
    ASSERT_EQ(v3FileOpen(&record, at("f").c_str(), c.flags, c.lock), 0) << std::hex << c.flags;
    EXPECT_EQ(record.state, 1u);
    EXPECT_EQ(record.flags, c.flags);
    EXPECT_EQ(record.lock, c.lock);
    EXPECT_EQ(record.length, 10u);
    EXPECT_EQ(v3FileClose(&record), 0);
    // Close clears the lock field as well as the state, so a reused record does not claim an old
    // lock.
    EXPECT_EQ(record.lock, 0u);
    EXPECT_EQ(record.state, 0u);
  }
}

TEST_F(FileLayer, RefusesAnOpenWithoutAccessAndCreatesNothing) {
  // Create alone grants no access, and the refusal must come before the file is made.
  EXPECT_EQ(open(at("new"), kV3FileCreate), kV3FileBadFlags);
  EXPECT_EQ(open(at("new"), 0), kV3FileBadFlags);
  EXPECT_FALSE(exists(at("new")));
}

TEST_F(FileLayer, RefusesNullRecordAndBadPaths) {
  EXPECT_EQ(v3FileOpen(nullptr, at("f").c_str(), kV3FileRead, kV3LockNone), kV3FileMissing);
  EXPECT_EQ(open(std::string(256, 'a'), kV3FileRead), kV3FileBadPath);
  EXPECT_EQ(v3FileOpen(&file_, nullptr, kV3FileRead, kV3LockNone), kV3FileBadPath);
  EXPECT_EQ(file_.state, 0u);
}

TEST_F(FileLayer, BarsAreRemovedFromThePathButKeptInTheRecord) {
  // The record keeps the path as the caller wrote it, while the file on disk is named without the
  // bar.
  const std::string written = at("a|b");
  ASSERT_EQ(open(written, kV3FileWrite | kV3FileCreate), 0);
  EXPECT_EQ(std::string(file_.path), written);
  EXPECT_TRUE(exists(at("ab")));
  EXPECT_FALSE(exists(written));
}

TEST_F(FileLayer, CreatesWithMode0750UnderTheUmask) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(open(at("made"), kV3FileWrite | kV3FileCreate), 0);
  struct stat status {};
  ASSERT_EQ(::stat(at("made").c_str(), &status), 0);
  // The execute bits are part of the mode even for plain files; a umask of 077 leaves 0700.
  EXPECT_EQ(status.st_mode & 0777, 0750 & ~mask);
}

TEST_F(FileLayer, MissingFileAndMissingDirectoryGiveMinus2) {
  EXPECT_EQ(open(at("none"), kV3FileRead), kV3FileMissing);
  // The create flag makes the file only, never the directory that should hold it.
  EXPECT_EQ(open(at("none/x"), kV3FileWrite | kV3FileCreate), kV3FileMissing);
  EXPECT_EQ(file_.state, 0u);
}

TEST_F(FileLayer, OpeningAnOpenRecordIsRefusedAndLeavesItOpen) {
  writeFile(at("f"), "abc");
  writeFile(at("g"), "xyz");
  ASSERT_EQ(open(at("f"), kV3FileRead), 0);
  EXPECT_EQ(open(at("g"), kV3FileRead), kV3FileOpenState);
  EXPECT_EQ(file_.state, 1u);
  EXPECT_EQ(std::string(file_.path), at("f"));
  char buffer[8] = {};
  std::uint64_t count = 0;
  // Reading "abc" and not "xyz" proves that the refused open left the record attached to the first
  // file.
  ASSERT_EQ(v3FileRead(buffer, &count, &file_, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, count), "abc");
}

TEST_F(FileLayer, ExistenceTestNeverOpensTheRecord) {
  writeFile(at("there"), "x");
  EXPECT_EQ(open(at("there"), kV3FileExists), 0);
  EXPECT_EQ(file_.state, 0u);
  EXPECT_EQ(std::string(file_.path), at("there"));
  // A directory passes this existence test, unlike a file in the directory layer's test.
  EXPECT_EQ(open(dir_.path(), kV3FileExists), 0);
  // The existence flag takes precedence over create and write, so nothing is made.
  EXPECT_EQ(open(at("missing"), kV3FileExists | kV3FileCreate | kV3FileWrite), kV3FileMissing);
  EXPECT_EQ(file_.state, 0u);
  EXPECT_FALSE(exists(at("missing")));
}

// Two records in one process must exclude each other. Classic fcntl record locks belong to the
// process and would not conflict here.
TEST_F(FileLayer, LocksConflictBetweenRecordsOfOneProcess) {
  writeFile(at("f"), "data");
  // The error code names the lock that was wanted, not the one held: a shared request against an
  // exclusive holder gives kV3FileSharedLockHeld.
  const struct {
    std::uint32_t held;
    std::uint32_t wanted;
    int expected;
  } cases[] = {
      {kV3LockShared, kV3LockShared, 0},
      {kV3LockShared, kV3LockExclusive, kV3FileExclusiveLockHeld},
      {kV3LockExclusive, kV3LockShared, kV3FileSharedLockHeld},
      {kV3LockExclusive, kV3LockExclusive, kV3FileExclusiveLockHeld},
      {kV3LockRecorded, kV3LockExclusive, 0},  // recorded only, nothing taken
      {kV3LockNone, kV3LockExclusive, 0},
  };
  for (const auto& c : cases) {
    v3File holder{};
    v3File contender{};
    ASSERT_EQ(v3FileOpen(&holder, at("f").c_str(), kV3FileRead, c.held), 0);
    EXPECT_EQ(v3FileOpen(&contender, at("f").c_str(), kV3FileRead, c.wanted), c.expected)
        << c.held << " then " << c.wanted;
    EXPECT_EQ(contender.state, c.expected == 0 ? 1u : 0u);
    if (contender.state == 1) v3FileClose(&contender);
    ASSERT_EQ(v3FileClose(&holder), 0);
    // The same request has to succeed once the holder is closed, which shows that close gives the
    // lock up. A contender refused above is still in state 0 and can be opened again.
    ASSERT_EQ(v3FileOpen(&contender, at("f").c_str(), kV3FileRead, c.wanted), 0)
        << "released at close";
    v3FileClose(&contender);
  }
}

TEST_F(FileLayer, PermissionRefusalIsMinus1) {
  ASSERT_TRUE(vlt_test::handOver(dir_.path()));
  const auto refused = [this] {
    writeFile(at("closed"), "secret");
    // With mode 0 even the owner can neither read nor write, but root could, hence the run without
    // privileges.
    EXPECT_EQ(::chmod(at("closed").c_str(), 0), 0);
    EXPECT_EQ(open(at("closed"), kV3FileRead), kV3FileFailed);
    EXPECT_EQ(open(at("closed"), kV3FileWrite), kV3FileFailed);
    return 0;
  };
  const int result = vlt_test::runUnprivileged(refused);
  if (result == vlt_test::kPrivilegesKept) GTEST_SKIP() << "root cannot be given up here";
  EXPECT_EQ(result, 0);
}

TEST_F(FileLayer, WritesAndReadsMoveThePositionAndLength) {
  ASSERT_EQ(open(at("f"), kV3FileRead | kV3FileWrite | kV3FileCreate), 0);
  EXPECT_EQ(file_.position, 0u);
  EXPECT_EQ(file_.length, 0u);
  std::uint64_t count = 0;
  ASSERT_EQ(v3FileWrite(&file_, &count, "hello world", 11), 0);
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(file_.position, 11u);
  EXPECT_EQ(file_.length, 11u);
  // From position 6 only 5 of the 11 bytes remain, so the 32-byte read returns "world" and stops
  // at position 11.
  ASSERT_EQ(v3FileSeek(&file_, 6), 0);
  EXPECT_EQ(file_.position, 6u);
  char buffer[32] = {};
  ASSERT_EQ(v3FileRead(buffer, &count, &file_, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, count), "world");  // a short count is no failure
  EXPECT_EQ(file_.position, 11u);
  std::uint64_t position = 0;
  ASSERT_EQ(v3FileTell(&position, &file_), 0);
  EXPECT_EQ(position, 11u);
  ASSERT_EQ(v3FileSeek(&file_, 2), 0);
  // Writing 2 bytes at position 2 ends at 4, below the length of 11, so the length stays.
  ASSERT_EQ(v3FileWrite(&file_, &count, "LL", 2), 0);
  EXPECT_EQ(file_.length, 11u);  // an overwrite inside the file does not grow it
  EXPECT_EQ(v3FileClose(&file_), 0);
  EXPECT_EQ(readFile(at("f")), "heLLo world");
}

TEST_F(FileLayer, TransfersRefuseBadArgumentsAndZeroTheCount) {
  writeFile(at("f"), "abc");
  char buffer[4];
  std::uint64_t count = 99;
  // The record is closed here, yet the null count is what gets reported: null arguments are
  // checked before the state.
  EXPECT_EQ(v3FileRead(buffer, nullptr, &file_, 1), kV3FileNullArgument);
  EXPECT_EQ(v3FileWrite(&file_, nullptr, "x", 1), kV3FileNullArgument);
  EXPECT_EQ(v3FileRead(buffer, &count, nullptr, 1), kV3FileNullArgument);
  EXPECT_EQ(count, 0u);
  count = 99;
  EXPECT_EQ(v3FileWrite(nullptr, &count, "x", 1), kV3FileNullArgument);
  EXPECT_EQ(count, 0u);
  count = 99;
  EXPECT_EQ(v3FileRead(buffer, &count, &file_, 1), kV3FileOpenState);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(v3FileWrite(&file_, &count, "x", 1), kV3FileOpenState);

  ASSERT_EQ(open(at("f"), kV3FileRead | kV3FileWrite), 0);
  count = 99;
  // The size must be refused before any transfer, as the buffer has only 4 bytes.
  EXPECT_EQ(v3FileRead(buffer, &count, &file_, k2G), kV3FileTooLarge);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(v3FileWrite(&file_, &count, buffer, k2G), kV3FileTooLarge);
  EXPECT_EQ(readFile(at("f")), "abc");
}

TEST_F(FileLayer, WriteToAReadOnlyRecordFailsWithMinus2) {
  writeFile(at("f"), "abc");
  ASSERT_EQ(open(at("f"), kV3FileRead), 0);
  std::uint64_t count = 99;
  // The file exists; this code also stands for a write that the access mode does not allow.
  EXPECT_EQ(v3FileWrite(&file_, &count, "x", 1), kV3FileMissing);
  EXPECT_EQ(count, 0u);
}

TEST_F(FileLayer, ReadingAtTheEndGivesCountZeroAndEofMinus7) {
  writeFile(at("f"), "12345");
  ASSERT_EQ(open(at("f"), kV3FileRead), 0);
  EXPECT_EQ(v3FileEof(&file_), 0);
  char buffer[8];
  std::uint64_t count = 0;
  ASSERT_EQ(v3FileRead(buffer, &count, &file_, 5), 0);
  EXPECT_EQ(count, 5u);
  // The end is reported as soon as the position reaches the length of 5, without needing a further
  // read that finds nothing.
  EXPECT_EQ(v3FileEof(&file_), kV3FileAtEnd);
  count = 99;
  // Reading at the end is a success with count 0, so a loop that watches only the result would not
  // stop.
  EXPECT_EQ(v3FileRead(buffer, &count, &file_, 5), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(v3FileEof(&file_), kV3FileAtEnd);
  ASSERT_EQ(v3FileSeek(&file_, 0), 0);
  EXPECT_EQ(v3FileEof(&file_), 0);
  ASSERT_EQ(v3FileSeek(&file_, 9), 0);  // past the end is not the end
  EXPECT_EQ(v3FileEof(&file_), 0);
}

TEST_F(FileLayer, EmptyFileIsAtItsEndAtOnce) {
  ASSERT_EQ(open(at("empty"), kV3FileRead | kV3FileWrite | kV3FileCreate), 0);
  EXPECT_EQ(v3FileEof(&file_), kV3FileAtEnd);
}

TEST_F(FileLayer, SeekLimitsAndAppendMode) {
  ASSERT_EQ(open(at("f"), kV3FileRead | kV3FileWrite | kV3FileCreate), 0);
  EXPECT_EQ(v3FileSeek(&file_, k2G), kV3FileTooLarge);
  ASSERT_EQ(v3FileSeek(&file_, k2G - 1), 0);
  EXPECT_EQ(file_.position, k2G - 1);
  ASSERT_EQ(v3FileClose(&file_), 0);

  writeFile(at("log"), "abc");
  ASSERT_EQ(open(at("log"), kV3FileWrite | kV3FileAppend), 0);
  // Append mode sends writes to the end whatever the position, so seeking is refused.
  EXPECT_EQ(v3FileSeek(&file_, 0), kV3FileFailed);
  std::uint64_t count = 0;
  // The 2 bytes land after the existing 3 without a seek, which brings position and length to 5.
  ASSERT_EQ(v3FileWrite(&file_, &count, "de", 2), 0);
  EXPECT_EQ(file_.position, 5u);
  EXPECT_EQ(file_.length, 5u);
  EXPECT_EQ(readFile(at("log")), "abcde");
}

TEST_F(FileLayer, QueriesOnAClosedOrNullRecord) {
  std::uint64_t value = 7;
  EXPECT_EQ(v3FileSeek(nullptr, 0), kV3FileMissing);
  EXPECT_EQ(v3FileSeek(&file_, 0), kV3FileOpenState);
  EXPECT_EQ(v3FileTell(nullptr, &file_), kV3FileMissing);
  // The output is cleared even though the record is null, so the old 7 does not survive.
  EXPECT_EQ(v3FileTell(&value, nullptr), kV3FileMissing);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(v3FileTell(&value, &file_), kV3FileOpenState);
  EXPECT_EQ(v3FileEof(nullptr), kV3FileMissing);
  EXPECT_EQ(v3FileEof(&file_), kV3FileOpenState);
  EXPECT_EQ(v3FileLength(&value, nullptr), kV3FileMissing);
  EXPECT_EQ(v3FileLength(&value, &file_), kV3FileOpenState);
  EXPECT_EQ(v3FileTruncate(nullptr, 0), kV3FileMissing);
  EXPECT_EQ(v3FileTruncate(&file_, 0), kV3FileOpenState);
  EXPECT_EQ(v3FileClose(nullptr), kV3FileMissing);
  EXPECT_EQ(v3FileClose(&file_), kV3FileOpenState);
}

TEST_F(FileLayer, ClosedRecordCanBeReusedWithoutZeroing) {
  writeFile(at("f"), "one");
  writeFile(at("g"), "two!");
  // Opened with a lock first, so that the reuse also starts from a record that had held one.
  ASSERT_EQ(open(at("f"), kV3FileRead, kV3LockExclusive), 0);
  ASSERT_EQ(v3FileClose(&file_), 0);
  ASSERT_EQ(open(at("g"), kV3FileRead), 0);
  std::uint64_t length = 0;
  ASSERT_EQ(v3FileLength(&length, &file_), 0);
  EXPECT_EQ(length, 4u);
}

// A sealed memory file refuses to shrink but takes writes, so it keeps what
// the zero fill wrote before the cut was attempted.
class SealedFile {
 public:
  // Sealing has to be allowed at creation or adding the seal would fail. The object is ok only if
  // the content was written in full, the seal was set and the path under /proc is reachable; tests
  // skip otherwise.
  explicit SealedFile(std::size_t length) : fd_(::memfd_create("sealed", MFD_ALLOW_SEALING)) {
    if (fd_ < 0) return;
    const std::string content(length, '\xAB');
    ok_ = ::write(fd_, content.data(), content.size()) == static_cast<ssize_t>(length) &&
          ::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK) == 0 && exists(path());
  }
  ~SealedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptor, and a copy would close it a second time.
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;

  bool ok() const { return ok_; }
  // Opening this path reaches the same memory file through a new descriptor with its own position
  // and access mode, so the file layer can treat it like a named file.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string content() const {
    // Seeking to the end yields the current size, so bytes wrongly appended would show up too. The
    // read below starts at offset 0 regardless of that seek, and a short read gives an empty
    // string.
    std::string all(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    if (::pread(fd_, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size())) return {};
    return all;
  }

 private:
  int fd_;
  bool ok_ = false;
};

TEST_F(FileLayer, TruncateOnOpenCutsAnExistingFileToZero) {
  writeFile(at("big"), std::string(10000, 'q'));
  ASSERT_EQ(open(at("big"), kV3FileWrite | kV3FileCreate | kV3FileTruncate), 0);
  EXPECT_EQ(file_.length, 0u);
  EXPECT_EQ(file_.position, 0u);
  EXPECT_EQ(readFile(at("big")), "");
}

TEST_F(FileLayer, TruncateOnOpenOverwritesWithZerosBeforeTheCut) {
  const SealedFile sealed(10000);
  if (!sealed.ok()) GTEST_SKIP() << "no sealable memory file under /proc/self/fd";
  // The open fails because the seal refuses the cut, but the zero fill has already happened. The
  // old content is gone even though the record never opened.
  EXPECT_EQ(open(sealed.path(), kV3FileWrite | kV3FileCreate | kV3FileTruncate), kV3FileFailed);
  EXPECT_EQ(file_.state, 0u);
  EXPECT_EQ(sealed.content(), std::string(10000, '\0'));
}

TEST_F(FileLayer, TruncateZeroesOnlyFromTheNewLength) {
  const SealedFile sealed(10000);
  if (!sealed.ok()) GTEST_SKIP() << "no sealable memory file under /proc/self/fd";
  ASSERT_EQ(open(sealed.path(), kV3FileRead | kV3FileWrite), 0);
  EXPECT_EQ(v3FileTruncate(&file_, 4000), kV3FileFailed);  // the seal refuses the cut
  // The fill starts at the new length: 4000 bytes keep their value and the other 10000 - 4000 =
  // 6000 become zero.
  EXPECT_EQ(sealed.content(), std::string(4000, '\xAB') + std::string(6000, '\0'));
}

TEST_F(FileLayer, TruncateInAppendModeOverwritesNothing) {
  const SealedFile sealed(10000);
  if (!sealed.ok()) GTEST_SKIP() << "no sealable memory file under /proc/self/fd";
  ASSERT_EQ(open(sealed.path(), kV3FileWrite | kV3FileAppend), 0);
  // Writes in append mode would go to the end and make the file longer instead of overwriting it,
  // so the zero fill has to be left out.
  EXPECT_EQ(v3FileTruncate(&file_, 4000), kV3FileFailed);
  EXPECT_EQ(sealed.content(), std::string(10000, '\xAB'));  // no zeros appended either
}

TEST_F(FileLayer, TruncateCutsAndMovesThePosition) {
  std::string content(10000, '\0');
  // A repeating alphabet makes it visible if the wrong part of the file were kept.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  writeFile(at("f"), content);
  ASSERT_EQ(open(at("f"), kV3FileRead | kV3FileWrite), 0);
  ASSERT_EQ(v3FileTruncate(&file_, 100), 0);
  EXPECT_EQ(file_.length, 100u);
  // The position moves to the new length, here forward from 0, and not merely back when it lies
  // beyond the cut.
  EXPECT_EQ(file_.position, 100u);
  std::uint64_t position = 0;
  ASSERT_EQ(v3FileTell(&position, &file_), 0);
  EXPECT_EQ(position, 100u);
  EXPECT_EQ(readFile(at("f")), content.substr(0, 100));
}

TEST_F(FileLayer, TruncateBeyondTheEndExtendsWithoutOverwriting) {
  writeFile(at("f"), std::string(100, 'k'));
  ASSERT_EQ(open(at("f"), kV3FileRead | kV3FileWrite), 0);
  // The 200 added bytes read as zeros and the first 100 stay unchanged. Position and length both
  // become 300, so the record is at its end.
  ASSERT_EQ(v3FileTruncate(&file_, 300), 0);
  EXPECT_EQ(file_.length, 300u);
  EXPECT_EQ(file_.position, 300u);
  EXPECT_EQ(v3FileEof(&file_), kV3FileAtEnd);
  EXPECT_EQ(readFile(at("f")), std::string(100, 'k') + std::string(200, '\0'));
}

TEST_F(FileLayer, TruncateInAppendModeLeavesThePosition) {
  writeFile(at("f"), std::string(50, 'z'));
  ASSERT_EQ(open(at("f"), kV3FileWrite | kV3FileAppend), 0);
  std::uint64_t count = 0;
  ASSERT_EQ(v3FileWrite(&file_, &count, "!", 1), 0);
  // The write at the end of 50 bytes left the position at 51. The cut to 10 changes only the
  // length, so the position now lies beyond the end.
  ASSERT_EQ(v3FileTruncate(&file_, 10), 0);
  EXPECT_EQ(file_.length, 10u);
  EXPECT_EQ(file_.position, 51u);
  EXPECT_EQ(readFile(at("f")), std::string(10, 'z'));
}

TEST_F(FileLayer, FifoIsNeverZeroFilled) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // Opened without blocking, since no writer exists yet; it also keeps the later opens from
  // waiting.
  const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A reader is present, so these opens for writing do not wait.
  EXPECT_EQ(open(at("fifo"), kV3FileWrite | kV3FileTruncate), kV3FileReadOnlySystem);
  ASSERT_EQ(open(at("fifo"), kV3FileWrite), 0);
  // A FIFO has no length to cut, so truncation fails both at open and on an open record, and
  // neither attempt may put zeros into the pipe.
  EXPECT_EQ(v3FileTruncate(&file_, 0), kV3FileReadOnlySystem);
  char byte = 0;
  EXPECT_LT(::read(reader, &byte, 1), 1);
  ::close(reader);
}

TEST(FileSelfTest, PassesInAFreshWorkingDirectory) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  {
    // Lives only in the inner block, so it is destroyed before the emptiness check and before the
    // temporary directory itself goes away.
    const vlt_test::WorkingDirectory inside(dir.path());
    EXPECT_EQ(v3FileTest(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the script leaves nothing behind";
}

}  // namespace
