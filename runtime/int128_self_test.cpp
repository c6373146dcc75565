/*
 * Checks the 128-bit arithmetic against fixed expected halves and returns 0, or the negative code
 * of the first failing entry in table order. The operands are built first, then the whole table is
 * evaluated, and only afterwards is it scanned, so a failed check does not stop the later
 * expressions from running.
 */
#include <cstdint>

#include "runtime/int128.h"

namespace {

constexpr std::uint64_t kA = 0x0123456789ABCDEFu;
// Bit 63 is set, so the signed cast in check -5 makes this negative. Its magnitude is
// 0x0123765489ABCDF0, and taking kA from that leaves the expected 0x000030ED00000001.
constexpr std::uint64_t kB = 0xFEDC89AB76543210u;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

bool same(v3U128 value, std::uint64_t high, std::uint64_t low) {
  return value.high == high && value.low == low;
}
bool same(v3S128 value, std::uint64_t high, std::uint64_t low) {
  return value.high == high && value.low == low;
}

// Each check names its own failure code, so the first failing one is reported.
struct Check {
  int code;
  bool passed;
};

}  // namespace

int v3U128Test() {
  const v3U128 a = v3U128FromU64(kA);
  const v3U128 b = v3U128FromU64(kB);
  const v3U128 wide = v3U128Make(kA, kB);
  // An all-ones low half forces the increment to carry into the high half. The call must return
  // the old value and leave the counter at 2^64.
  v3U128 counter = v3U128FromU64(kAllOnes);
  const v3U128 before_inc = v3U128Inc(&counter);
  // The mirror case: decrementing 2^64 must borrow from the high half and leave only the low half
  // full.
  v3U128 down = v3U128Make(1, 0);
  const v3U128 before_dec = v3U128Dec(&down);
  v3U128 q{}, r{};
  // 2^128 - 1 ends in the decimal digit 5, hence the remainder 5 expected by check -11.
  v3U128DivMod(v3U128Make(kAllOnes, kAllOnes), v3U128FromU32(10), &q, &r);

  // Several entries fix conventions that callers can see. Division and modulus by zero both give
  // zero, and a shift by 128 clears the value. Signed division truncates toward zero, so -7 / 2 is
  // -3, stored as a low half of 2^64 - 3, yet -7 mod 10 is 3 and not -7.
  const Check checks[] = {
      {-1, same(v3U128FromU32(0xFFFFFFFFu), 0, 0xFFFFFFFFu)},
      {-2, same(v3S128FromS32(-1), kAllOnes, kAllOnes)},
      {-3, same(v3S128FromS64(-2), kAllOnes, kAllOnes - 1)},
      {-4, kA / 10 == 0x001D208A5A912E31u && kA % 10 == 5},
      {-5, v3S64Mod(static_cast<std::int64_t>(kA), static_cast<std::int64_t>(kB)) ==
               0x000030ED00000001},
      {-6, v3S64Mod(-7, 10) == 3 && v3S64Mod(7, -10) == 3 && v3S64Mod(-7, -10) == 7},
      {-7, same(v3U128Add(v3U128FromU64(kAllOnes), v3U128FromU32(1)), 1, 0)},
      {-8, same(v3U128Sub(v3U128FromU32(0), v3U128FromU32(1)), kAllOnes, kAllOnes)},
      {-9, same(v3U128Mul(a, b), 0x0121F9C902CD2C97u, 0x778C624CE5618CF0u)},
      {-10, same(v3U128Mul(wide, v3U128FromU32(16)), 0x123456789ABCDEFFu, 0xEDC89AB765432100u)},
      {-11, same(q, 0x1999999999999999u, 0x9999999999999999u) && same(r, 0, 5)},
      {-12, same(v3U128Div(wide, v3U128FromU32(0)), 0, 0) &&
                same(v3U128Mod(wide, v3U128FromU32(0)), 0, 0)},
      {-13, same(v3S128Div(v3S128FromS32(-7), v3S128FromS32(2)), kAllOnes, kAllOnes - 2)},
      {-14, same(v3S128Mod(v3S128FromS32(-7), v3S128FromS32(10)), 0, 3)},
      {-15, same(before_inc, 0, kAllOnes) && same(counter, 1, 0)},
      {-16, same(before_dec, 1, 0) && same(down, 0, kAllOnes)},
      {-17, same(v3U128And(wide, v3U128Make(kB, kA)), kA & kB, kA & kB) &&
                same(v3U128Or(wide, v3U128Make(kB, kA)), kA | kB, kA | kB) &&
                same(v3U128Xor(wide, wide), 0, 0) && same(v3U128Not(wide), ~kA, ~kB)},
      {-18, same(v3U128Lsh(v3U128FromU32(1), 127), std::uint64_t{1} << 63, 0) &&
                same(v3U128Lsh(wide, 128), 0, 0) && same(v3U128Lsh(wide, 4), 0x123456789ABCDEFFu,
                                                          0xEDC89AB765432100u)},
      {-19, same(v3U128Rsh(wide, 68), 0, 0x00123456789ABCDEu) &&
                same(v3U128Rsh(v3S128Bits(v3S128FromS32(-1)), 1), kAllOnes >> 1, kAllOnes)},
      {-20, v3U128Eq(wide, v3U128Make(kA, kB)) == 1 && v3U128Eq(wide, a) == 0},
      {-21, v3U128Gt(b, a) == 1 && v3U128Lt(a, b) == 1 && v3U128Gt(a, a) == 0},
      {-22, v3S128Lt(v3S128FromS32(-1), v3S128FromS32(0)) == 1 &&
                v3U128Lt(v3S128Bits(v3S128FromS32(-1)), v3U128FromU32(0)) == 0 &&
                v3S128Gt(v3S128FromS32(0), v3S128FromS32(-1)) == 1},
  };
  for (const Check& check : checks) {
    if (!check.passed) return check.code;
  }
  return 0;
}
