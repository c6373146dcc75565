#pragma once
// An object's memory table, with the bytes of every named array, as a binary
// stream: 13 little-endian 32-bit words of the table, then per entry 22 words
// (a 40-byte name among them) followed by its data bytes. Molecule and
// surface object files embed this form.

#include <cstdio>

namespace vlt::toolkit {

inline constexpr int kTablePartBytes = 52;
inline constexpr int kEntryPartBytes = 88;

}  // namespace vlt::toolkit

// 1 once written; 0 when no table is found or the stream refuses a write.
int write_memory_table(std::FILE* stream, int handle);
// 1 when read (also when the stream says no table follows); 0 when no table
// is found or the stream is short or inconsistent, the table then unchanged.
int read_memory_table(std::FILE* stream, int handle);
int write_table_entry(std::FILE* stream, int table_index, int entry_index);
int read_table_entry(std::FILE* stream, int table_index, int entry_index);
