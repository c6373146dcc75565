#pragma once
// Bit streams of 32-bit words: field p .. p+w-1 of a stream is bit p mod 32
// of word p div 32 onwards, lowest bit first, so the stream's bytes in
// little-endian word order are those of the file. Positions are 64-bit, as
// a stream of 2^31 bytes has more bits than an int counts.

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/foundation/bits/bit_fields.h"

namespace vlt::toolkit {

class BitWriter {
 public:
  // width 0 to 32; the value must fit it. The buffer grows as needed.
  void put(std::uint32_t value, int width);
  std::int64_t bit_count() const { return bits_; }
  // The stream's bytes: floor(bits / 8) + 1 of them, the bits beyond the
  // stream 0.
  std::vector<unsigned char> stream_bytes() const;

 private:
  std::vector<std::uint32_t> words_;
  std::int64_t bits_ = 0;
};

class BitReader {
 public:
  // The words hold at least bit_count bits.
  BitReader(std::span<const std::uint32_t> words, std::int64_t position, std::int64_t bit_count)
      : words_(words), position_(position), end_(bit_count) {}

  std::int64_t remaining() const { return end_ - position_; }
  std::int64_t position() const { return position_; }
  // false, reading nothing, when fewer than width bits remain.
  bool get(std::uint32_t& value, int width);
  bool skip(std::int64_t bits);

 private:
  std::span<const std::uint32_t> words_;
  std::int64_t position_;
  std::int64_t end_;
};

}  // namespace vlt::toolkit
