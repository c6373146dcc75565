/*
 * Tests the helpers that test, count, set, toggle and print bits of a single 32-bit word. Tables
 * and repeated calls on one word cover both ends of the word and positions outside it.
 */
#include "toolkit/foundation/bits/bit_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(BitWords, TestBit) {
  EXPECT_EQ(test_bit(0x80000001u, 0), 1);
  EXPECT_EQ(test_bit(0x80000001u, 31), 1);
  EXPECT_EQ(test_bit(0x80000001u, 1), 0);
  EXPECT_EQ(test_bit(0xffffffffu, 32), 0);
  EXPECT_EQ(test_bit(0xffffffffu, -1), 0);
}

TEST(BitWords, CountsOfTheLowBits) {
  struct Case {
    std::uint32_t word;
    int count, expected;
  };
  // The count limits the look to that many low bits: 0xf0 with 6 sees bits 4 and 5 and gives 2. A
  // count above 32 acts as 32.
  const Case cases[] = {
      {0xffffffffu, 32, 32}, {0xffffffffu, 0, 0}, {0xffffffffu, 5, 5}, {0xf0u, 4, 0},
      {0xf0u, 6, 2},         {0x80000000u, 31, 0}, {0x80000000u, 32, 1}, {0xffffffffu, 40, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_set_bits(c.word, c.count), c.expected) << c.word << " " << c.count;
    EXPECT_EQ(count_set_bits2(c.word, c.count), c.expected) << c.word << " " << c.count;
  }
}

TEST(BitWords, DifferingBits) {
  // 6 and 3 differ in 101, two bits.
  EXPECT_EQ(count_differing_bits(6, 3, 4), 2);
  EXPECT_EQ(count_differing_bits(0xffffffffu, 0, 32), 32);
  EXPECT_EQ(count_differing_bits(0xffff0000u, 0, 16), 0);
  EXPECT_EQ(count_differing_bits(0x12345678u, 0x12345678u, 32), 0);
}

TEST(BitWords, SetBitOneBased) {
  std::uint32_t word = 0;
  // The result is the mask of the chosen bit, not the new word, and 0 for a position outside 1 to
  // 32.
  EXPECT_EQ(set_bit_one_based(&word, 1), 1u);
  EXPECT_EQ(word, 1u);
  EXPECT_EQ(set_bit_one_based(&word, 32), 0x80000000u);
  EXPECT_EQ(word, 0x80000001u);
  EXPECT_EQ(set_bit_one_based(&word, 1), 1u);  // already set
  EXPECT_EQ(word, 0x80000001u);
  EXPECT_EQ(set_bit_one_based(&word, 0), 0u);
  EXPECT_EQ(set_bit_one_based(&word, 33), 0u);
  EXPECT_EQ(word, 0x80000001u);
}

TEST(BitWords, ToggleBitTwiceRestoresTheWord) {
  std::uint32_t word = 0x0000f00fu;
  EXPECT_EQ(toggle_bit(&word, 0), 0x0000f00eu);
  EXPECT_EQ(toggle_bit(&word, 31), 0x8000f00eu);
  EXPECT_EQ(toggle_bit(&word, 31), 0x0000f00eu);
  EXPECT_EQ(toggle_bit(&word, 0), 0x0000f00fu);
  // Position 32 is outside the word, which comes back unchanged.
  EXPECT_EQ(toggle_bit(&word, 32), 0x0000f00fu);
}

TEST(BitWords, PrintBitsLowestFirst) {
  testing::internal::CaptureStdout();
  // 0xd is 1101, which reads 1011 from the lowest bit up, followed by two zeros.
  print_bits(0x0000000du, 6);
  print_bits(0x80000000u, 32);
  print_bits(0xffu, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "101100\n"
            "00000000000000000000000000000001\n"
            "\n");
}

}  // namespace
