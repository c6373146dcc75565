/*
 * Checks the two-halves 128-bit integers against the compiler's own __int128. The native and ours
 * helpers convert between the forms, and every pair from a table of awkward values goes through
 * arithmetic and comparison. Where the library differs from C++, as in division by zero, signed
 * modulo and large shifts, the expected value is written out by hand. The last cases classify
 * doubles and run the library's self-test.
 */
#include "runtime/int128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using u128 = unsigned __int128;
using s128 = __int128;

// Widens the high half before shifting it, because shifting a 64-bit value by 64 is undefined.
u128 native(v3U128 v) { return (u128{v.high} << 64) | v.low; }
s128 native(v3S128 v) { return static_cast<s128>((u128{v.high} << 64) | v.low); }
v3U128 ours(u128 v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }
// Goes through the unsigned form, so the bits of a negative value are carried over as they are: -1
// becomes two halves of all ones.
v3S128 oursSigned(s128 v) { return v3U128Bits(ours(static_cast<u128>(v))); }

constexpr u128 kMax = ~u128{0};
// Shifts as unsigned and converts afterwards, since 2^127 does not fit in the signed type.
constexpr s128 kMin = static_cast<s128>(u128{1} << 127);

// Operand pairs chosen for carries across the halves, zero divisors, signs
// and the extremes of both forms.
const u128 kValues[] = {
    0,
    1,
    2,
    10,
    0xFFFFFFFFu,
    0xFFFFFFFFFFFFFFFFu,
    u128{1} << 64,
    (u128{1} << 64) + 1,
    (u128{0x0123456789ABCDEFu} << 64) | 0xFEDC89AB76543210u,
    (u128{0xFEDC89AB76543210u} << 64) | 0x0123456789ABCDEFu,
    u128{1} << 127,
    kMax,
    kMax - 6,  // -7 when signed
    static_cast<u128>(s128{-10}),
};

std::string describe(u128 a, u128 b) {
  auto hex = [](u128 v) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(v >> 64),
                  static_cast<unsigned long long>(v));
    return std::string(text);
  };
  return hex(a) + " , " + hex(b);
}

// The library's signed modulo is never negative: with differing signs and a
// non-zero remainder it is |b| - r.
s128 libraryModulo(s128 a, s128 b) {
  // Negates in unsigned arithmetic, because the minimum has no positive counterpart in the signed
  // type; its magnitude comes out as 2^127.
  auto mag = [](s128 v) { return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v); };
  const u128 mb = mag(b);
  // The library gives 0 for a zero divisor, where the native operator would be undefined.
  if (mb == 0) return 0;
  const u128 r = mag(a) % mb;
  // For -7 and 10 the remainder of the magnitudes is 7 and the signs differ, so the result is 10 -
  // 7 = 3. For -7 and -10 the signs agree and it stays 7, where C++ gives -7.
  if (((a < 0) != (b < 0)) && r != 0) return static_cast<s128>(mb - r);
  return static_cast<s128>(r);
}

TEST(Int128, MatchesCompilerArithmeticOnEveryPair) {
  for (u128 x : kValues) {
    for (u128 y : kValues) {
      SCOPED_TRACE(describe(x, y));
      const v3U128 a = ours(x), b = ours(y);
      EXPECT_EQ(native(v3U128Add(a, b)), x + y);
      EXPECT_EQ(native(v3U128Sub(a, b)), x - y);
      EXPECT_EQ(native(v3U128Mul(a, b)), x * y);
      EXPECT_EQ(native(v3U128Div(a, b)), y == 0 ? 0 : x / y);
      EXPECT_EQ(native(v3U128Mod(a, b)), y == 0 ? 0 : x % y);
      EXPECT_EQ(v3U128Gt(a, b), x > y ? 1 : 0);
      EXPECT_EQ(v3U128Lt(a, b), x < y ? 1 : 0);
      EXPECT_EQ(v3U128Eq(a, b), x == y ? 1 : 0);

      const s128 sx = static_cast<s128>(x), sy = static_cast<s128>(y);
      const v3S128 sa = oursSigned(sx), sb = oursSigned(sy);
      EXPECT_EQ(v3S128Gt(sa, sb), sx > sy ? 1 : 0);
      EXPECT_EQ(v3S128Lt(sa, sb), sx < sy ? 1 : 0);
      // The expected sum is formed in unsigned arithmetic and then converted, because signed
      // overflow is undefined while the unsigned sum wraps. The product below is formed the same
      // way.
      EXPECT_EQ(native(v3S128Add(sa, sb)), static_cast<s128>(x + y));
      EXPECT_EQ(native(v3S128Mod(sa, sb)), libraryModulo(sx, sy));
      // Skip the one quotient the compiler cannot form (it overflows).
      if (sy != 0 && !(sx == kMin && sy == -1)) {
        EXPECT_EQ(native(v3S128Div(sa, sb)), sx / sy);
      }
      if (sx != kMin && sy != kMin) {
        EXPECT_EQ(native(v3S128Mul(sa, sb)), static_cast<s128>(static_cast<u128>(sx) * static_cast<u128>(sy)));
      }
    }
  }
}

TEST(Int128, ShiftsAndLogicOnAllBits) {
  const u128 x = kValues[8];
  // Counts of 63, 64 and 65 lie around the point where bits move wholly into the other half. From
  // 128 on the native shift is undefined, so the expected value is set to 0.
  for (std::uint32_t count : {0u, 1u, 4u, 63u, 64u, 65u, 127u, 128u, 200u}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(native(v3U128Lsh(ours(x), count)), count >= 128 ? 0 : x << count);
    EXPECT_EQ(native(v3U128Rsh(ours(x), count)), count >= 128 ? 0 : x >> count);
  }
  EXPECT_EQ(native(v3U128Lsh(ours(1), 127)), u128{1} << 127);
  // A right shift fills with zeros, also for a negative signed value.
  EXPECT_EQ(native(v3U128Rsh(v3S128Bits(v3S128FromS32(-1)), 1)), kMax >> 1);
  const u128 y = kValues[9];
  EXPECT_EQ(native(v3U128And(ours(x), ours(y))), x & y);
  EXPECT_EQ(native(v3U128Or(ours(x), ours(y))), x | y);
  EXPECT_EQ(native(v3U128Xor(ours(x), ours(y))), x ^ y);
  EXPECT_EQ(native(v3U128Not(ours(x))), ~x);
}

TEST(Int128, ConstructorsIncrementsAndNamedCases) {
  EXPECT_EQ(native(v3S128FromS32(-1)), s128{-1});
  const v3U128 from_u32 = v3U128FromU32(0xFFFFFFFFu);
  EXPECT_EQ(from_u32.high, 0u);
  EXPECT_EQ(from_u32.low, 0xFFFFFFFFu);
  EXPECT_EQ(native(v3S128FromS64(std::numeric_limits<std::int64_t>::min())),
            s128{std::numeric_limits<std::int64_t>::min()});

  v3U128 counter = v3U128FromU64(~std::uint64_t{0});
  // The increment returns the value from before the step. Adding one to 2^64 - 1 carries into the
  // high half, and the decrement below borrows it back.
  EXPECT_EQ(native(v3U128Inc(&counter)), u128{~std::uint64_t{0}});
  EXPECT_EQ(native(counter), u128{1} << 64);
  EXPECT_EQ(native(v3U128Dec(&counter)), u128{1} << 64);
  EXPECT_EQ(native(counter), u128{~std::uint64_t{0}});
  v3S128 zero = v3S128FromS32(0);
  // Going below zero borrows through both halves and must leave every bit set, which reads as -1.
  v3S128Dec(&zero);
  EXPECT_EQ(native(zero), s128{-1});
  v3S128Inc(&zero);
  EXPECT_EQ(native(zero), s128{0});

  v3U128 q{}, r{};
  // 2^128 - 1 ends in the decimal digit 5, hence the remainder.
  v3U128DivMod(ours(kMax), ours(10), &q, &r);
  EXPECT_EQ(native(q), kMax / 10);
  EXPECT_EQ(native(r), 5u);
  // A zero divisor sets both results to 0, replacing the values left in q and r by the call
  // before.
  v3U128DivMod(ours(12345), ours(0), &q, &r);
  EXPECT_EQ(native(q), 0u);
  EXPECT_EQ(native(r), 0u);

  // Division cuts toward zero, so -3.5 becomes -3 and not -4, while the modulo below is never
  // negative.
  EXPECT_EQ(native(v3S128Div(oursSigned(-7), oursSigned(2))), -3);
  EXPECT_EQ(native(v3S128Mod(oursSigned(-7), oursSigned(10))), 3);
  EXPECT_EQ(native(v3S128Mod(oursSigned(7), oursSigned(-10))), 3);
  EXPECT_EQ(native(v3S128Mod(oursSigned(-7), oursSigned(-10))), 7);
  // The divisor is negative with magnitude 0x0123765489ABCDF0, which is larger than the first
  // operand, so the remainder is that operand itself. The signs differ, so it is subtracted from
  // the magnitude, leaving 0x000030ED00000001.
  EXPECT_EQ(v3S64Mod(0x0123456789ABCDEF, static_cast<std::int64_t>(0xFEDC89AB76543210u)),
            0x000030ED00000001);
}

TEST(Int128, DoubleClassification) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(v3DoubleIsNaN(std::nan("")), 1);
  EXPECT_EQ(v3DoubleIsNaN(-std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(v3DoubleIsNaN(inf), 0);
  EXPECT_EQ(v3DoubleIsNaN(1.0), 0);
  EXPECT_EQ(v3DoubleIsInf(inf), 1);
  EXPECT_EQ(v3DoubleIsInf(-inf), -1);
  EXPECT_EQ(v3DoubleIsInf(std::nan("")), 0);
  // The largest finite double has an exponent just below the one kept for infinity and NaN.
  EXPECT_EQ(v3DoubleIsInf(std::numeric_limits<double>::max()), 0);
}

TEST(Int128, SelfTestPasses) { EXPECT_EQ(v3U128Test(), 0); }

}  // namespace
