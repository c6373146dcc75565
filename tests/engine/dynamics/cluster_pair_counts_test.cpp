#include "engine/dynamics/cluster_pair_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using vlt::engine::ClusterKernelArgs;
using vlt::engine::ClusterPairCounts;
using vlt::engine::ClusterPairEntry;

constexpr std::uint16_t kAllPairs = 0xffff;
constexpr std::uint16_t kLaterSlots = 0x08ce;  // within a cluster: 0-1 0-2 0-3 1-2 1-3 2-3

// Three clusters of four atoms on the x axis, 9 Angstrom cutoff: A at
// 0, 1, 2, 3; B at 9.5, 11.5, 13.5, 15.5; C at 15 to 18. Listed: A with
// itself, with B and with C; B with itself. A's slot ii and B's slot jj
// lie 9.5 + 2 jj - ii apart: within the cutoff 1-B0 (8.5), 2-B0 (7.5),
// 3-B0 (6.5) and 3-B1 (8.5), none of slot 0's. Within a cluster every
// pair is. C's box lies 12 Angstrom from A's, beyond the cutoff, so the
// kernel passes it over.
struct HandCase {
  std::array<double, 12> x{0.0, 1.0, 2.0, 3.0, 9.5, 11.5, 13.5, 15.5, 15.0, 16.0, 17.0, 18.0};
  std::array<double, 12> zero{};
  std::array<double, 18> box{1.5, 0.0, 0.0, 1.5, 0.0, 0.0, 12.5, 0.0, 0.0, 3.0, 0.0, 0.0, 16.5, 0.0, 0.0, 1.5, 0.0, 0.0};
  std::array<std::int32_t, 4> entry_start{0, 3, 4, 4};
  std::array<ClusterPairEntry, 4> entries{
      ClusterPairEntry{0, kLaterSlots, 0}, ClusterPairEntry{1, kAllPairs, 0}, ClusterPairEntry{2, kAllPairs, 0},
      ClusterPairEntry{1, kLaterSlots, 0}};

  // In a cell of 30 Angstrom, B and C moved down by an edge: the same
  // separations once wrapped.
  ClusterKernelArgs args(bool periodic) {
    if (periodic) {
      for (std::size_t s = 4; s < 12; ++s) x[s] -= 30.0;
      box[6] -= 30.0;
      box[12] -= 30.0;
    }
    ClusterKernelArgs a{};
    a.off2 = 81.0;
    a.periodic = periodic ? 1 : 0;
    for (std::size_t d = 0; d < 3; ++d) {
      a.edge[d] = periodic ? 30.0 : 0.0;
      a.half[d] = periodic ? 15.0 : std::numeric_limits<double>::infinity();
    }
    a.cx = x.data();
    a.cy = zero.data();
    a.cz = zero.data();
    a.box = box.data();
    a.entry_start = entry_start.data();
    a.entries = entries.data();
    return a;
  }
};

// Four lanes a part (one first atom each): A-B's row of slot 0 holds no
// pair within the cutoff, so it is computed but not evaluated; the self
// entries' three rows with later slots are. Eight lanes a part (two first
// atoms each): every part of A-B holds one.
TEST(ClusterPairCountsTest, CountsThePartsTheKernelTakesUpAndThePairsWithinTheCutoff) {
  struct Case {
    bool periodic;
    int lanes;
    ClusterPairCounts expected;
  };
  for (const Case& c : {Case{false, 4, {40, 36, 16}}, Case{false, 8, {48, 48, 16}}, Case{true, 4, {40, 36, 16}},
                        Case{true, 8, {48, 48, 16}}}) {
    HandCase hand;
    const ClusterPairCounts got = vlt::engine::countClusterPairs(hand.args(c.periodic), 3, c.lanes);
    EXPECT_EQ(got.computed, c.expected.computed) << c.lanes << " lanes, periodic " << c.periodic;
    EXPECT_EQ(got.evaluated, c.expected.evaluated) << c.lanes << " lanes, periodic " << c.periodic;
    EXPECT_EQ(got.inside, c.expected.inside) << c.lanes << " lanes, periodic " << c.periodic;
    EXPECT_DOUBLE_EQ(got.insideFraction(), 16.0 / static_cast<double>(c.expected.computed));
  }
}

// A pair listed but skipped (a bonded pair) is neither inside nor a lane
// of a part when its part holds no other listed pair.
TEST(ClusterPairCountsTest, PairsLeftOutOfAnEntryAreNotCounted) {
  HandCase hand;
  hand.entries[1].interact = 0xfff0;  // A's slot 0 with B left out
  hand.entries[0].interact = 0x08c0;  // A's slot 0 with the rest of A left out
  const ClusterPairCounts got = vlt::engine::countClusterPairs(hand.args(false), 3, 4);
  EXPECT_EQ(got.computed, 12 + 8 + 12);
  EXPECT_EQ(got.evaluated, 12 + 8 + 12);
  EXPECT_EQ(got.inside, 4 + 3 + 6);
}

}  // namespace
