/*
 * Checks the memory block functions: allocation, resizing and freeing, then copy, set, compare and
 * pointer offset. Lengths of 2^32 and more are refused throughout, with a null pointer or -1.
 * Blocks come from v3MemAlloc or v3MemRealloc and go back through v3MemFree or a resize to length
 * 0.
 */
#include "runtime/memory_blocks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

TEST(MemoryBlocks, AllocationRoundsAndZeroFills) {
  auto* block = static_cast<unsigned char*>(v3MemAlloc(1, kV3MemOrdinary));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;  // ASan flags a block shorter than 16
  v3MemFree(block);

  EXPECT_EQ(v3MemAlloc(0, kV3MemOrdinary), nullptr);
  EXPECT_EQ(v3MemAlloc(k4G - 15, kV3MemOrdinary), nullptr);  // rounds up to 2^32
  EXPECT_EQ(v3MemAlloc(~std::uint64_t{0}, kV3MemOrdinary), nullptr);
  EXPECT_EQ(v3MemAlloc(64, 7), nullptr);
  EXPECT_EQ(v3MemFree(nullptr), 0);
}

// Both calls return null, but only the resize prints a message.
TEST(MemoryBlocks, SecureMemoryIsRefused) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(v3MemAlloc(64, kV3MemSecure), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  EXPECT_EQ(v3MemRealloc(nullptr, 64, kV3MemSecure), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Secure memory requested, but not available.\n");
}

TEST(MemoryBlocks, ReallocKeepsContentAndLengthZeroFrees) {
  auto* block = static_cast<unsigned char*>(v3MemAlloc(16, kV3MemOrdinary));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789abcdef", 16);
  block = static_cast<unsigned char*>(v3MemRealloc(block, 5000, kV3MemOrdinary));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  block[4999] = 1;  // rounded to 5008, so 5000 bytes are usable
  // A refused resize leaves the old block valid and still owned by the caller, so the next call
  // can free it.
  EXPECT_EQ(v3MemRealloc(block, k4G, kV3MemOrdinary), nullptr);
  EXPECT_EQ(v3MemRealloc(block, 0, kV3MemOrdinary), nullptr);  // frees
}

TEST(MemoryBlocks, CopySetCompareAndOffset) {
  char a[8] = "abcdefg";
  char b[8] = {};
  EXPECT_EQ(v3MemCopy(b, a, 8), 0);
  EXPECT_STREQ(b, "abcdefg");
  EXPECT_EQ(v3MemCopy(a, a, 8), 0);
  EXPECT_EQ(v3MemCopy(nullptr, a, 8), -1);
  EXPECT_EQ(v3MemCopy(b, a, k4G), -1);
  // Copying "abcde" one place to the right must give "aabcdeg"; a plain forward byte loop would
  // read bytes it had just written and smear the first letter into "aaaaaag".
  EXPECT_EQ(v3MemCopy(a + 1, a, 5), 0);  // overlapping ranges
  EXPECT_STREQ(a, "aabcdeg");

  EXPECT_EQ(v3MemSet(b, 3, 'z'), 0);
  EXPECT_STREQ(b, "zzzdefg");
  EXPECT_EQ(v3MemSet(nullptr, 3, 'z'), -1);
  EXPECT_EQ(v3MemSet(b, k4G, 'z'), -1);

  EXPECT_EQ(v3MemCompare("ab", "ac", 2), -1);
  EXPECT_EQ(v3MemCompare("ab", "ac", 1), 0);
  // The result is the difference of the two bytes, 0xFF - 0x01 = 0xFE; as signed bytes 0xFF would
  // be -1 and sort first.
  EXPECT_EQ(v3MemCompare("\xff", "\x01", 1), 0xFE);  // bytes compare unsigned
  EXPECT_EQ(v3MemCompare(a, a, 0), 0);
  // With length 0 only the pointers decide: the same pointer gives 0, different ones -1.
  EXPECT_EQ(v3MemCompare(a, b, 0), -1);
  EXPECT_EQ(v3MemCompare(nullptr, nullptr, 4), 0);

  EXPECT_EQ(v3MemOffset(a, 3), a + 3);
  EXPECT_EQ(v3MemOffset(static_cast<void*>(nullptr), 3), nullptr);
  EXPECT_EQ(v3MemOffset(a, k4G), nullptr);
  // The start lies 2 below the highest address, so adding 10 would wrap round to a low one; null
  // is returned instead.
  EXPECT_EQ(v3MemOffset(reinterpret_cast<void*>(~std::uintptr_t{0} - 2), 10), nullptr);
}

TEST(MemoryBlocks, SystemTotalAndSelfTest) {
  std::uint64_t total = 0;
  EXPECT_EQ(v3MemSystem(&total), 0);
  EXPECT_GT(total, 0u);
  EXPECT_EQ(v3MemSystem(nullptr), -1);
  EXPECT_EQ(v3MemTest(), 0);
}

}  // namespace
