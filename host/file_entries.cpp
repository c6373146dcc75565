/*
 * Loads fixed-size entries from the start of a file into the caller's buffer. The request is
 * checked first, then the bytes are read in bounded pieces, and the total is converted to whole
 * entries; a partial entry makes the whole read fail.
 */
#include "host/file_entries.h"

#include <algorithm>
#include <limits>

#include "host/core_log.h"
#include "host/scoped_files.h"

namespace vlt {

namespace {

constexpr std::uint64_t kReadPiece = std::uint64_t{1} << 20;  // one transfer stays far below 2^31

// Fills bytes from the file until they are full or the file ends; the
// bytes read, or -1 after a failed read.
std::int64_t readUpTo(v3File* file, std::span<std::uint8_t> bytes) {
  std::uint64_t done = 0;
  while (done < bytes.size()) {
    std::uint64_t got = 0;
    const std::uint64_t piece = std::min<std::uint64_t>(bytes.size() - done, kReadPiece);
    if (v3FileRead(bytes.data() + done, &got, file, piece) != 0) return -1;
    // An empty read is the end of the file, not an error: fewer entries than asked for is a valid
    // result.
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace

long ReadFileEntries(const char* path, std::span<std::uint8_t> entries, std::uint32_t entry_size,
                     std::uint32_t count) {
  if (path == nullptr) return kEntriesUnreadable;
  // Widening before the multiplication keeps the room check honest: 65536 entries of 65536 bytes
  // give 2^32, where 32-bit arithmetic would give 0.
  const std::uint64_t wanted = std::uint64_t{entry_size} * count;
  if (entry_size == 0 || wanted > entries.size()) {
    CoreLog("- Error: Cannot read %u entries of %u bytes into %u bytes\n", count, entry_size,
            static_cast<unsigned>(std::min<std::size_t>(entries.size(), std::numeric_limits<unsigned>::max())));
    return kEntriesUnreadable;
  }
  CoreLog("- Reading upto %u %u-byte entries from \"%.63s\": ", count, entry_size, path);
  ScopedFile file;
  if (file.open(path, kV3FileRead) != 0) {
    CoreLog("Could not open the file\n");
    return kEntriesUnopened;
  }
  const std::int64_t got = readUpTo(file.get(), entries.first(static_cast<std::size_t>(wanted)));
  if (got < 0) {
    CoreLog("Could not read the file\n");
    return kEntriesUnreadable;
  }
  // With 20-byte entries, 50 bytes make 2 whole entries and 10 left over, so the log names entry 3
  // as the broken one.
  const auto whole = static_cast<std::uint32_t>(static_cast<std::uint64_t>(got) / entry_size);
  if (static_cast<std::uint64_t>(got) % entry_size != 0) {
    CoreLog("The file ends inside entry %u\n", whole + 1);
    return kEntriesUnreadable;
  }
  CoreLog("Read %u\n", whole);
  return static_cast<long>(whole);
}

}  // namespace vlt
