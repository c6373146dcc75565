/*
 * Tests counting set bits through a table indexed by 16-bit values. The table is kept in the
 * shared foundation state and has to be built before words are counted, so the fixture resets that
 * state around each test.
 */
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/bits/popcount_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

class PopcountTableTest : public testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(PopcountTableTest, TableEntries) {
  build_pair_popcount_table();
  const auto& counts = vlt::toolkit::popcountTable().counts;
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[0x8000], 1);
  EXPECT_EQ(counts[0x0101], 2);
  EXPECT_EQ(counts[0x7fff], 15);
  EXPECT_EQ(counts[0xffff], 16);
}

TEST_F(PopcountTableTest, WordCounts) {
  build_pair_popcount_table();
  const std::array<std::uint32_t, 6> words{0xffffffffu, 0u, 0x80000001u, 0x0000ffffu, 0xffff0000u, 0x12345678u};
  std::array<int, 7> counts{};
  counts.back() = -5;
  // 0x12345678 splits into 0x1234 with 5 bits and 0x5678 with 8, giving 13. The seventh element
  // must keep its -5, as only six counts may be written.
  popcount_words(words.data(), counts.data(), static_cast<int>(words.size()));
  EXPECT_EQ(counts, (std::array<int, 7>{32, 0, 2, 16, 16, 13, -5}));
}

TEST_F(PopcountTableTest, UnbuiltTableCountsNothing) {
  const std::uint32_t word = 0xffffffffu;
  int count = -1;
  // With the table still unbuilt after the reset, the count is overwritten with 0, not left at -1.
  popcount_words(&word, &count, 1);
  EXPECT_EQ(count, 0);
}

}  // namespace
