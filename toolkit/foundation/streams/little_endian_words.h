#pragma once
// 32-bit words in little-endian byte order, whatever the host's: the one
// byte order of every binary form the toolkit writes and reads.

#include <array>
#include <cstdint>
#include <cstdio>

namespace vlt::toolkit {

inline std::uint32_t load_le32(const unsigned char* bytes) {
  return bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

inline std::array<unsigned char, 4> le32_bytes(std::uint32_t value) {
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

// False when the stream refuses the write.
inline bool write_le32(std::FILE* stream, std::int32_t value) {
  const auto bytes = le32_bytes(static_cast<std::uint32_t>(value));
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace vlt::toolkit
