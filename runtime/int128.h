#pragma once
// 128-bit integers as two 64-bit halves, high half first, built on 32- and
// 64-bit arithmetic only. The signed form is two's complement over all 128
// bits; it shares the unsigned layout so the bit operations serve both.
//
// Library time values are v3S128 fixed-point seconds since
// 2000-01-01 00:00:00 UTC: whole seconds in the high half, the fraction in
// units of 2^-64 in the low half.

#include <cstdint>

struct v3U128 {
  std::uint64_t high;
  std::uint64_t low;
};

struct v3S128 {
  std::uint64_t high;  // two's complement: the sign is bit 63 of this half
  std::uint64_t low;
};

inline constexpr std::int64_t kV3UnixToLibraryEpoch = 946684800;  // 1970 -> 2000, seconds

v3U128 v3U128FromU64(std::uint64_t value);
v3S128 v3S128FromS64(std::int64_t value);
v3U128 v3U128FromU32(std::uint32_t value);
v3S128 v3S128FromS32(std::int32_t value);
v3U128 v3U128Make(std::uint64_t high, std::uint64_t low);
v3S128 v3S128Make(std::uint64_t high, std::uint64_t low);

v3U128 v3U128Add(v3U128 a, v3U128 b);
v3S128 v3S128Add(v3S128 a, v3S128 b);
v3U128 v3U128Sub(v3U128 a, v3U128 b);
v3S128 v3S128Sub(v3S128 a, v3S128 b);
v3U128 v3U128Mul(v3U128 a, v3U128 b);
v3S128 v3S128Mul(v3S128 a, v3S128 b);
v3U128 v3U128Div(v3U128 a, v3U128 b);
v3U128 v3U128Mod(v3U128 a, v3U128 b);
v3S128 v3S128Div(v3S128 a, v3S128 b);
v3S128 v3S128Mod(v3S128 a, v3S128 b);
void v3U128DivMod(v3U128 a, v3U128 b, v3U128* quotient, v3U128* remainder);

v3U128 v3U128Inc(v3U128* a);
v3S128 v3S128Inc(v3S128* a);
v3U128 v3U128Dec(v3U128* a);
v3S128 v3S128Dec(v3S128* a);

v3U128 v3U128And(v3U128 a, v3U128 b);
v3U128 v3U128Or(v3U128 a, v3U128 b);
v3U128 v3U128Xor(v3U128 a, v3U128 b);
v3U128 v3U128Not(v3U128 a);
v3U128 v3U128Lsh(v3U128 a, std::uint32_t count);
v3U128 v3U128Rsh(v3U128 a, std::uint32_t count);

int v3U128Eq(v3U128 a, v3U128 b);
int v3S128Eq(v3S128 a, v3S128 b);
int v3U128Gt(v3U128 a, v3U128 b);
int v3U128Lt(v3U128 a, v3U128 b);
int v3S128Gt(v3S128 a, v3S128 b);
int v3S128Lt(v3S128 a, v3S128 b);

std::int64_t v3S64Mod(std::int64_t a, std::int64_t b);
int v3DoubleIsNaN(double value);
int v3DoubleIsInf(double value);
int v3U128Test();

// The same bits seen through the other type (for the shifts and logic, which
// treat a signed value as plain bits).
inline v3U128 v3S128Bits(v3S128 value) { return {value.high, value.low}; }
inline v3S128 v3U128Bits(v3U128 value) { return {value.high, value.low}; }
