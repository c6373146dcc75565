/*
 * Finds strings by walking from the start of the buffer, one strlen per string, as no offsets are
 * stored. Insertion and removal shift the tail to keep the list without gaps. The count n is
 * passed by value, so the caller must adjust it after each successful insertion, append or
 * removal; a wrong n makes the walk leave the list.
 */
#include "toolkit/foundation/text/packed_strings.h"

#include <cstdio>
#include <cstring>

namespace vlt::toolkit {

std::size_t packed_offset(const char* buffer, int count) {
  std::size_t offset = 0;
  for (int i = 0; i < count; ++i) offset += std::strlen(buffer + offset) + 1;
  return offset;
}

}  // namespace vlt::toolkit

using vlt::toolkit::packed_offset;

int find_packed_string(const char* text, const char* buffer, int n) {
  std::size_t offset = 0;
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(buffer + offset, text) == 0) return i;
    offset += std::strlen(buffer + offset) + 1;
  }
  return -1;
}

int packed_list_bytes(const char* buffer, int n) { return static_cast<int>(packed_offset(buffer, n)); }

char* packed_string_at(int i, char* buffer, int n) {
  if (i < 0 || i > n) return nullptr;
  return buffer + packed_offset(buffer, i);
}

int insert_packed_string(int i, const char* text, char* buffer, int n) {
  if (i < 0 || i > n) return 0;
  const std::size_t at = packed_offset(buffer, i);
  const std::size_t tail = packed_offset(buffer, n) - at;
  const std::size_t size = std::strlen(text) + 1;
  // Inserting "xy" at 1 into "a", "bc" moves 3 bytes from offset 2 to 5. The ranges can overlap,
  // hence memmove, and text must not lie in the part that moves.
  std::memmove(buffer + at + size, buffer + at, tail);
  std::memcpy(buffer + at, text, size);
  return 1;
}

int append_packed_string(const char* text, char* buffer, int n) {
  std::strcpy(buffer + packed_offset(buffer, n), text);
  return 1;
}

int remove_packed_string(int i, char* buffer, int n) {
  if (i < 0 || i >= n) return 0;
  const std::size_t at = packed_offset(buffer, i);
  const std::size_t size = std::strlen(buffer + at) + 1;
  const std::size_t tail = packed_offset(buffer, n) - at - size;
  std::memmove(buffer + at, buffer + at + size, tail);
  return 1;
}

int replace_packed_string(int i, const char* text, char* buffer, int n) {
  if (i >= 0 && i < n) {
    remove_packed_string(i, buffer, n);
    // The removal left n - 1 strings; replacing the last one thus becomes an append.
    insert_packed_string(i, text, buffer, n - 1);
  }
  return 1;
}

int print_packed_strings(const char* buffer, int n) {
  std::size_t offset = 0;
  for (int i = 0; i < n; ++i) {
    std::printf("string %d: %s\n", i, buffer + offset);
    offset += std::strlen(buffer + offset) + 1;
  }
  return 1;
}

int print_packed_string(int i, const char* buffer) {
  std::printf("string %d: %s\n", i, buffer + packed_offset(buffer, i));
  return 1;
}
