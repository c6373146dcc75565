#pragma once
// The 32-bit little-endian words of an object stream as the tests read and
// change them: word k of a record starts after the 4-byte stream header.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlt_test {

using StreamBytes = std::vector<unsigned char>;

inline std::int32_t word(const StreamBytes& bytes, int index) {
  const std::size_t at = 4 + 4 * static_cast<std::size_t>(index);
  return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (std::uint32_t{bytes[at + 3]} << 24));
}

inline StreamBytes with_word(StreamBytes bytes, int index, std::int32_t value) {
  const std::size_t at = 4 + 4 * static_cast<std::size_t>(index);
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
  return bytes;
}

}  // namespace vlt_test
