#include <cstdint>
#include <cstring>

#include "runtime/digit_classes.h"
#include "runtime/int128.h"
#include "runtime/number_parsing.h"
#include "runtime/text_cursor.h"

namespace {

using vlt::text::TextCursor;

bool validWidth(int value_width) {
  return value_width == 4 || value_width == 8 || value_width == 16;
}

// The largest value of the width and signedness; a negative text is read as
// its magnitude against the same limit.
v3U128 limitOf(int value_width, bool is_signed) {
  switch (value_width) {
    case 4:
      return v3U128FromU64(is_signed ? 0x7FFFFFFFu : 0xFFFFFFFFu);
    case 8:
      return v3U128FromU64(is_signed ? 0x7FFFFFFFFFFFFFFFu : 0xFFFFFFFFFFFFFFFFu);
    default:
      return v3U128Make(is_signed ? 0x7FFFFFFFFFFFFFFFu : 0xFFFFFFFFFFFFFFFFu,
                        0xFFFFFFFFFFFFFFFFu);
  }
}

// Stores the low value_width bytes; two's complement makes this right for
// the signed forms too.
void store(void* value, int value_width, v3U128 bits) {
  if (value_width == 4) {
    const auto narrow = static_cast<std::uint32_t>(bits.low);
    std::memcpy(value, &narrow, sizeof narrow);
  } else if (value_width == 8) {
    std::memcpy(value, &bits.low, sizeof bits.low);
  } else {
    std::memcpy(value, &bits, sizeof bits);
  }
}

// Base 0: "0x" / "0X" gives 16 (both consumed), another leading '0' gives 8
// (the '0' consumed, and it counts as a digit read, so a lone "0" is 0),
// anything else 10.
int chooseBase(TextCursor& cursor, bool& zero_consumed) {
  constexpr std::int8_t kLetterX = 33;
  if (cursor.currentClass() != 0) return 10;
  if (cursor.nextClass() == kLetterX) {
    cursor.advance();
    cursor.advance();
    return 16;
  }
  cursor.advance();
  zero_consumed = true;
  return 8;
}

struct DigitScan {
  v3U128 magnitude;
  bool any_digit;
  bool overflow;
};

DigitScan scanDigits(TextCursor& cursor, int base, v3U128 limit) {
  const v3U128 wide_base = v3U128FromU32(static_cast<std::uint32_t>(base));
  v3U128 most{}, last_digit{};
  v3U128DivMod(limit, wide_base, &most, &last_digit);
  DigitScan scan{v3U128FromU32(0), false, false};
  for (std::int8_t digit = cursor.currentClass(); digit >= 0 && digit < base;
       digit = cursor.currentClass()) {
    const v3U128 wide_digit = v3U128FromU32(static_cast<std::uint32_t>(digit));
    if (v3U128Gt(scan.magnitude, most) ||
        (v3U128Eq(scan.magnitude, most) && v3U128Gt(wide_digit, last_digit))) {
      scan.overflow = true;
      return scan;
    }
    scan.magnitude = v3U128Add(v3U128Mul(scan.magnitude, wide_base), wide_digit);
    scan.any_digit = true;
    cursor.advance();
  }
  return scan;
}

}  // namespace

int v3StrToInt(void* value, int value_width, int is_signed, const void** end,
               const void* text, int base, int char_width) {
  if (end != nullptr) *end = nullptr;
  if (value != nullptr && validWidth(value_width)) store(value, value_width, v3U128FromU32(0));
  // A negative base could never match a digit; it is refused with the others.
  if (value == nullptr || text == nullptr || base < 0 || base == 1 || base > 36 ||
      !validWidth(value_width)) {
    return -1;
  }
  const bool signed_value = is_signed == 1;
  TextCursor cursor(text, char_width);
  cursor.skipSpace();
  bool negative = false;
  if (cursor.currentClass() == kV3CharSign) {
    negative = cursor.current() == '-';
    cursor.advance();
    if (negative && !signed_value) return -1;
  }
  bool zero_consumed = false;
  if (base == 0) base = chooseBase(cursor, zero_consumed);

  const DigitScan scan = scanDigits(cursor, base, limitOf(value_width, signed_value));
  if (scan.overflow) return -1;
  const v3U128 result = negative ? v3U128Sub(v3U128FromU32(0), scan.magnitude) : scan.magnitude;
  store(value, value_width, result);
  if (!scan.any_digit && !zero_consumed) return -1;
  if (end != nullptr) *end = cursor.position();
  return 0;
}
