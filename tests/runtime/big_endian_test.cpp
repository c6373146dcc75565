/*
 * Checks loading and saving of 16, 32, 64 and 128-bit big-endian values: known results first, then
 * round trips at shifted addresses, then null pointers. The tests share a table of sixteen
 * different bytes, so a swapped or misplaced byte changes the result. A 128-bit value keeps its
 * first eight bytes in high and the rest in low.
 */
#include "runtime/big_endian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const unsigned char kBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(BigEndian, LoadsMostSignificantFirst) {
  std::uint16_t v16 = 0;
  std::uint32_t v32 = 0;
  std::uint64_t v64 = 0;
  v3U128 v128{};
  v3LoadBE16(&v16, kBytes);
  v3LoadBE32(&v32, kBytes);
  v3LoadBE64(&v64, kBytes);
  v3LoadBE128(&v128, kBytes);
  // Bytes 1 and 2 give 1 * 256 + 2 = 258.
  EXPECT_EQ(v16, 258);
  EXPECT_EQ(v32, 0x01020304u);
  EXPECT_EQ(v64, 0x0102030405060708u);
  EXPECT_EQ(v128.high, 0x0102030405060708u);
  EXPECT_EQ(v128.low, 0x090A0B0C0D0E0F10u);
}

TEST(BigEndian, StoresRoundTripFromUnalignedBytes) {
  // The extra byte leaves room for a 16-byte save at out + 1.
  unsigned char out[17] = {};
  std::uint16_t v16 = 0, back16 = 0;
  std::uint32_t v32 = 0, back32 = 0;
  std::uint64_t v64 = 0, back64 = 0;
  v3U128 v128{}, back128{};
  v3LoadBE16(&v16, kBytes + 1);
  v3SaveBE16(out + 1, &v16);
  v3LoadBE16(&back16, out + 1);
  EXPECT_EQ(std::memcmp(out + 1, kBytes + 1, 2), 0);
  EXPECT_EQ(back16, v16);
  v3LoadBE32(&v32, kBytes + 1);
  v3SaveBE32(out + 1, &v32);
  v3LoadBE32(&back32, out + 1);
  EXPECT_EQ(std::memcmp(out + 1, kBytes + 1, 4), 0);
  EXPECT_EQ(back32, v32);
  v3LoadBE64(&v64, kBytes + 1);
  v3SaveBE64(out + 1, &v64);
  v3LoadBE64(&back64, out + 1);
  EXPECT_EQ(std::memcmp(out + 1, kBytes + 1, 8), 0);
  EXPECT_EQ(back64, v64);
  // Loads from the start of the table, because only 15 bytes follow kBytes + 1.
  v3LoadBE128(&v128, kBytes);
  v3SaveBE128(out + 1, &v128);
  v3LoadBE128(&back128, out + 1);
  EXPECT_EQ(std::memcmp(out + 1, kBytes, 16), 0);
  EXPECT_EQ(back128.high, v128.high);
  EXPECT_EQ(back128.low, v128.low);
}

TEST(BigEndian, NullPointerLeavesOtherSideUntouched) {
  std::uint32_t value = 77;
  v3LoadBE32(&value, nullptr);
  EXPECT_EQ(value, 77u);
  unsigned char out[16];
  std::memset(out, 0xAA, sizeof out);
  v3SaveBE64(out, nullptr);
  v3SaveBE128(out, nullptr);
  v3SaveBE16(out, nullptr);
  for (unsigned char byte : out) EXPECT_EQ(byte, 0xAA);
  // These calls leave nothing to compare; they pass by returning.
  v3LoadBE128(nullptr, kBytes);
  v3SaveBE32(nullptr, &value);
}

}  // namespace
