/*
 * Does 128-bit integer arithmetic on pairs of 64-bit halves, and classifies doubles by their bits.
 * Signed addition and subtraction reuse the unsigned code on the same bits, as two's complement
 * allows; signed multiplication, division and remainder work on magnitudes and settle the sign
 * afterwards. Results wrap modulo 2^128, and dividing by zero gives a zero quotient and remainder
 * instead of an error.
 */
#include "runtime/int128.h"

#include <cstring>

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

bool isNegative(v3S128 a) { return (a.high & kTopBit) != 0; }

// Two's complement magnitude; the most negative value is its own magnitude.
v3U128 magnitude(v3S128 a) {
  v3U128 bits = v3S128Bits(a);
  if (!isNegative(a)) return bits;
  v3U128 complement = v3U128Not(bits);
  v3U128Inc(&complement);
  return complement;
}

v3S128 negate(v3U128 a) {
  v3U128 complement = v3U128Not(a);
  v3U128Inc(&complement);
  return v3U128Bits(complement);
}

// Negating zero wraps back to zero, so a zero result is the same for either sign.
v3S128 withSign(v3U128 value, bool negative) { return negative ? negate(value) : v3U128Bits(value); }

}  // namespace

v3U128 v3U128FromU64(std::uint64_t value) { return {0, value}; }
v3S128 v3S128FromS64(std::int64_t value) {
  // The sign is extended by filling the high half with ones, so -1 becomes all ones in both
  // halves.
  return {value < 0 ? ~std::uint64_t{0} : 0, static_cast<std::uint64_t>(value)};
}
v3U128 v3U128FromU32(std::uint32_t value) { return {0, value}; }
v3S128 v3S128FromS32(std::int32_t value) { return v3S128FromS64(value); }
v3U128 v3U128Make(std::uint64_t high, std::uint64_t low) { return {high, low}; }
v3S128 v3S128Make(std::uint64_t high, std::uint64_t low) { return {high, low}; }

v3U128 v3U128Add(v3U128 a, v3U128 b) {
  const std::uint64_t low = a.low + b.low;
  // A wrapped sum is smaller than either operand: all ones plus 1 gives low 0, so 1 is carried.
  const std::uint64_t carry = low < a.low ? 1 : 0;
  return {a.high + b.high + carry, low};
}
v3S128 v3S128Add(v3S128 a, v3S128 b) { return v3U128Bits(v3U128Add(v3S128Bits(a), v3S128Bits(b))); }

v3U128 v3U128Sub(v3U128 a, v3U128 b) {
  // Uses a - b = a + ~b + 1, so 5 - 7 wraps to 2^128 - 2.
  v3U128 difference = v3U128Add(a, v3U128Not(b));
  v3U128Inc(&difference);
  return difference;
}
v3S128 v3S128Sub(v3S128 a, v3S128 b) { return v3U128Bits(v3U128Sub(v3S128Bits(a), v3S128Bits(b))); }

v3U128 v3U128Mul(v3U128 a, v3U128 b) {
  // Four 32-bit digits per operand, least significant first; partial
  // products land in digit i + j, and only the low four digits are kept.
  const std::uint64_t da[4] = {a.low & 0xFFFFFFFFu, a.low >> 32, a.high & 0xFFFFFFFFu, a.high >> 32};
  const std::uint64_t db[4] = {b.low & 0xFFFFFFFFu, b.low >> 32, b.high & 0xFFFFFFFFu, b.high >> 32};
  std::uint64_t digits[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; i + j < 4; ++j) {
      const std::uint64_t product = da[i] * db[j];
      // Each of the three terms fits in 32 bits, so the 64-bit sum cannot overflow.
      const std::uint64_t sum = digits[i + j] + (product & 0xFFFFFFFFu) + carry;
      digits[i + j] = sum & 0xFFFFFFFFu;
      carry = (sum >> 32) + (product >> 32);
    }
  }
  return {(digits[3] << 32) | digits[2], (digits[1] << 32) | digits[0]};
}

v3S128 v3S128Mul(v3S128 a, v3S128 b) {
  return withSign(v3U128Mul(magnitude(a), magnitude(b)), isNegative(a) != isNegative(b));
}

// Binary long division: the divisor is doubled until it reaches the dividend, then halved step by
// step and subtracted wherever it fits. For 13 / 3 it grows to 24 in 3 shifts; 24 does not fit, 12
// does and leaves 1, then 6 and 3 do not, so the quotient bits 0100 give 4 with remainder 1.
void v3U128DivMod(v3U128 a, v3U128 b, v3U128* quotient, v3U128* remainder) {
  const v3U128 zero{0, 0};
  v3U128 q = zero;
  v3U128 r = zero;
  if (!v3U128Eq(b, zero) && !v3U128Eq(a, zero)) {
    v3U128 divisor = b;
    std::uint32_t shifts = 0;
    // Stopping at the top bit keeps the next shift from pushing a set bit out of the divisor.
    while (v3U128Lt(divisor, a) && (divisor.high & kTopBit) == 0) {
      divisor = v3U128Lsh(divisor, 1);
      ++shifts;
    }
    r = a;
    for (std::uint32_t step = 0;; ++step) {
      if (!v3U128Lt(r, divisor)) {
        r = v3U128Sub(r, divisor);
        q.low |= 1;
      }
      // Leaving before the shifts gives shifts + 1 rounds, the last one with the original divisor.
      if (step == shifts) break;
      q = v3U128Lsh(q, 1);
      divisor = v3U128Rsh(divisor, 1);
    }
  }
  if (quotient != nullptr) *quotient = q;
  if (remainder != nullptr) *remainder = r;
}

v3U128 v3U128Div(v3U128 a, v3U128 b) {
  v3U128 q{};
  v3U128DivMod(a, b, &q, nullptr);
  return q;
}

v3U128 v3U128Mod(v3U128 a, v3U128 b) {
  v3U128 r{};
  v3U128DivMod(a, b, nullptr, &r);
  return r;
}

// Truncates toward zero: -7 / 2 divides 7 by 2 and negates the 3.
v3S128 v3S128Div(v3S128 a, v3S128 b) {
  return withSign(v3U128Div(magnitude(a), magnitude(b)), isNegative(a) != isNegative(b));
}

v3S128 v3S128Mod(v3S128 a, v3S128 b) {
  const v3U128 mb = magnitude(b);
  const v3U128 r = v3U128Mod(magnitude(a), mb);
  // With differing signs a nonzero remainder is taken from the divisor's magnitude, so the result
  // is not negative: -7 mod 3 has remainder 1 and gives 3 - 1 = 2.
  if (isNegative(a) != isNegative(b) && !v3U128Eq(r, v3U128{0, 0})) return v3U128Bits(v3U128Sub(mb, r));
  return v3U128Bits(r);
}

// Returns the value from before the step, like a postfix ++. The low half can only be 0 after the
// addition if it wrapped, which is when the high half takes the carry.
v3U128 v3U128Inc(v3U128* a) {
  const v3U128 old = *a;
  a->low += 1;
  if (a->low == 0) a->high += 1;
  return old;
}
v3S128 v3S128Inc(v3S128* a) {
  v3U128 bits = v3S128Bits(*a);
  v3U128Inc(&bits);
  const v3S128 old = *a;
  *a = v3U128Bits(bits);
  return old;
}

v3U128 v3U128Dec(v3U128* a) {
  const v3U128 old = *a;
  // The borrow has to be tested before the low half changes, since only a low half of 0 wraps.
  if (a->low == 0) a->high -= 1;
  a->low -= 1;
  return old;
}
v3S128 v3S128Dec(v3S128* a) {
  v3U128 bits = v3S128Bits(*a);
  v3U128Dec(&bits);
  const v3S128 old = *a;
  *a = v3U128Bits(bits);
  return old;
}

v3U128 v3U128And(v3U128 a, v3U128 b) { return {a.high & b.high, a.low & b.low}; }
v3U128 v3U128Or(v3U128 a, v3U128 b) { return {a.high | b.high, a.low | b.low}; }
v3U128 v3U128Xor(v3U128 a, v3U128 b) { return {a.high ^ b.high, a.low ^ b.low}; }
v3U128 v3U128Not(v3U128 a) { return {~a.high, ~a.low}; }

v3U128 v3U128Lsh(v3U128 a, std::uint32_t count) {
  if (count >= 128) return {0, 0};
  if (count >= 64) return {a.low << (count - 64), 0};
  // Without this return a count of 0 would shift by 64 - 0 = 64 below, which is undefined for a
  // 64-bit value.
  if (count == 0) return a;
  return {(a.high << count) | (a.low >> (64 - count)), a.low << count};
}

v3U128 v3U128Rsh(v3U128 a, std::uint32_t count) {
  if (count >= 128) return {0, 0};
  if (count >= 64) return {0, a.high >> (count - 64)};
  if (count == 0) return a;
  return {a.high >> count, (a.low >> count) | (a.high << (64 - count))};
}

int v3U128Eq(v3U128 a, v3U128 b) { return a.high == b.high && a.low == b.low ? 1 : 0; }
int v3S128Eq(v3S128 a, v3S128 b) { return v3U128Eq(v3S128Bits(a), v3S128Bits(b)); }

int v3U128Gt(v3U128 a, v3U128 b) {
  if (a.high != b.high) return a.high > b.high ? 1 : 0;
  return a.low > b.low ? 1 : 0;
}
int v3U128Lt(v3U128 a, v3U128 b) { return v3U128Gt(b, a); }

int v3S128Gt(v3S128 a, v3S128 b) {
  // Only the high half holds the sign, so it is compared as signed and the low half as unsigned.
  const auto ha = static_cast<std::int64_t>(a.high);
  const auto hb = static_cast<std::int64_t>(b.high);
  if (ha != hb) return ha > hb ? 1 : 0;
  return a.low > b.low ? 1 : 0;
}
int v3S128Lt(v3S128 a, v3S128 b) { return v3S128Gt(b, a); }

std::int64_t v3S64Mod(std::int64_t a, std::int64_t b) {
  // Widening first avoids the 64-bit overflow of the lowest value modulo -1. The result is below
  // the magnitude of b, so the low half holds it.
  return static_cast<std::int64_t>(v3S128Mod(v3S128FromS64(a), v3S128FromS64(b)).low);
}

namespace {

std::uint64_t doubleBits(double value) {
  // Copying the whole value keeps sign, exponent and mantissa in place
  // whatever the host's byte order.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr std::uint64_t kExponentMask = 0x7FF0000000000000u;
constexpr std::uint64_t kMantissaMask = 0x000FFFFFFFFFFFFFu;

}  // namespace

int v3DoubleIsNaN(double value) {
  const std::uint64_t bits = doubleBits(value);
  // All exponent bits set means NaN or infinity; a nonzero mantissa makes it NaN.
  return (bits & kExponentMask) == kExponentMask && (bits & kMantissaMask) != 0 ? 1 : 0;
}

int v3DoubleIsInf(double value) {
  const std::uint64_t bits = doubleBits(value);
  if ((bits & kExponentMask) != kExponentMask || (bits & kMantissaMask) != 0) return 0;
  return (bits & kTopBit) != 0 ? -1 : 1;
}
