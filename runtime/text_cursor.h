#pragma once
// Walks NUL-terminated 8-bit or 16-bit text one character at a time, giving
// each character's class; shared by the number readers.

#include <cstdint>
#include <cstring>

#include "runtime/digit_classes.h"

namespace vlt::text {

class TextCursor {
 public:
  TextCursor(const void* text, int char_width)
      : position_(static_cast<const unsigned char*>(text)),
        width_(char_width),
        step_(char_width == 1 ? 1 : 2) {}

  std::uint32_t current() const { return at(position_); }
  std::int8_t currentClass() const { return v3CharDigit(current(), width_); }
  // Only valid while the current character is not the terminating NUL.
  std::int8_t nextClass() const { return v3CharDigit(at(position_ + step_), width_); }
  void advance() { position_ += step_; }
  const void* position() const { return position_; }

  void skipSpace() {
    while (currentClass() == kV3CharSpace) advance();
  }

  bool isDecimalDigit() const {
    const std::int8_t value = currentClass();
    return value >= 0 && value <= 9;
  }

 private:
  std::uint32_t at(const unsigned char* where) const {
    if (step_ == 1) return *where;
    char16_t unit;  // the text need not be aligned for char16_t
    std::memcpy(&unit, where, sizeof unit);
    return unit;
  }

  const unsigned char* position_;
  int width_;
  int step_;
};

}  // namespace vlt::text
