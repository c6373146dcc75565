#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/print_conversions.h"

namespace v3print {

namespace {

constexpr int kDefaultFractionDigits = 6;

// From here on the integer part has more than 39 digits and no longer fits
// a 128-bit integer; such values print in the exponent form instead.
constexpr double kFixedFormLimit = 0x1p128;

int fractionDigits(std::int32_t precision, bool precisionGiven) {
  return precisionGiven && precision >= 0 ? precision : kDefaultFractionDigits;
}

// NaN and the infinities have texts of their own, without a separate sign.
bool appendSpecial(Scratch& text, double value) {
  if (v3DoubleIsNaN(value) != 0) {
    text.appendText("NaN");
    return true;
  }
  const int infinity = v3DoubleIsInf(value);
  if (infinity != 0) {
    text.appendText(infinity > 0 ? "+Inf" : "-Inf");
    return true;
  }
  return false;
}

// Digits are cut off, never rounded; once the fraction is 0 they are all '0'.
void appendFraction(Scratch& text, long double fraction, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    fraction *= 10;
    const long double digit = std::floor(fraction);
    fraction -= digit;
    text.append(static_cast<char>('0' + static_cast<int>(digit)));
  }
}

v3U128 wholeToU128(double whole) {
  const double high = std::floor(whole / 0x1p64);
  const double low = whole - high * 0x1p64;
  return v3U128Make(static_cast<std::uint64_t>(high), static_cast<std::uint64_t>(low));
}

std::size_t exponentLength(int exponent) {
  if (exponent == 0) return 0;
  std::size_t length = exponent < 0 ? 2 : 1;
  for (int rest = std::abs(exponent); rest != 0; rest /= 10) ++length;
  return length;
}

// Zero has no normalised form; it keeps the exponent 0.
int normalise(long double& value) {
  int exponent = 0;
  if (value == 0) return exponent;
  while (value < 1) {
    value *= 10;
    --exponent;
  }
  while (value >= 10) {
    value /= 10;
    ++exponent;
  }
  return exponent;
}

void appendExponentForm(Scratch& text, double magnitude, int digits) {
  long double normalised = magnitude;
  const int exponent = normalise(normalised);
  const long double leading = std::floor(normalised);
  text.append(static_cast<char>('0' + static_cast<int>(leading)));
  text.append('.');
  const std::size_t room = text.room() - exponentLength(exponent);
  appendFraction(text, normalised - leading, std::min(static_cast<std::size_t>(digits), room));
  if (exponent == 0) return;
  text.append('E');
  if (exponent < 0) text.append('-');
  appendDigits(text, static_cast<std::uint64_t>(std::abs(exponent)), 10);
}

void appendFixedForm(Scratch& text, double magnitude, int digits) {
  if (magnitude >= kFixedFormLimit) {
    appendExponentForm(text, magnitude, digits);
    return;
  }
  const double whole = std::floor(magnitude);
  appendDigits(text, wholeToU128(whole), 10);
  if (digits == 0 || text.room() < 2) return;
  text.append('.');
  // A precision that does not fit is shortened to what is left of the scratch.
  const long double fraction = static_cast<long double>(magnitude) - whole;
  appendFraction(text, fraction, std::min(static_cast<std::size_t>(digits), text.room()));
}

template <typename Append>
Numeric floatNumber(double value, Append append) {
  Numeric result;
  if (appendSpecial(result.text, value)) return result;
  result.negative = value < 0;
  append(result.text, std::fabs(value));
  return result;
}

}  // namespace

Numeric fixedForm(double value, std::int32_t precision, bool precisionGiven) {
  const int digits = fractionDigits(precision, precisionGiven);
  return floatNumber(value, [digits](Scratch& text, double magnitude) {
    appendFixedForm(text, magnitude, digits);
  });
}

Numeric exponentForm(double value, std::int32_t precision, bool precisionGiven) {
  const int digits = fractionDigits(precision, precisionGiven);
  return floatNumber(value, [digits](Scratch& text, double magnitude) {
    appendExponentForm(text, magnitude, digits);
  });
}

}  // namespace v3print
