#include "runtime/print_conversions.h"

namespace v3print {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEF";

// Pointers on this platform are wider than 32 bits: at least 8 digits, more
// when the value needs them, so no address is cut.
constexpr std::size_t kPointerDigits = 8;

bool isZero(v3U128 value) { return value.high == 0 && value.low == 0; }

}  // namespace

void appendDigits(Scratch& text, std::uint64_t value, std::uint32_t base, std::size_t minimumDigits) {
  const std::size_t start = text.size();
  do {
    text.append(kDigits[value % base]);
    value /= base;
  } while (value != 0);
  while (text.size() - start < minimumDigits) {
    if (!text.append('0')) break;
  }
  text.reverseFrom(start);
}

void appendDigits(Scratch& text, v3U128 value, std::uint32_t base) {
  const std::size_t start = text.size();
  const v3U128 divisor = v3U128FromU32(base);
  do {
    v3U128 quotient{};
    v3U128 remainder{};
    v3U128DivMod(value, divisor, &quotient, &remainder);
    text.append(kDigits[remainder.low]);
    value = quotient;
  } while (!isZero(value));
  text.reverseFrom(start);
}

Numeric unsignedNumber(std::uint64_t value, std::uint32_t base) {
  Numeric result;
  appendDigits(result.text, value, base);
  return result;
}

// The magnitude is taken in unsigned arithmetic, so the most negative value
// prints in full.
Numeric signedNumber(std::int64_t value) {
  Numeric result;
  result.negative = value < 0;
  const auto bits = static_cast<std::uint64_t>(value);
  appendDigits(result.text, result.negative ? 0 - bits : bits, 10);
  return result;
}

Numeric unsignedNumber(v3U128 value, std::uint32_t base) {
  Numeric result;
  appendDigits(result.text, value, base);
  return result;
}

Numeric signedNumber(v3S128 value) {
  Numeric result;
  result.negative = (value.high >> 63) != 0;
  const v3U128 bits = v3S128Bits(value);
  appendDigits(result.text, result.negative ? v3U128Sub(v3U128FromU32(0), bits) : bits, 10);
  return result;
}

Numeric pointerNumber(std::uintptr_t value) {
  Numeric result;
  appendDigits(result.text, value, 16, kPointerDigits);
  return result;
}

}  // namespace v3print
