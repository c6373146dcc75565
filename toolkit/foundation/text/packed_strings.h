#pragma once
// A packed list: n NUL-terminated strings back to back in one buffer. The
// caller keeps n and gives the buffer room for any growth; indices are
// 0-based.

#include <cstddef>

namespace vlt::toolkit {

// Bytes taken by the first count strings, NULs included.
std::size_t packed_offset(const char* buffer, int count);

}  // namespace vlt::toolkit

// Index of the first string equal to text; -1 when none is.
int find_packed_string(const char* text, const char* buffer, int n);
int packed_list_bytes(const char* buffer, int n);
// String i; i = n gives the end of the list. NULL for i outside 0 .. n.
char* packed_string_at(int i, char* buffer, int n);
// Moves string i and those after it up and copies text in at i (i = n
// appends). 1; 0 for i outside 0 .. n.
int insert_packed_string(int i, const char* text, char* buffer, int n);
int append_packed_string(const char* text, char* buffer, int n);
// 1; 0 for i outside 0 .. n - 1.
int remove_packed_string(int i, char* buffer, int n);
// Removes string i and inserts text in its place; any other i changes
// nothing. 1 either way.
int replace_packed_string(int i, const char* text, char* buffer, int n);
int print_packed_strings(const char* buffer, int n);
int print_packed_string(int i, const char* buffer);
