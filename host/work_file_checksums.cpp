/*
 * Records the length and digest of each work file and later checks the files against those
 * records. Saving and verifying build a record the same way, through recordOf, so they can compare
 * encoded bytes. Records carry no file names: a file is matched by its place in the list, so both
 * calls need the same files in the same order.
 */
#include "host/work_file_checksums.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/core_log.h"
#include "host/file_entries.h"
#include "host/frame_checksum_record.h"
#include "host/frame_checksums.h"
#include "host/partial_file.h"
#include "host/scoped_files.h"
#include "runtime/hashing.h"

namespace vlt {

namespace {

// The file's record; false after ChecksumFile logged why, or for a file too
// long for the record's 32-bit length.
bool recordOf(const std::string& file, FrameChecksumRecord& record) {
  HashDigest digest{};
  std::uint64_t length = 0;
  // The length is tested before it is narrowed to 32 bits; otherwise a file of 4 GiB + 5 bytes
  // would be recorded with length 5.
  if (ChecksumFile(&digest, file.c_str(), 0, &length) != 0 || length > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  record = EncodeFrameChecksum(static_cast<std::uint32_t>(length), digest);
  return true;
}

// A list of no files proves nothing; one too long to count is not a list of work files.
bool listAccepted(std::span<const std::string> files) {
  // The strict limit leaves room for the files + 1 that readRecords keeps in 32 bits.
  if (!files.empty() && files.size() < std::numeric_limits<std::uint32_t>::max()) return true;
  CoreLog("- Error: No work files to checksum\n");
  return false;
}

// The stored records, one more than there are files so that a digest file
// written for a longer list shows; the records read, or -1 after a logged
// error.
long readRecords(const char* digest_file, std::size_t files, std::vector<std::uint8_t>& bytes) {
  const auto wanted = static_cast<std::uint32_t>(files + 1);
  bytes.assign(std::size_t{wanted} * kFrameChecksumRecordSize, 0);
  // For 3 files it asks for 4 records: 3 back is the normal case, 4 shows a digest file made for a
  // longer list, and 2 is an error.
  const long read = ReadFileEntries(digest_file, bytes, kFrameChecksumRecordSize, wanted);
  if (read == kEntriesUnopened) {
    CoreLog("- Couldn't open %.256s\n", digest_file);
    return -1;
  }
  if (read < static_cast<long>(files)) {
    CoreLog("- Could not read from checksum file\n");
    return -1;
  }
  return read;
}

bool writeReplacing(const char* digest_file, const std::vector<std::uint8_t>& bytes) {
  // The records go to a partial file beside the digest file, which is touched only by the final
  // move.
  PartialFile partial(std::string(digest_file) + kPartialFileExtension);
  ScopedFile out;
  if (out.open(partial.path().c_str(), kV3FileWrite | kV3FileCreate | kV3FileTruncate) != 0) {
    CoreLog("- Couldn't open %.256s\n", digest_file);
    return false;
  }
  std::uint64_t written = 0;
  // The order matters: the move happens only after a full write and a successful close, so a
  // failure at any step keeps the old digest file.
  return v3FileWrite(out.get(), &written, bytes.data(), bytes.size()) == 0 && written == bytes.size() &&
         out.close() == 0 && partial.moveTo(digest_file);
}

}  // namespace

int SaveWorkFileChecksums(std::span<const std::string> files, const char* digest_file) {
  if (digest_file == nullptr || !listAccepted(files)) return -1;
  std::vector<std::uint8_t> bytes;
  // All records are collected in memory first, so one unreadable file ends the call before
  // anything is written.
  for (const std::string& file : files) {
    FrameChecksumRecord record{};
    if (!recordOf(file, record)) {
      CoreLog("- Error: Could not calculate checksums\n");
      return -1;
    }
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  if (!writeReplacing(digest_file, bytes)) {
    CoreLog("- Error: Could not save checksum file\n");
    return -1;
  }
  return 0;
}

int VerifyWorkFileChecksums(std::span<const std::string> files, const char* digest_file) {
  if (digest_file == nullptr || !listAccepted(files)) return -1;
  std::vector<std::uint8_t> stored;
  const long read = readRecords(digest_file, files.size(), stored);
  if (read < 0) return -1;
  for (std::size_t k = 0; k < files.size(); ++k) {
    CoreLog("Verifying %.256s\n", files[k].c_str());
    FrameChecksumRecord computed{};
    if (!recordOf(files[k], computed)) {
      CoreLog("- Error: Could not calculate checksums\n");
      return -1;
    }
    // Record k starts k record sizes into the buffer. It is there for each file, as readRecords
    // fails when it gets fewer records than files.
    const auto record = stored.begin() + static_cast<std::ptrdiff_t>(k * kFrameChecksumRecordSize);
    if (!std::equal(computed.begin(), computed.end(), record)) {
      CoreLog("- Error: Checksums don't match (%.256s)\n", files[k].c_str());
      return -1;
    }
  }
  // Looked at last, so a changed file is reported by its own name before the digest file is blamed
  // for a surplus record.
  if (read > static_cast<long>(files.size())) {
    CoreLog("- Error: Checksums don't match (%.256s)\n", digest_file);
    return -1;
  }
  return 0;
}

}  // namespace vlt
