#pragma once
// A list of file names: the count, the characters of all names back to back
// (each with its terminator) and count + 1 offsets into them, the last being
// the number of characters in all. The two arrays are named arrays of some
// handle's memory table, which the list's maker names.

#include <cstdint>
#include <optional>

struct file_name_list {
  std::int32_t count;
  char* characters;
  std::int32_t* offsets;
};

namespace vlt::toolkit {

// Name f of the list, or nullopt when f is outside 0 .. count - 1, its
// offset lies outside the characters or the name has no terminator there.
std::optional<const char*> name_in_list(const char* characters, const std::int32_t* offsets, int count, int f);

}  // namespace vlt::toolkit
