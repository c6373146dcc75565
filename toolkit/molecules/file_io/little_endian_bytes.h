#pragma once
// Little-endian values taken from and put into byte buffers, one field at a
// time, so that no binary file depends on how the host lays out a struct.
// A take never reads past the buffer: it fails, consuming nothing, when
// fewer bytes remain than it needs.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "toolkit/foundation/streams/little_endian_words.h"

namespace vlt::toolkit {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::int64_t remaining() const { return static_cast<std::int64_t>(bytes_.size() - position_); }

  bool take_u32(std::uint32_t& value) {
    if (remaining() < 4) return false;
    const unsigned char* b = bytes_.data() + position_;
    value = load_le32(b);
    position_ += 4;
    return true;
  }
  bool take_i32(std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!take_u32(bits)) return false;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  bool take_f32(float& value) {
    std::uint32_t bits = 0;
    if (!take_u32(bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
  }
  bool take_bytes(void* out, std::size_t count) {
    if (static_cast<std::uint64_t>(remaining()) < count) return false;
    if (count > 0) std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return true;
  }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t position_ = 0;
};

class ByteSink {
 public:
  void put_u32(std::uint32_t value) {
    // Byte by byte: GCC 12 follows a range insert of the four bytes into a
    // vector of four (the file's first word) down a growth path it cannot
    // bound, and warns of a write past the block (-Wstringop-overflow).
    for (const unsigned char byte : le32_bytes(value)) bytes_.push_back(byte);
  }
  void put_i32(std::int32_t value) { put_u32(static_cast<std::uint32_t>(value)); }
  void put_f32(float value) { put_u32(std::bit_cast<std::uint32_t>(value)); }
  void put_bytes(const void* data, std::size_t count) {
    const auto* first = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), first, first + count);
  }

  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace vlt::toolkit
