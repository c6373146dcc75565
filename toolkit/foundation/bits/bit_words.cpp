/*
 * Builds every operation on two masks, one for a single bit and one for a run from bit 0, which
 * absorb out-of-range numbers so that the exported calls need no checks.
 */
#include "toolkit/foundation/bits/bit_words.h"

#include <bit>
#include <cstdio>

namespace vlt::toolkit {

namespace {

// Shifting by a negative amount or by 32 and more is undefined; an empty mask makes the OR and XOR
// calls do nothing.
std::uint32_t bitMask(int n) { return n >= 0 && n < kBitsPerWord ? std::uint32_t{1} << n : 0; }

}  // namespace

std::uint32_t lowBitsMask(int count) {
  if (count <= 0) return 0;
  if (count >= kBitsPerWord) return ~std::uint32_t{0};
  return (std::uint32_t{1} << count) - 1;
}

int countLowSetBits(std::uint32_t word, int count) { return std::popcount(word & lowBitsMask(count)); }

std::string bitText(std::uint32_t word, int count) {
  std::string text;
  for (int n = 0; n < count && n < kBitsPerWord; ++n) text += (word & bitMask(n)) != 0 ? '1' : '0';
  return text;
}

}  // namespace vlt::toolkit

int test_bit(std::uint32_t word, int n) { return (word & vlt::toolkit::bitMask(n)) != 0 ? 1 : 0; }

int count_set_bits(std::uint32_t word, int count) { return vlt::toolkit::countLowSetBits(word, count); }

int count_set_bits2(std::uint32_t word, int count) { return vlt::toolkit::countLowSetBits(word, count); }

std::uint32_t set_bit_one_based(std::uint32_t* word, int n) {
  // n = 1 is bit 0, and n = 0 yields an empty mask.
  const std::uint32_t mask = vlt::toolkit::bitMask(n - 1);
  *word |= mask;
  return mask;
}

std::uint32_t toggle_bit(std::uint32_t* word, int n) {
  *word ^= vlt::toolkit::bitMask(n);
  return *word;
}

void print_bits(std::uint32_t word, int count) {
  const std::string text = vlt::toolkit::bitText(word, count) + '\n';
  std::fputs(text.c_str(), stdout);
}

int count_differing_bits(std::uint32_t a, std::uint32_t b, int count) {
  // XOR leaves a 1 where the words differ: 1100 and 1010 give 0110, so a count of 4 returns 2 and
  // a count of 2 returns 1.
  return vlt::toolkit::countLowSetBits(a ^ b, count);
}
