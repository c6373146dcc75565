#pragma once
// Entries of one fixed size, stored one after another from the start of a
// file (as the checksum records are).

#include <cstdint>
#include <span>

namespace vlt {

inline constexpr long kEntriesUnopened = -1;    // the file cannot be opened
inline constexpr long kEntriesUnreadable = -2;  // a read failed, or the file ends inside an entry

// Reads up to count entries of entry_size bytes into entries, which must
// have room for all count. The number of whole entries read, or one of the
// codes above (also for a request that cannot be met: no path, entries of
// 0 bytes, too little room); entries hold nothing to rely on then.
long ReadFileEntries(const char* path, std::span<std::uint8_t> entries, std::uint32_t entry_size,
                     std::uint32_t count);

}  // namespace vlt
