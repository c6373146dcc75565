/*
 * Tests writing and reading fields of up to 32 bits at any bit offset in an array of 32-bit words,
 * including fields that cross into the next word. Tables of worked cases fix the results bit by
 * bit, and a round trip then packs many widths end to end and reads them back. A width of 0 stands
 * for 32 bits confined to the word the offset falls in.
 */
#include "toolkit/foundation/bits/bit_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Words = std::array<std::uint32_t, 3>;

TEST(BitFields, FieldRunningOverAWordBoundary) {
  Words words{};
  // 5 is 101 in binary: its low two bits fill bits 30 and 31, and the third becomes bit 0 of the
  // next word.
  ASSERT_EQ(write_bit_field(5, words.data(), 30, 3), 1);
  EXPECT_EQ(words[0], 0x40000000u);  // bit 30 set, bit 31 clear
  EXPECT_EQ(words[1], 1u);
  std::uint32_t value = 0;
  ASSERT_EQ(read_bit_field(&value, words.data(), 30, 3), 1);
  EXPECT_EQ(value, 5u);
}

TEST(BitFields, WriteTable) {
  struct Case {
    std::uint32_t value;
    int offset, width;
    Words expected;
  };
  const Case cases[] = {
      {0xffu, 0, 4, {0xfu, 0, 0}},                      // only the low w bits
      {0x3u, 4, 2, {0x30u, 0, 0}},
      {0xdeadbeefu, 0, 32, {0xdeadbeefu, 0, 0}},
      {0xdeadbeefu, 32, 0, {0, 0xdeadbeefu, 0}},        // width 0 writes all 32
      {0xdeadbeefu, 8, 0, {0xadbeef00u, 0, 0}},         // and never runs over
      {0xdeadbeefu, 40, 32, {0, 0xadbeef00u, 0xdeu}},
      {0x1u, 63, 1, {0, 0x80000000u, 0}},
      {0x7u, 63, 3, {0, 0x80000000u, 0x3u}},
  };
  for (const Case& c : cases) {
    Words words{};
    ASSERT_EQ(write_bit_field(c.value, words.data(), c.offset, c.width), 1);
    EXPECT_EQ(words, c.expected) << c.offset << " " << c.width;
  }
}

TEST(BitFields, WriteOrsIntoTheFirstWordAndReplacesTheNext) {
  Words words{0x1u, 0xffff0000u, 0};
  // The old bit 0 survives because the first word is only ORed into, but the old upper half of the
  // second word is lost. So fields have to be written in ascending order into zeroed words.
  ASSERT_EQ(write_bit_field(0xfu, words.data(), 30, 4), 1);
  EXPECT_EQ(words[0], 0xc0000001u);
  EXPECT_EQ(words[1], 0x3u);
}

TEST(BitFields, ReadTable) {
  const Words words{0x89abcdefu, 0x01234567u, 0xfedcba98u};
  struct Case {
    int offset, width;
    std::uint32_t expected;
  };
  // {28, 8} takes the top nibble 8 of word 0 as its low part and the bottom nibble 7 of word 1 as
  // its high part, giving 0x78.
  const Case cases[] = {
      {0, 32, 0x89abcdefu}, {0, 4, 0xfu},         {4, 8, 0xdeu},        {28, 8, 0x78u},
      {16, 32, 0x456789abu}, {60, 8, 0x80u},       {32, 0, 0x01234567u}, {36, 0, 0x00123456u},
      {95, 1, 1u},           {64, 32, 0xfedcba98u}, {7, 1, 1u},          {4, 1, 0u},
  };
  for (const Case& c : cases) {
    std::uint32_t value = 0xaaaaaaaau;
    ASSERT_EQ(read_bit_field(&value, words.data(), c.offset, c.width), 1);
    EXPECT_EQ(value, c.expected) << c.offset << " " << c.width;
  }
}

TEST(BitFields, WidthAbove32IsRefused) {
  Words words{0x12345678u, 0x9abcdef0u, 0};
  const Words before = words;
  std::uint32_t value = 7;
  EXPECT_EQ(read_bit_field(&value, words.data(), 0, 33), 0);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(write_bit_field(0xffffffffu, words.data(), 0, 33), 0);
  EXPECT_EQ(words, before);
  EXPECT_EQ(write_bit_field(1, words.data(), 0, -1), 0);
  EXPECT_EQ(read_bit_field(&value, words.data(), -1, 4), 0);
}

// The way packed records are written: widths 1 to 32 in ascending offsets into zeroed words.
TEST(BitFields, PackedRecordRoundTrip) {
  std::vector<std::uint32_t> values;
  std::uint32_t seed = 12345u;
  for (int width = 1; width <= 32; ++width) {
    seed = seed * 1664525u + 1013904223u;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width skips the mask.
    values.push_back(width == 32 ? seed : seed & ((std::uint32_t{1} << width) - 1));
  }
  // The widths 1 to 32 add up to 528 bits, which need 17 words; the 18th is spare.
  std::vector<std::uint32_t> words(18, 0);  // 528 bits
  int offset = 0;
  for (int width = 1; width <= 32; ++width) {
    ASSERT_EQ(write_bit_field(values[width - 1], words.data(), offset, width), 1);
    offset += width;
  }
  offset = 0;
  for (int width = 1; width <= 32; ++width) {
    std::uint32_t value = 0;
    ASSERT_EQ(read_bit_field(&value, words.data(), offset, width), 1);
    EXPECT_EQ(value, values[width - 1]) << width;
    offset += width;
  }
}

}  // namespace
