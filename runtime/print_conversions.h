#pragma once
// The numeric conversions of the print engine. Each builds its text in a
// fixed scratch of 48 characters, so one conversion yields at most 47.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/int128.h"

namespace v3print {

inline constexpr std::size_t kScratchSize = 48;

class Scratch {
 public:
  static constexpr std::size_t kCapacity = kScratchSize - 1;  // the last cell keeps the NUL

  // Refuses (and returns false) once the capacity is used up.
  bool append(char character) {
    if (size_ == kCapacity) return false;
    cells_[size_++] = character;
    return true;
  }
  void appendText(std::string_view text) {
    for (const char character : text) append(character);
  }
  // Digits come least significant first; this puts the run since start in reading order.
  void reverseFrom(std::size_t start) {
    std::reverse(cells_.begin() + static_cast<std::ptrdiff_t>(start),
                 cells_.begin() + static_cast<std::ptrdiff_t>(size_));
  }
  std::size_t size() const { return size_; }
  std::size_t room() const { return kCapacity - size_; }
  std::string_view text() const { return {cells_.data(), size_}; }

 private:
  std::array<char, kScratchSize> cells_{};
  std::size_t size_ = 0;
};

// The digits of a conversion and whether a '-' goes before them.
struct Numeric {
  Scratch text;
  bool negative = false;
};

void appendDigits(Scratch& text, std::uint64_t value, std::uint32_t base, std::size_t minimumDigits = 1);
void appendDigits(Scratch& text, v3U128 value, std::uint32_t base);

Numeric unsignedNumber(std::uint64_t value, std::uint32_t base);
Numeric signedNumber(std::int64_t value);
Numeric unsignedNumber(v3U128 value, std::uint32_t base);
Numeric signedNumber(v3S128 value);
Numeric pointerNumber(std::uintptr_t value);

// f and F; a precision that was not given, or is negative, means 6 digits.
Numeric fixedForm(double value, std::int32_t precision, bool precisionGiven);
Numeric exponentForm(double value, std::int32_t precision, bool precisionGiven);

}  // namespace v3print
