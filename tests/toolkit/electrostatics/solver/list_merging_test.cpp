/*
 * Tests the merging of charge lists and of dielectric boundary lists from two source grids onto
 * one target grid, and the routines that look for nodes common to two lists. A source node moves
 * to the target by a whole-number offset per axis, so an offset with an odd sum turns even nodes
 * into odd ones and the two runs of a list change places. Nodes that meet on the target become one
 * entry: charges are added, and boundary faces take the smaller dielectric. The helpers build
 * lists in the even-then-odd layout that the merges take as input, and the expected indices follow
 * from the grid centres and sizes.
 */
#include "toolkit/electrostatics/solver/list_merging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

namespace tk = vlt::toolkit;

// With spacing 1, node i lies at centre + i - (n - 1) / 2 on each axis. The values may stay null
// where a test needs the geometry alone.
plain_grid cube_grid(int n, float cx, float cy, float cz, float* values = nullptr) {
  plain_grid g;
  g.values = values;
  g.nx = g.ny = g.nz = n;
  g.centre[0] = cx;
  g.centre[1] = cy;
  g.centre[2] = cz;
  g.spacing = g.inverse_spacing = 1.0F;
  return g;
}

int node_index(const plain_grid& g, int i, int j, int k) { return i + g.nx * (j + g.ny * k); }
// The index has to be taken apart first, because its own parity equals that of i + j + k only when
// nx and ny are both odd.
int parity_of(const plain_grid& g, int index) {
  const int i = index % g.nx;
  const int j = (index / g.nx) % g.ny;
  const int k = index / (g.nx * g.ny);
  return (i + j + k) % 2;
}

// Entries split by the parity of their node, each part ascending: the
// lists' own layout.
template <typename Entry>
std::vector<Entry> parity_split(const plain_grid& g, std::vector<Entry> entries, int* even_count) {
  // Parity is the first key and the index the second, so the even run comes first and each run
  // ascends.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    const int pa = parity_of(g, a.index);
    const int pb = parity_of(g, b.index);
    return pa != pb ? pa < pb : a.index < b.index;
  });
  *even_count = static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                               [&](const Entry& e) { return parity_of(g, e.index) == 0; }));
  return entries;
}

// Owns the entries behind a list. The list is a view, valid while this object lives and its vector
// is not resized.
struct ChargeSource {
  plain_grid grid;
  std::vector<grid_charge_entry> entries;
  // Leaves even_count for the caller to set from what charge_source reported, and uses nx for all
  // three axes, so the grid must be a cube.
  grid_charge_list list() {
    grid_charge_list l;
    l.entries = entries.data();
    l.count = static_cast<int>(entries.size());
    l.nx = l.ny = l.nz = grid.nx;
    return l;
  }
};

ChargeSource charge_source(const plain_grid& g, const std::vector<std::pair<int, float>>& nodes, int* even_count) {
  std::vector<grid_charge_entry> entries;
  for (const auto& [index, charge] : nodes) {
    grid_charge_entry e;
    e.index = index;
    e.charge = charge;
    // A non-zero increment, so that the zero expected after a merge shows that the old one is not
    // carried over.
    e.increment = 9.0F;
    entries.push_back(e);
  }
  return {g, parity_split(g, entries, even_count)};
}

// A weight is the face's share of the diagonal minus one sixth, so equal faces give weights of 0.
// With five faces of 80 and one of 2 the diagonal is 402 and the weight of the 2 is 2 / 402 - 1 /
// 6, about -0.162.
boundary_entry boundary_from_faces(int index, const std::vector<float>& faces) {
  boundary_entry e;
  e.index = index;
  for (const float f : faces) e.diagonal += f;
  for (int f = 0; f < 6; ++f) e.weights[f] = faces[static_cast<std::size_t>(f)] / e.diagonal - tk::kOneSixth;
  return e;
}

// Undoes boundary_from_faces, so tests can compare plain dielectrics instead of weights.
float face_of(const boundary_entry& e, int f) { return (e.weights[f] + tk::kOneSixth) * e.diagonal; }

class ListMergingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    table = make_memory_table(0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  int table = 0;
};

TEST_F(ListMergingTest, ACommonNodeGetsTheSummedChargeAndAnOddOffsetSwapsTheParts) {
  std::vector<float> values(125, 0.0F);
  const plain_grid target = cube_grid(5, 0, 0, 0, values.data());
  // Offsets (1, 1, 1), odd: source node 0 (even) lands on target node 31 (odd).
  const plain_grid first_grid = cube_grid(3, 0, 0, 0);
  // Offsets (2, 1, 1), even.
  const plain_grid second_grid = cube_grid(3, 1, 0, 0);
  // Mode 1 runs first, because mode 2 leaves marks in the target's values and both share one
  // array.
  for (const int mode : {1, 2}) {
    int even1 = 0;
    int even2 = 0;
    // Nodes 0 and 1 of the first grid become (1, 1, 1) = 31 and (2, 1, 1) = 32 on the target. Node
    // 0 of the second grid also becomes 32, so the charge there is 0.5 + 0.25.
    ChargeSource first = charge_source(first_grid, {{0, 1.0F}, {1, 0.5F}}, &even1);
    ChargeSource second = charge_source(second_grid, {{0, 0.25F}}, &even2);
    grid_charge_list a = first.list();
    a.even_count = even1;
    grid_charge_list b = second.list();
    b.even_count = even2;
    grid_charge_list merged;
    merge_charge_arrays(table, &merged, a, b, target, first_grid, second_grid, mode);
    ASSERT_EQ(merged.count, 2) << mode;
    EXPECT_EQ(merged.even_count, 1);
    EXPECT_EQ(merged.nx, 5);
    EXPECT_EQ(merged.entries[0].index, 32);  // (2, 1, 1): first's (1, 0, 0) and second's (0, 0, 0)
    EXPECT_FLOAT_EQ(merged.entries[0].charge, 0.75F);
    EXPECT_EQ(merged.entries[1].index, 31);
    EXPECT_FLOAT_EQ(merged.entries[1].charge, 1.0F);
    // Slots 1 to 3 of extra hold the node's i, j and k on the target, here (2, 1, 1).
    EXPECT_EQ(merged.entries[0].extra[1], 2.0F);
    EXPECT_EQ(merged.entries[0].extra[2], 1.0F);
    EXPECT_EQ(merged.entries[0].extra[3], 1.0F);
    EXPECT_EQ(merged.entries[0].increment, 0.0F);
    // Room for both lists.
    EXPECT_EQ(named_array_bytes(table, merged.entries), 3 * static_cast<int>(sizeof(grid_charge_entry)));
    // Mode 2 marks the nodes it has taken in the target's values and does not restore them, so the
    // caller loses what was there.
    if (mode == 2) {
      EXPECT_EQ(values[31], tk::kTakenNodeMark);
      EXPECT_EQ(values[32], tk::kTakenNodeMark);
    }
  }
}

// Random charge nodes on two offset grids, some landing on the same target
// node, merged and checked against a brute-force sum per target node.
TEST_F(ListMergingTest, ChargeMergesKeepEveryTargetNodeOnceWithItsSummedCharge) {
  const int n = 9;
  std::vector<float> values(static_cast<std::size_t>(n * n * n), 0.0F);
  const plain_grid target = cube_grid(n, 0, 0, 0, values.data());
  // The first grid spans -3 to 1 on x and the target starts at -4, hence the offset 1; on y and z
  // it starts at -2, hence 2.
  const plain_grid first_grid = cube_grid(5, -1, 0, 0);   // offsets (1, 2, 2), odd sum
  const plain_grid second_grid = cube_grid(5, 1, 1, 0);   // offsets (3, 3, 2), even sum
  const int offsets[2][3] = {{1, 2, 2}, {3, 3, 2}};
  // A fixed seed keeps the nodes, and with them the overlap between the grids, the same from run
  // to run.
  std::mt19937 random(7);
  std::map<int, float> expected;
  std::vector<std::pair<int, float>> nodes[2];
  for (int s = 0; s < 2; ++s) {
    // A set, so one source list does not name a node twice and duplicates can arise only between
    // the two lists.
    std::set<int> taken;
    while (taken.size() < 40) taken.insert(static_cast<int>(random() % 125));
    for (const int index : taken) {
      // Multiples of 0.125 up to 1 add without rounding, so the order of summing cannot matter.
      const float charge = 0.125F * static_cast<float>(1 + random() % 8);
      nodes[s].emplace_back(index, charge);
      const int i = index % 5 + offsets[s][0];
      const int j = (index / 5) % 5 + offsets[s][1];
      const int k = index / 25 + offsets[s][2];
      expected[node_index(target, i, j, k)] += charge;
    }
  }
  // 80 charges went in, so fewer than 80 target nodes means that at least two of them met. Without
  // that the summing would go untested.
  ASSERT_LT(expected.size(), 80U);  // the two grids share nodes
  for (const int mode : {1, 2}) {
    int even1 = 0;
    int even2 = 0;
    ChargeSource first = charge_source(first_grid, nodes[0], &even1);
    ChargeSource second = charge_source(second_grid, nodes[1], &even2);
    grid_charge_list a = first.list();
    a.even_count = even1;
    grid_charge_list b = second.list();
    b.even_count = even2;
    grid_charge_list merged;
    merge_charge_arrays(table, &merged, a, b, target, first_grid, second_grid, mode);
    ASSERT_EQ(merged.count, static_cast<int>(expected.size())) << mode;
    std::map<int, float> got;
    for (int e = 0; e < merged.count; ++e) {
      const grid_charge_entry& entry = merged.entries[e];
      // emplace reports false for an index already seen, which catches a node listed twice.
      EXPECT_TRUE(got.emplace(entry.index, entry.charge).second) << "twice: " << entry.index;
      EXPECT_EQ(parity_of(target, entry.index), e < merged.even_count ? 0 : 1) << mode;
      EXPECT_EQ(node_index(target, static_cast<int>(entry.extra[1]), static_cast<int>(entry.extra[2]),
                           static_cast<int>(entry.extra[3])),
                entry.index);
      // The first entry of each run has no predecessor to compare with; across the border between
      // the runs the index may fall.
      const bool part_start = e == 0 || e == merged.even_count;
      if (mode == 1 && !part_start) {
        EXPECT_LT(merged.entries[e - 1].index, entry.index);
      }
    }
    for (const auto& [index, charge] : expected) EXPECT_FLOAT_EQ(got[index], charge) << index;
    // Wipes the marks of mode 2, so no merge starts on used scratch values.
    std::fill(values.begin(), values.end(), 0.0F);
  }
}

TEST_F(ListMergingTest, ModeTwoCollectsTheFirstListBeforeTheSecondInEachPart) {
  std::vector<float> values(125, 0.0F);
  const plain_grid target = cube_grid(5, 0, 0, 0, values.data());
  const plain_grid grid = cube_grid(5, 0, 0, 0);
  int even1 = 0;
  int even2 = 0;
  // Nodes 40, 2 and 60 are (0, 3, 1), (2, 0, 0) and (0, 2, 2), all even, so the result is a single
  // run. It reads 40, 2, 60, whereas the ascending order of mode 1 would start with 2.
  ChargeSource first = charge_source(grid, {{40, 1.0F}}, &even1);
  ChargeSource second = charge_source(grid, {{2, 1.0F}, {60, 2.0F}}, &even2);
  grid_charge_list a = first.list();
  a.even_count = even1;
  grid_charge_list b = second.list();
  b.even_count = even2;
  grid_charge_list merged;
  merge_charge_arrays(table, &merged, a, b, target, grid, grid, 2);
  ASSERT_EQ(merged.count, 3);
  ASSERT_EQ(merged.even_count, 3);
  EXPECT_EQ(merged.entries[0].index, 40);
  EXPECT_EQ(merged.entries[1].index, 2);
  EXPECT_EQ(merged.entries[2].index, 60);
}

TEST_F(ListMergingTest, ABoundaryListMergedWithItselfIsUnchanged) {
  const int n = 7;
  const std::size_t cells = static_cast<std::size_t>(n * n * n);
  std::vector<float> x(cells, 80.0F), y(cells, 80.0F), z(cells, 80.0F), scratch(cells, 0.0F);
  for (int k = 2; k <= 4; ++k)
    for (int j = 2; j <= 4; ++j)
      for (int i = 2; i <= 4; ++i) {
        const auto p = static_cast<std::size_t>(i + n * (j + n * k));
        // An x entry is the face between a node and its + neighbour, so the last face inside the
        // block starts at i = 3. The same holds on y and z.
        if (i < 4) x[p] = 2.0F;
        if (j < 4) y[p] = 2.0F;
        if (k < 4) z[p] = 2.0F;
      }
  const plain_grid grid = cube_grid(n, 0.5F, 0, 0, scratch.data());
  dielectric_boundary_list list;
  make_dielectric_boundary_list(table, {x.data(), y.data(), z.data(), nullptr, nullptr}, grid, &list, 2);
  ASSERT_GT(list.count, 0);
  list.outer_dielectric = 80.0F;
  list.inner_dielectric = 2.0F;
  dielectric_boundary_list merged;
  // The same grid three times makes the offsets zero, and the smaller of two equal faces is that
  // face, so the list should come back as it went in, apart from rounding.
  merge_dielectric_arrays(table, &merged, list, list, grid, grid, grid);
  ASSERT_EQ(merged.count, list.count);
  EXPECT_EQ(merged.even_count, list.even_count);
  EXPECT_EQ(merged.outer_dielectric, 80.0F);
  EXPECT_EQ(merged.inner_dielectric, 2.0F);
  for (int e = 0; e < list.count; ++e) {
    EXPECT_EQ(merged.entries[e].index, list.entries[e].index);
    EXPECT_NEAR(merged.entries[e].diagonal, list.entries[e].diagonal, 1e-3F);
    for (int f = 0; f < 6; ++f) EXPECT_NEAR(merged.entries[e].weights[f], list.entries[e].weights[f], 1e-6F);
  }
  // The source array is still the source's.
  EXPECT_NE(merged.entries, list.entries);
}

TEST_F(ListMergingTest, ANodeInBothListsTakesTheSmallerDielectricOfEveryFace) {
  const plain_grid grid = cube_grid(5, 0, 0, 0);
  const plain_grid target = cube_grid(7, 0, 0, 0);  // offsets (1, 1, 1)
  // On the 5^3 grid 32 = (2, 1, 1) is even and 31 = (1, 1, 1) odd; the odd
  // offsets put the odd parts into the target's even part.
  std::vector<boundary_entry> a = {boundary_from_faces(32, {80, 80, 80, 80, 80, 2}),
                                   boundary_from_faces(31, {2, 80, 80, 80, 80, 80})};
  std::vector<boundary_entry> b = {boundary_from_faces(31, {80, 2, 80, 80, 80, 80})};
  dielectric_boundary_list first;
  first.entries = a.data();
  first.count = 2;
  first.even_count = 1;
  first.nx = first.ny = first.nz = 5;
  first.inner_dielectric = 2.0F;
  first.outer_dielectric = 80.0F;
  // Copies the sizes and dielectrics; the pointer and counts are then replaced. Its one node is
  // odd, hence the even count of 0.
  dielectric_boundary_list second = first;
  second.entries = b.data();
  second.count = 1;
  second.even_count = 0;
  second.inner_dielectric = 4.0F;  // differing dielectrics only warn; the first's win
  dielectric_boundary_list merged;
  merge_dielectric_arrays(table, &merged, first, second, target, grid, grid);
  ASSERT_EQ(merged.count, 2);
  ASSERT_EQ(merged.even_count, 1);
  const boundary_entry& common = merged.entries[0];
  EXPECT_EQ(common.index, (1 + 1) + 7 * ((1 + 1) + 7 * (1 + 1)));
  // Face by face the smaller of 2 and 80 wins: the first list supplies face 0 and the second face
  // 1, for a sum of 2 + 2 + 4 * 80 = 324.
  const float expected_faces[6] = {2, 2, 80, 80, 80, 80};
  EXPECT_NEAR(common.diagonal, 324.0F, 1e-3F);
  for (int f = 0; f < 6; ++f) EXPECT_NEAR(face_of(common, f), expected_faces[f], 1e-4F) << f;
  EXPECT_EQ(merged.entries[1].index, 3 + 7 * (2 + 7 * 2));
  EXPECT_NEAR(face_of(merged.entries[1], 5), 2.0F, 1e-4F);
  EXPECT_EQ(merged.inner_dielectric, 2.0F);
}

TEST_F(ListMergingTest, GridsOffTheTargetLatticeEndTheProcess) {
  const plain_grid target = cube_grid(9, 0, 0, 0);
  // A centre off by 0.5 gives an x offset of 2.5, which is no whole number of nodes.
  const plain_grid shifted = cube_grid(5, 0.5F, 0, 0);
  // This grid spans 1 to 5 on x, but the target ends at 4.
  const plain_grid reaching_out = cube_grid(5, 3, 0, 0);
  grid_charge_list empty;
  grid_charge_list merged;
  // The merge ends the process, so gtest runs it in a child process and checks the exit code
  // there.
  EXPECT_EXIT(merge_charge_arrays(table, &merged, empty, empty, target, target, shifted, 1),
              ::testing::ExitedWithCode(tk::kExitGridsMisaligned), "");
  EXPECT_EXIT(merge_charge_arrays(table, &merged, empty, empty, target, reaching_out, target, 1),
              ::testing::ExitedWithCode(tk::kExitGridsMisaligned), "");
}

TEST_F(ListMergingTest, ListsThatDoNotFitTheirGridsLeaveTheDestinationAlone) {
  std::vector<float> values(125, 0.0F);
  const plain_grid target = cube_grid(5, 0, 0, 0, values.data());
  const plain_grid grid = cube_grid(3, 0, 0, 0);
  std::vector<grid_charge_entry> outside(1);
  // A 3^3 grid has the indices 0 to 26.
  outside[0].index = 27;  // past the 3^3 grid
  grid_charge_list bad;
  bad.entries = outside.data();
  bad.count = 1;
  grid_charge_list empty;
  // A local object stands in as the destination's old array. The refused merge must neither free
  // nor replace it, which the pointer check relies on.
  grid_charge_entry kept;
  for (const int mode : {1, 2}) {
    grid_charge_list destination;
    destination.entries = &kept;
    destination.count = 1;
    vlt_test::printed([&] { merge_charge_arrays(table, &destination, bad, empty, target, grid, grid, mode); });
    EXPECT_EQ(destination.entries, &kept) << mode;
    EXPECT_EQ(destination.count, 1);
  }
  // Mode 2 needs the target's values as its scratch.
  grid_charge_list destination;
  plain_grid no_values = target;
  no_values.values = nullptr;
  vlt_test::printed([&] { merge_charge_arrays(table, &destination, empty, empty, no_values, grid, grid, 2); });
  EXPECT_EQ(destination.entries, nullptr);
  // Neither of the refused mode 2 merges may leave a mark in the target's values.
  EXPECT_EQ(std::count(values.begin(), values.end(), 0.0F), 125);
}

std::vector<boundary_entry> boundary_nodes(const std::vector<int>& nodes) {
  std::vector<boundary_entry> entries;
  for (const int node : nodes) entries.push_back(boundary_from_faces(node, {1, 2, 3, 4, 5, 6}));
  return entries;
}

TEST_F(ListMergingTest, CompareMatchesEvenNodesAndCopiesTheFirstListsFaces) {
  // The position in the list decides the part, not the number: the first four entries count as
  // even here. Nodes 5 and 9 occur in both of those parts, so two matches are expected.
  std::vector<boundary_entry> a = boundary_nodes({3, 5, 9, 12, 2});
  std::vector<boundary_entry> b = boundary_nodes({5, 7, 9, 11, 3});
  // The built diagonal is 1 + 2 + ... + 6 = 21; setting it to 1 shows which entries of the second
  // list get overwritten.
  for (boundary_entry& e : b) e.diagonal = 1.0F;
  dielectric_boundary_list first;
  first.entries = a.data();
  first.count = 5;
  first.even_count = 4;
  dielectric_boundary_list second = first;
  second.entries = b.data();
  // The odd parts (2 and 3) are not compared.
  EXPECT_EQ(compare_boundary_lists(first, second), 2);
  EXPECT_EQ(b[0].diagonal, a[1].diagonal);
  EXPECT_EQ(b[2].diagonal, a[2].diagonal);
  EXPECT_EQ(b[1].diagonal, 1.0F);
  EXPECT_EQ(b[4].diagonal, 1.0F);
}

TEST_F(ListMergingTest, SharedChargeNodesAreFoundWithinTheirParity) {
  std::vector<boundary_entry> nodes = boundary_nodes({10, 20, 11, 31});
  dielectric_boundary_list boundary;
  boundary.entries = nodes.data();
  boundary.count = 4;
  boundary.even_count = 2;
  std::vector<grid_charge_entry> charges(5);
  // The even parts share 10 and 20 and the odd parts share 31, which makes three.
  const int indices[5] = {10, 12, 20, 31, 33};
  for (int e = 0; e < 5; ++e) {
    charges[static_cast<std::size_t>(e)].index = indices[e];
    charges[static_cast<std::size_t>(e)].increment = static_cast<float>(e + 1);
  }
  grid_charge_list list;
  list.entries = charges.data();
  list.count = 5;
  list.even_count = 3;
  EXPECT_EQ(count_shared_boundary_nodes(boundary, list), 3);
  // One value per charge entry, in list order and not by node index. Entries 0, 2 and 3 are
  // shared, so their increments 1, 3 and 4 come off the 10s.
  std::vector<float> values(5, 10.0F);
  subtract_at_shared_nodes(values.data(), boundary, list);
  EXPECT_EQ(values, (std::vector<float>{9.0F, 10.0F, 7.0F, 6.0F, 10.0F}));
  // A node of the other parity does not count: 11 sits in the odd part.
  charges[1].index = 11;
  EXPECT_EQ(count_shared_boundary_nodes(boundary, list), 3);
}

}  // namespace
