/*
 * Hashes byte ranges between two loaded constants and uses the digests to check that the
 * checkpoint and the frame archive agree. CheckCheckpoint proves the restart file by the digest at
 * its end, trims the archive and its checksum records to the frame count held there, then hands
 * over to VerifyARCFile. That walks records and archive side by side, summing the recorded lengths
 * to find each frame. Paths and the unit's identifier come from the shared host state, which must
 * be filled first.
 */
#include "host/frame_checksums.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/host_callbacks.h"
#include "host/core_log.h"
#include "host/frame_checksum_record.h"
#include "host/host_state.h"
#include "host/local_files.h"
#include "host/scoped_files.h"
#include "host/signing_key.h"
#include "host/work_unit_header.h"
#include "runtime/bounded_strings.h"
#include "runtime/memory_blocks.h"

namespace vlt {

namespace {

constexpr std::uint64_t kChecksumPiece = 65536;
// The frame header ends in its number: of 64 characters, those at offsets 60 to 63.
constexpr std::size_t kFrameNumberOffset = kFrameHeaderLength - 4;
constexpr std::size_t kFrameNumberWidth = 4;
constexpr std::uint64_t kDigestSize = sizeof(HashDigest);

// A hash context from v3MemAlloc; a hash still running when it goes is ended
// so that its state is freed too.
struct HashContextRelease {
  void operator()(v3HashContext* context) const {
    if (context->status == kV3HashBegun || context->status == kV3HashFed) {
      HashDigest unused{};
      v3HashEnd(&unused, context);
    }
    v3MemFree(context);
  }
};
using HashContextHolder = std::unique_ptr<v3HashContext, HashContextRelease>;

// Feeds the range in pieces; false after a logged failure.
bool hashRange(v3HashContext* context, v3File* file, std::uint64_t length) {
  // With full reads, a range of 150000 bytes goes through as 65536, 65536 and 18928. Bounding each
  // read by what remains keeps bytes of the following frame out of the hash.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(length, kChecksumPiece)));
  std::uint64_t remaining = length;
  while (remaining > 0) {
    std::uint64_t got = 0;
    const int read = v3FileRead(piece.data(), &got, file, std::min(remaining, kChecksumPiece));
    // An empty read is a failure here because the range promised more bytes; without this test the
    // loop would not end on a truncated file.
    if (read != 0 || got == 0) {
      CoreLog("Premature end of file when checksumming (bytestodo = %u)\n", static_cast<unsigned>(remaining));
      return false;
    }
    if (v3HashUpdate(context, piece.data(), got) != 0) {
      CoreLog("Hash failed\n");
      return false;
    }
    remaining -= got;
  }
  return true;
}

// Only the constants and the bytes of the range enter the hash, neither path nor offset. A frame
// hashed as a file of its own therefore gives the same digest once it lies inside the archive,
// which lets verifyFrame check the record made by AddToArc.
int checksumWith(const FrameConstants& constants, HashDigest* digest, const char* path, std::uint64_t offset,
                 std::uint64_t* length) {
  // Zero asks for the whole file and hands its length back to the caller. The offset is not
  // subtracted, so such a call must start at offset 0.
  if (*length == 0) {
    v3FileInfoRecord info{};
    if (v3FileInfo(&info, path) != 0) {
      CoreLog("- Couldn't get info for file %.256s\n", path);
      return -1;
    }
    *length = info.length;
  }
  ScopedFile file;
  if (file.open(path, kV3FileRead) != 0 || (offset != 0 && v3FileSeek(file.get(), offset) != 0)) {
    CoreLog("- Couldn't open file %.256s for checksum\n", path);
    return -1;
  }
  HashContextHolder context(static_cast<v3HashContext*>(v3MemAlloc(sizeof(v3HashContext), kV3MemOrdinary)));
  if (!context) {
    CoreLog("- Checksum Memory allocation error\n");
    return -1;
  }
  if (v3HashBegin(context.get(), v3SHA1Init, v3SHA1Update, v3SHA1End) != 0) {
    CoreLog("- Hashbegin failed on file %.256s\n", path);
    return -1;
  }
  if (v3HashUpdate(context.get(), constants.opening.data(), constants.opening.size()) != 0) {
    CoreLog("Hash failed\n");
    return -1;
  }
  if (!hashRange(context.get(), file.get(), *length)) return -1;
  if (v3HashUpdate(context.get(), constants.closing.data(), constants.closing.size()) != 0) {
    CoreLog("Hash failed\n");
    return -1;
  }
  return v3HashEnd(digest, context.get());
}

// Blanks, then digits; no digit gives 0.
int decimalValue(std::string_view text) {
  // Both "  12" and "0012" give 12, and "12 4" stops at the inner blank and gives 12 too. The
  // four-character field its caller passes keeps the value at 9999 or less.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// The digest stored in the last 32 bytes; false when it cannot be read whole.
bool readStoredDigest(const char* path, std::uint64_t at, HashDigest& digest, bool& opened) {
  ScopedFile file;
  // Reported apart from the result so that CheckCheckpoint logs unequal hashes only when the file
  // could be opened.
  opened = file.open(path, kV3FileRead) == 0;
  if (!opened || v3FileSeek(file.get(), at) != 0) return false;
  std::uint64_t got = 0;
  return v3FileRead(digest.bytes, &got, file.get(), kDigestSize) == 0 && got == kDigestSize;
}

// State carried from frame to frame; the files, path and header text are borrowed from
// VerifyARCFile and must outlive it.
struct ArchiveCheck {
  v3File* archive;
  v3File* checksums;
  const char* archive_path;
  char (&expected)[kFrameHeaderLength + 1];
  std::uint64_t offset = 0;
};

bool readFrameRecord(v3File* checksums, FrameChecksumRecord& record) {
  std::uint64_t got = 0;
  return v3FileRead(record.data(), &got, checksums, record.size()) == 0 && got == record.size();
}

// The frame's first 64 bytes, NUL-terminated; a short frame leaves NULs.
void readFrameStart(v3File* archive, std::uint64_t start, char (&line)[kFrameHeaderLength + 1]) {
  std::memset(line, 0, sizeof line);
  std::uint64_t got = 0;
  if (v3FileSeek(archive, start) == 0) v3FileRead(line, &got, archive, kFrameHeaderLength);
}

// Must be called for frames 1, 2, 3 and so on without gaps, because each call reads the next
// record and moves the offset on. With recorded lengths 500 and 520, hashing starts at 0 and 500,
// and the offset ends at 1020. The digest shows that the bytes are unchanged, the header that the
// frame belongs to this unit and position.
bool verifyFrame(ArchiveCheck& check, unsigned frame) {
  FrameChecksumRecord record{};
  if (!readFrameRecord(check.checksums, record)) {
    CoreLog("VerifyARCFile: Error reading chk file. Failed verification\n");
    return false;
  }
  const std::uint64_t start = check.offset;
  std::uint64_t length = FrameChecksumLength(record);
  HashDigest digest{};
  if (ChecksumFile(&digest, check.archive_path, start, &length) != 0) {
    CoreLog("VerifyARCFile: Error checksumming arcfile. Failed verification\n");
    return false;
  }
  check.offset += length;
  const HashDigest recorded = FrameChecksumDigest(record);
  if (!v3HashEqual(&digest, &recorded)) {
    CoreLog("VerifyARCFile: Checksums don't match (frame %u). Failed verification\n", frame);
    return false;
  }
  char number[16];  // frames come from four characters, so four digits
  std::snprintf(number, sizeof number, "%04u", frame);
  // Frame 7 puts "0007" at offsets 60 to 63; copying just four characters leaves the NUL at 64
  // alone.
  std::memcpy(check.expected + kFrameNumberOffset, number, kFrameNumberWidth);
  char got[kFrameHeaderLength + 1];
  readFrameStart(check.archive, start, got);
  if (v3StrCompare(got, check.expected, kFrameHeaderLength) != 0) {
    CoreLog("Header on frame %u differs from expected header\nGot:      %.256s\nExpected: %.256s\n", frame, got,
            check.expected);
    return false;
  }
  return true;
}

// Bytes after the last verified frame are covered by no record, so the length must match exactly;
// with no frames the archive must be empty.
bool verifyArchiveSize(const char* archive_path, std::uint64_t expected) {
  v3FileInfoRecord info{};
  if (v3FileInfo(&info, archive_path) != 0) {
    CoreLog("- VerifyARCFile: Couldn't get length info for ARC file\n");
    return false;
  }
  if (info.length != expected) {
    CoreLog("- VerifyARCFile: ARC file size exceeds expected bound (%u vs %u)\n", static_cast<unsigned>(info.length),
            static_cast<unsigned>(expected));
    return false;
  }
  CoreLog("ARC file integrity verified\n");
  return true;
}

// The checksum records of the first frames and the archive bytes they
// cover; false when the checksum file holds fewer records.
bool coveredLength(const std::string& checksum_path, int frames, std::uint64_t& covered) {
  ScopedFile checksums;
  if (checksums.open(checksum_path.c_str(), kV3FileRead) != 0) return false;
  covered = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    FrameChecksumRecord record{};
    if (!readFrameRecord(checksums.get(), record)) return false;
    covered += FrameChecksumLength(record);
  }
  return true;
}

// true when the file was longer than length and is now cut to it.
bool cutBackTo(const std::string& path, std::uint64_t length) {
  v3FileInfoRecord info{};
  if (v3FileInfo(&info, path.c_str()) != 0 || info.length <= length) return false;
  ScopedFile file;
  return file.open(path.c_str(), kV3FileWrite) == 0 && v3FileTruncate(file.get(), length) == 0;
}

// A start that died between archiving a frame and putting that frame's
// restart file in place leaves the archive and its checksum records ahead
// of the checkpoint (or a frame half copied); both are cut back to the
// frames the checkpoint holds, never further.
void bringArchiveToCheckpoint() {
  const HostNames& names = Host().names;
  const std::string checksum_path = names.withExtension(".chk");
  const int frames = ReadFrameCount(names.base.c_str());
  std::uint64_t covered = 0;
  // With too few records the covered length is unknown, so nothing is cut, and VerifyARCFile then
  // fails on the missing file or record.
  if (!coveredLength(checksum_path, frames, covered)) return;
  // For a checkpoint at frame 2, 36-byte records and frames of 500, 520 and 510 bytes, the
  // checksum file is cut to 72 bytes and the archive to 1020. Both lengths rest only on records
  // that survive the cuts, so a start that dies between them can be repeated.
  const bool records_cut = cutBackTo(checksum_path, static_cast<std::uint64_t>(frames) * kFrameChecksumRecordSize);
  const bool archive_cut = cutBackTo(names.archive, covered);
  if (records_cut || archive_cut) {
    CoreLog("Archive brought back to the %u frames of the checkpoint\n", static_cast<unsigned>(frames));
  }
}

}  // namespace

int ChecksumFile(HashDigest* digest, const char* path, std::uint64_t offset, std::uint64_t* length) {
  if (digest == nullptr || path == nullptr || length == nullptr) return -1;
  FrameConstants constants;
  if (!LoadedFrameConstants(constants)) {
    CoreLog("- Error: No frame checksum constants loaded; cannot checksum %.256s\n", path);
    return -1;
  }
  const int result = checksumWith(constants, digest, path, offset, length);
  WipeMemory(&constants, sizeof constants);
  return result;
}

// Takes the count from the last four of the restart file's first 64 characters; a missing or short
// file counts as 0 frames. The digest is not checked here, so CheckCheckpoint does that first.
int ReadFrameCount(const char* base_name) {
  if (base_name == nullptr) return 0;
  const std::string path = std::string(base_name) + ".dyn";
  ScopedFile file;
  if (file.open(path.c_str(), kV3FileRead) != 0) return 0;
  char line[kFrameHeaderLength];
  std::uint64_t got = 0;
  if (v3FileRead(line, &got, file.get(), sizeof line) != 0 || got != sizeof line) {
    CoreLog("Couldn't read frame header\n");
    return 0;
  }
  return decimalValue(std::string_view(line + kFrameNumberOffset, kFrameNumberWidth));
}

int CheckCheckpoint() {
  // A restart file that was never put in place belongs to a frame that was
  // not committed.
  v3FileDelete(Host().names.withExtension(kPendingRestartExtension).c_str());
  const std::string restart = Host().names.withExtension(".dyn");
  const char* path = restart.c_str();
  v3FileInfoRecord info{};
  if (v3FileInfo(&info, path) != 0 || info.length == 0) {
    CoreLog("- Couldn't get size info for dyn file: %.256s\n", path);
    return -1;
  }
  HashDigest computed{};
  // A file of 1032 bytes has its first 1000 hashed and its digest stored at 1000. For a file
  // shorter than a digest, min keeps the subtraction from wrapping, and the next test refuses the
  // file before the plain subtraction further down.
  std::uint64_t covered = info.length - std::min(info.length, kDigestSize);
  if (info.length < kDigestSize || ChecksumFile(&computed, path, 0, &covered) != 0) {
    CoreLog("Error: Hashes not equal on file %.256s\n", path);
    return -1;
  }
  HashDigest stored{};
  bool opened = false;
  const bool read = readStoredDigest(path, info.length - kDigestSize, stored, opened);
  if (!opened) return -1;
  if (!read || !v3HashEqual(&computed, &stored)) {
    CoreLog("Error: Hashes not equal on file %.256s\n", path);
    return -1;
  }
  CoreLog("Hashes matched on file %.256s\n", path);
  // Cutting waits until the digest has matched, since a damaged frame count could discard good
  // frames. It precedes the verification, which refuses an archive longer than the checkpoint's
  // frames.
  bringArchiveToCheckpoint();
  return VerifyARCFile();
}

int VerifyARCFile() {
  const HostState& host = Host();
  const std::string checksum_path = host.names.withExtension(".chk");
  ScopedFile archive;
  if (archive.open(host.names.archive.c_str(), kV3FileRead) != 0) {
    CoreLog("VerifyARCFile: Couldn't open ARC file for verification\n");
    return -1;
  }
  ScopedFile checksums;
  if (checksums.open(checksum_path.c_str(), kV3FileRead) != 0) {
    CoreLog("VerifyARCFile: Couldn't open CHK file for verification\n");
    return -1;
  }
  char expected[kFrameHeaderLength + 1];
  FormatFrameHeader(expected);
  const int frames = ReadFrameCount(host.names.base.c_str());
  ArchiveCheck check{archive.get(), checksums.get(), host.names.archive.c_str(), expected};
  for (int frame = 1; frame <= frames; ++frame) {
    if (!verifyFrame(check, static_cast<unsigned>(frame))) return -1;
  }
  return verifyArchiveSize(host.names.archive.c_str(), check.offset) ? 0 : -1;
}

// Four words of at most eight hexadecimal digits, three dashes and a colon
// always fit the header, so the padding cannot fail.
constexpr int kLongestIdentifierText = 4 * 8 + 3 + 1;
static_assert(kLongestIdentifierText <= kFrameHeaderLength);

// Words 0x1, 0x2A, 0 and 0xFF give "1-2A-0-FF:", without leading zeros, padded to the header's
// length. The frame number is left for verifyFrame to write.
void FormatFrameHeader(char (&header)[65]) {
  const WorkUnitHeader& unit = Host().header;
  std::snprintf(header, sizeof header, "%X-%X-%X-%X:", IdentifierWord(unit, 0), IdentifierWord(unit, 1),
                IdentifierWord(unit, 2), IdentifierWord(unit, 3));
  PadString(header, header, kFrameHeaderLength);
}

}  // namespace vlt
