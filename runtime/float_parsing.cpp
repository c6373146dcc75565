/*
 * Turns decimal text into a 4- or 8-byte floating value with one cursor that moves forward over
 * space, sign, mantissa and optional exponent. The mantissa is summed as a double and scaled by a
 * power of ten at the end, so the last bits can differ from the nearest representable value. The
 * value and the end pointer get defaults before parsing, and early returns rely on that.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/digit_classes.h"
#include "runtime/number_parsing.h"
#include "runtime/text_cursor.h"

namespace {

using vlt::text::TextCursor;

// Past this the power of ten is already infinite or zero for a double, so
// the exponent stops growing instead of overflowing an int.
constexpr int kExponentCap = 100000;
constexpr std::int8_t kLetterE = 14;

void store(void* value, int value_width, double result) {
  if (value_width == 4) {
    const auto narrow = static_cast<float>(result);
    std::memcpy(value, &narrow, sizeof narrow);
  } else {
    std::memcpy(value, &result, sizeof result);
  }
}

// What the value would be in the target width; a float overflows long
// before a double.
double asStored(int value_width, double result) {
  return value_width == 4 ? static_cast<double>(static_cast<float>(result)) : result;
}

double readMantissa(TextCursor& cursor, bool& any_digit) {
  double sum = 0.0;
  for (; cursor.isDecimalDigit(); cursor.advance()) {
    sum = sum * 10.0 + cursor.currentClass();
    any_digit = true;
  }
  if (cursor.currentClass() != kV3CharPoint) return sum;
  cursor.advance();
  double scale = 0.1;
  for (; cursor.isDecimalDigit(); cursor.advance()) {
    sum += cursor.currentClass() * scale;
    scale /= 10.0;
    any_digit = true;
  }
  return sum;
}

// After the exponent marker: an optional sign, then at least one digit.
bool readExponent(TextCursor& cursor, int& exponent) {
  bool negative = false;
  if (cursor.currentClass() == kV3CharSign) {
    negative = cursor.current() == '-';
    cursor.advance();
  }
  if (!cursor.isDecimalDigit()) return false;
  int magnitude = 0;
  for (; cursor.isDecimalDigit(); cursor.advance()) {
    // The cap is applied after each digit, so the next step reaches at most 100000 * 10 + 9 =
    // 1000009, well inside an int.
    magnitude = std::min(magnitude * 10 + cursor.currentClass(), kExponentCap);
  }
  exponent = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

int v3StrToFloat(void* value, const void** end, const void* text, int value_width,
                 int char_width) {
  if (end != nullptr) *end = nullptr;
  const bool valid_width = value_width == 4 || value_width == 8;
  if (value != nullptr && valid_width) store(value, value_width, 0.0);
  if (value == nullptr || text == nullptr || !valid_width) return -1;

  TextCursor cursor(text, char_width);
  cursor.skipSpace();
  double sign = 1.0;
  if (cursor.currentClass() == kV3CharSign) {
    if (cursor.current() == '-') sign = -1.0;
    cursor.advance();
  }
  const void* before_number = cursor.position();

  bool any_digit = false;
  const double sum = readMantissa(cursor, any_digit);
  int exponent = 0;
  if (cursor.currentClass() == kLetterE) {
    cursor.advance();
    // A marker without digits, as in "2e+", fails the whole call: the value stays 0 and end stays
    // null although a mantissa was read.
    if (!readExponent(cursor, exponent)) return -1;
    any_digit = true;
  }
  if (!any_digit) {
    // Without digits the call still succeeds with 0, and end points past the space and sign: for
    // "-x" it is at the x.
    if (end != nullptr) *end = before_number;
    return 0;
  }

  const double result = asStored(value_width, std::pow(10.0, exponent) * sum * sign);
  int status = 0;
  // An infinite power times a zero mantissa is NaN, as for "0e400"; it is stored as 0 with status
  // -1.
  if (std::isnan(result)) {
    status = -1;
    store(value, value_width, 0.0);
  } else {
    if (std::isinf(result)) status = -1;
    store(value, value_width, result);
  }
  if (end != nullptr) *end = cursor.position();
  return status;
}
