#pragma once
// One record of the checksum file per archived frame: the frame's length,
// least significant byte first, then its frame-checksum digest.

#include <array>
#include <cstdint>
#include <cstring>

#include "runtime/hashing.h"

namespace vlt {

inline constexpr std::size_t kFrameChecksumRecordSize = 4 + sizeof(HashDigest);
using FrameChecksumRecord = std::array<std::uint8_t, kFrameChecksumRecordSize>;

inline FrameChecksumRecord EncodeFrameChecksum(std::uint32_t length, const HashDigest& digest) {
  FrameChecksumRecord record{};
  for (std::size_t i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::memcpy(record.data() + 4, digest.bytes, sizeof digest.bytes);
  return record;
}

inline std::uint32_t FrameChecksumLength(const FrameChecksumRecord& record) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) length |= std::uint32_t{record[i]} << (8 * i);
  return length;
}

inline HashDigest FrameChecksumDigest(const FrameChecksumRecord& record) {
  HashDigest digest{};
  std::memcpy(digest.bytes, record.data() + 4, sizeof digest.bytes);
  return digest;
}

}  // namespace vlt
