/*
 * Exercises the file and directory layers and the big-endian helpers, using real files in the
 * working directory. One heap-allocated record set carries the file, the directory, the name batch
 * and the data pattern through four steps run in order, and each check has its own negative code,
 * so the returned number tells where the run stopped. The fixed names are removed before the first
 * step and again when the record set is released, on success and failure alike, so a file already
 * stored under one of the two file names is lost.
 */
#include "runtime/file_operations.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "runtime/big_endian.h"
#include "runtime/directories.h"
#include "runtime/memory_blocks.h"

namespace {

constexpr const char* kTestFile = "drelfile.tst";
constexpr const char* kTestDir = "testdir.tmp";
constexpr const char* kTestDeepDir = "testdir.tmp/level2/level3/level4/";
constexpr const char* kTinyFile = "testdir.tmp/tiny.tmp";
// Deepest first, because rmdir takes only empty directories; index 0 is also the path of the
// existence test.
constexpr std::array<const char*, 4> kTestLevels = {
    "testdir.tmp/level2/level3/level4", "testdir.tmp/level2/level3", "testdir.tmp/level2",
    "testdir.tmp"};
constexpr std::string_view kHello = "Hello World !";
constexpr std::uint64_t kBatch = 16;
constexpr std::uint64_t kPatternLength = 200;

struct Records {
  v3File file;
  v3Dir dir;
  v3DirName names[kBatch];
  unsigned char pattern[kPatternLength];
  unsigned char back[kPatternLength];
};

// Leaves nothing of the script behind, whether it passed or stopped early.
void removeLeftovers(Records& records) {
  // Closing comes first so that v3FileDelete can take its exclusive lock; flock conflicts between
  // two separate opens even inside one process.
  if (records.file.state == 1) v3FileClose(&records.file);
  if (records.dir.state == 1) v3DirClose(&records.dir);
  // Files go before directories, since tiny.tmp would keep testdir.tmp from being removed; results
  // are ignored because the names may well be absent.
  v3FileDelete(kTestFile);
  v3FileDelete(kTinyFile);
  for (const char* level : kTestLevels) v3DirDelete(level);
}

// The memory comes from v3MemAlloc with the object built in place, so a plain delete would not
// fit: the destructor runs by hand and v3MemFree takes the block.
struct RecordsRelease {
  void operator()(Records* records) const {
    removeLeftovers(*records);
    std::destroy_at(records);
    v3MemFree(records);
  }
};
using RecordsHandle = std::unique_ptr<Records, RecordsRelease>;

// asked may exceed expected when the read runs into the end of the file, but must not exceed the
// 200 bytes of back. from is the pattern offset at which the file's content should match.
bool readMatches(Records& r, std::uint64_t asked, std::uint64_t expected, std::uint64_t from) {
  std::uint64_t count = 0;
  if (v3FileRead(r.back, &count, &r.file, asked) != 0 || count != expected) return false;
  return std::memcmp(r.back, r.pattern + from, expected) == 0;
}

bool seekAndReadMatches(Records& r, std::uint64_t at, std::uint64_t asked, std::uint64_t expected) {
  return v3FileSeek(&r.file, at) == 0 && readMatches(r, asked, expected, at);
}

bool lengthIs(Records& r, std::uint64_t expected) {
  std::uint64_t length = 0;
  return v3FileLength(&length, &r.file) == 0 && length == expected;
}

bool tellIs(Records& r, std::uint64_t expected) {
  std::uint64_t position = 0;
  return v3FileTell(&position, &r.file) == 0 && position == expected;
}

bool writeAll(v3File& file, const void* data, std::uint64_t length) {
  std::uint64_t count = 0;
  return v3FileWrite(&file, &count, data, length) == 0 && count == length;
}

bool existsAsFile(Records& r, const char* path) {
  // An existence test must leave the record closed, or the next open would be refused.
  return v3FileOpen(&r.file, path, kV3FileExists, kV3LockNone) == 0 && r.file.state == 0;
}

int writeReadAndCut(Records& r) {
  if (v3FileOpen(&r.file, kTestFile, kV3FileRead | kV3FileWrite | kV3FileCreate | kV3FileTruncate,
                 kV3LockExclusive) != 0) {
    return -1;
  }
  for (std::uint64_t at = 0; at < kPatternLength; at += 10) {
    if (!writeAll(r.file, r.pattern + at, 10)) return -2;
  }
  if (!lengthIs(r, 200)) return -3;
  if (v3FileEof(&r.file) != kV3FileAtEnd) return -4;
  if (v3FileSeek(&r.file, 0) != 0) return -5;
  if (!readMatches(r, 25, 25, 0)) return -6;
  if (!readMatches(r, 12, 12, 25)) return -7;
  if (!seekAndReadMatches(r, 150, 5, 5)) return -8;
  // Only 10 of the 25 bytes lie between 190 and 200, and a short read still returns 0.
  if (!seekAndReadMatches(r, 190, 25, 10)) return -9;
  // Starting at 1 proves that an empty read at the end clears the count.
  std::uint64_t count = 1;
  if (v3FileRead(r.back, &count, &r.file, 5) != 0 || count != 0 ||
      v3FileEof(&r.file) != kV3FileAtEnd) {
    return -10;
  }
  if (!tellIs(r, 200)) return -11;
  if (v3FileTruncate(&r.file, 100) != 0) return -12;
  // Truncation moves the position to the new end as well, from 200 to 100.
  if (!lengthIs(r, 100) || !tellIs(r, 100)) return -13;
  if (!seekAndReadMatches(r, 90, 25, 10)) return -14;
  if (!writeAll(r.file, r.pattern, 26)) return -15;
  if (!lengthIs(r, 126)) return -16;
  if (v3FileEof(&r.file) != kV3FileAtEnd || v3FileSeek(&r.file, 0) != 0 ||
      v3FileEof(&r.file) != 0) {
    return -17;
  }
  if (v3FileClose(&r.file) != 0) return -18;
  return 0;
}

int rewriteAndDelete(Records& r) {
  if (v3FileOpen(&r.file, kTestFile, kV3FileWrite | kV3FileTruncate, kV3LockExclusive) != 0) {
    return -19;
  }
  if (!writeAll(r.file, kHello.data(), kHello.size())) return -20;
  if (v3FileClose(&r.file) != 0) return -21;
  if (v3FileOpen(&r.file, kTestFile, kV3FileRead, kV3LockShared) != 0) return -22;
  std::uint64_t count = 0;
  // The file held 126 bytes before it was truncated on opening; without that cut, this read would
  // return 25 bytes and not 13.
  if (v3FileRead(r.back, &count, &r.file, 25) != 0 || count != kHello.size() ||
      std::memcmp(r.back, kHello.data(), kHello.size()) != 0 ||
      v3FileEof(&r.file) != kV3FileAtEnd) {
    return -23;
  }
  if (v3FileClose(&r.file) != 0) return -24;
  if (!existsAsFile(r, kTestFile)) return -25;
  if (v3FileDelete(kTestFile) != 0) return -26;
  if (v3FileOpen(&r.file, kTestFile, kV3FileExists, kV3LockNone) != kV3FileMissing) return -27;
  return 0;
}

int listWorkingDirectory(Records& r) {
  if (v3DirOpen(&r.dir, ".", kV3DirRead) != 0) return -28;
  std::uint64_t total = 0;
  bool dot = false;
  bool dot_dot = false;
  // The batch that reports the end can still carry names, so they are examined before the loop
  // condition sees the result.
  for (int result = 0; result == 0;) {
    std::uint64_t count = 0;
    result = v3DirRead(r.names, &count, kBatch, &r.dir);
    if ((result != 0 && result != kV3DirAtEnd) || count > kBatch) return -29;
    for (std::uint64_t i = 0; i < count; ++i) {
      dot = dot || std::string_view(r.names[i]) == ".";
      dot_dot = dot_dot || std::string_view(r.names[i]) == "..";
    }
    total += count;
  }
  if (!dot || !dot_dot || r.dir.entries_read != total) return -30;
  if (v3DirClose(&r.dir) != 0) return -31;
  return 0;
}

int buildAndRemoveTree(Records& r) {
  if (v3DirOpen(&r.dir, kTestDir, kV3DirCreate) != 0) return -32;
  // The trailing '/' is dropped, and the two missing levels above level4 make the chain cut back
  // to level2, then build level3 and level4.
  if (v3DirOpen(&r.dir, kTestDeepDir, kV3DirCreate) != 0) return -33;
  if (v3DirOpen(&r.dir, kTestLevels[0], kV3DirExists) != 0 || r.dir.state != 0) return -34;
  if (v3FileOpen(&r.file, kTinyFile, kV3FileWrite | kV3FileCreate | kV3FileTruncate,
                 kV3LockExclusive) != 0) {
    return -35;
  }
  if (!writeAll(r.file, "tiny", 4) || v3FileClose(&r.file) != 0) return -36;
  if (v3DirDelete(kTestDir) != kV3DirNotEmpty) return -37;
  if (v3DirDelete(kTestLevels[1]) != kV3DirNotEmpty) return -38;
  if (v3FileDelete(kTinyFile) != 0) return -39;
  int check = -40;
  for (const char* level : kTestLevels) {
    if (v3DirDelete(level) != 0) return check;
    --check;
  }
  if (v3DirOpen(&r.dir, kTestDir, kV3DirExists) != kV3DirMissing) return -44;
  return 0;
}

int loadBigEndian(const unsigned char (&bytes)[16]) {
  std::uint16_t v16 = 0;
  v3LoadBE16(&v16, bytes);
  if (v16 != 0x0102) return -45;
  std::uint32_t v32 = 0;
  v3LoadBE32(&v32, bytes);
  if (v32 != 0x01020304u) return -46;
  std::uint64_t v64 = 0;
  v3LoadBE64(&v64, bytes);
  if (v64 != 0x0102030405060708u) return -47;
  v3U128 v128{};
  v3LoadBE128(&v128, bytes);
  if (v128.high != 0x0102030405060708u || v128.low != 0x090A0B0C0D0E0F10u) return -48;
  return 0;
}

// Each store must write exactly its own width of the bytes 1 to 16.
int storeBigEndian(const unsigned char (&bytes)[16]) {
  const auto storedExactly = [&bytes](const unsigned char (&out)[16], std::size_t width) {
    for (std::size_t i = 0; i < 16; ++i) {
      if (out[i] != (i < width ? bytes[i] : 0)) return false;
    }
    return true;
  };
  // out is not cleared between stores: each wider one covers the bytes of the one before, and
  // those beyond its width must still be zero.
  unsigned char out[16] = {};
  const std::uint16_t v16 = 0x0102;
  v3SaveBE16(out, &v16);
  if (!storedExactly(out, 2)) return -49;
  const std::uint32_t v32 = 0x01020304u;
  v3SaveBE32(out, &v32);
  if (!storedExactly(out, 4)) return -50;
  const std::uint64_t v64 = 0x0102030405060708u;
  v3SaveBE64(out, &v64);
  if (!storedExactly(out, 8)) return -51;
  const v3U128 v128{0x0102030405060708u, 0x090A0B0C0D0E0F10u};
  v3SaveBE128(out, &v128);
  if (!storedExactly(out, 16)) return -52;
  return 0;
}

int bigEndianRoundTrips() {
  unsigned char bytes[16];
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  if (const int result = loadBigEndian(bytes); result != 0) return result;
  return storeBigEndian(bytes);
}

RecordsHandle allocateRecords() {
  void* memory = v3MemAlloc(sizeof(Records), kV3MemOrdinary);
  if (memory == nullptr) return nullptr;
  // construct_at without arguments zeroes the records, so both states start at 0, which
  // removeLeftovers and the open calls rely on.
  RecordsHandle records(std::construct_at(static_cast<Records*>(memory)));
  for (std::uint64_t i = 0; i < kPatternLength; ++i) {
    // The odd step of 7 gives 200 different values modulo 256, so data from a wrong offset cannot
    // match by chance: bytes 0 and 37 are 3 and 6.
    records->pattern[i] = static_cast<unsigned char>(i * 7 + 3);
  }
  return records;
}

}  // namespace

int v3FileTest() {
  RecordsHandle records = allocateRecords();
  if (!records) return 1;
  removeLeftovers(*records);
  for (const auto step : {writeReadAndCut, rewriteAndDelete, listWorkingDirectory,
                          buildAndRemoveTree}) {
    if (const int result = step(*records); result != 0) return result;
  }
  return bigEndianRoundTrips();
}
