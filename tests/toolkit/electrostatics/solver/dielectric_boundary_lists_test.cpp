/*
 * Tests the lists of nodes whose six faces are not all equal, built from x, y and z face maps, and
 * the index range per grid line taken from such a list. Even nodes come first, then odd ones, and
 * a weight is the face's share of the diagonal less 1/6, so a node with equal faces would have six
 * zeros. Mode 2 scans the grid, while mode 1 searches outward from a seed and marks its progress
 * in the grid's values, which is why Level carries a scratch array.
 */
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

namespace tk = vlt::toolkit;

// Face maps of an n^3 grid, every face 1 to start with.
struct Level {
  explicit Level(int n) : n(n), x(cells(n), 1.0F), y(cells(n), 1.0F), z(cells(n), 1.0F), scratch(cells(n), 0.0F) {}
  static std::size_t cells(int n) { return static_cast<std::size_t>(n) * n * n; }
  int at(int i, int j, int k) const { return i + n * (j + n * k); }
  level_face_maps maps() { return {x.data(), y.data(), z.data(), nullptr, nullptr}; }
  plain_grid grid() {
    plain_grid g;
    g.values = scratch.data();
    g.nx = g.ny = g.nz = n;
    g.spacing = g.inverse_spacing = 1.0F;
    return g;
  }
  // Faces of the cube [lo, hi]^3 of nodes take value: every face with both
  // ends in the cube.
  void inner_cube(int lo, int hi, float value) {
    for (int k = lo; k <= hi; ++k)
      for (int j = lo; j <= hi; ++j)
        for (int i = lo; i <= hi; ++i) {
          const auto p = static_cast<std::size_t>(at(i, j, k));
          // An x face is stored at its lower node, so the one at i = hi would leave the cube and
          // keeps its value; y and z work alike.
          if (i < hi) x[p] = value;
          if (j < hi) y[p] = value;
          if (k < hi) z[p] = value;
        }
  }
  int n;
  std::vector<float> x, y, z, scratch;
};

class DielectricBoundaryListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    table = make_memory_table(0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  int table = 0;
};

TEST_F(DielectricBoundaryListsTest, UniformFacesAndGridsWithoutInteriorGiveEmptyLists) {
  for (const int n : {5, 2}) {
    Level level(n);
    dielectric_boundary_list list;
    // A stale count, which the builder has to overwrite even when the grid has no interior node,
    // as with n = 2.
    list.count = 3;
    make_dielectric_boundary_list(table, level.maps(), level.grid(), &list, 2);
    EXPECT_EQ(list.count, 0) << n;
    EXPECT_EQ(list.even_count, 0);
    EXPECT_EQ(list.nx, n);
  }
}

TEST_F(DielectricBoundaryListsTest, OneDifferentXFaceMakesTwoNormalisedEntriesOfEachParity) {
  Level level(5);
  const int n = level.at(2, 2, 2);  // even
  // This one face is the x+ face of node n and the x- face of node n + 1, so it puts both nodes in
  // the list.
  level.x[static_cast<std::size_t>(n)] = 7.0F;
  dielectric_boundary_list list;
  for (const int mode : {2, 3, 1}) {
    make_dielectric_boundary_list(table, level.maps(), level.grid(), &list, mode);
    ASSERT_EQ(list.count, 2) << mode;
    EXPECT_EQ(list.even_count, 1);
    const boundary_entry& even = list.entries[0];
    const boundary_entry& odd = list.entries[1];
    EXPECT_EQ(even.index, n);
    EXPECT_EQ(odd.index, n + 1);
    // Five faces of 1 and one of 7 add up to 12.
    EXPECT_FLOAT_EQ(even.diagonal, 12.0F);
    EXPECT_NEAR(even.weights[kFaceXPlus], 7.0 / 12.0 - 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(odd.weights[kFaceXMinus], 7.0 / 12.0 - 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(odd.weights[kFaceYPlus], 1.0 / 12.0 - 1.0 / 6.0, 1e-6);
    float sum = 0.0F;
    for (const float w : even.weights) sum += w;
    // The shares add up to 1 and six times 1/6 is taken off: 5/12 - 5 * 1/12 = 0.
    EXPECT_NEAR(sum, 0.0F, 1e-6F);
  }
  EXPECT_EQ(tk::table_of(table)->length(), 1);  // each build freed the array before it
}

TEST_F(DielectricBoundaryListsTest, SeededSearchFindsTheSameShellAsTheScanOnlyAroundTheSeed) {
  Level level(11);
  level.inner_cube(3, 7, 4.0F);  // around the middle lines
  dielectric_boundary_list scan;
  make_dielectric_boundary_list(table, level.maps(), level.grid(), &scan, 2);
  ASSERT_GT(scan.count, 0);
  // Set after the scan, so that the seeded search would return extra entries if it looked beyond
  // the shell around the middle.
  level.x[static_cast<std::size_t>(level.at(1, 1, 1))] = 9.0F;  // a separate spot in a corner
  // A nonzero fill lets the checks below tell written nodes from untouched ones.
  level.scratch.assign(level.scratch.size(), 5.0F);
  dielectric_boundary_list seeded;
  make_dielectric_boundary_list(table, level.maps(), level.grid(), &seeded, 1);
  ASSERT_EQ(seeded.count, scan.count);
  EXPECT_EQ(seeded.even_count, scan.even_count);
  for (int e = 0; e < scan.count; ++e) EXPECT_EQ(seeded.entries[e].index, scan.entries[e].index);
  EXPECT_EQ(level.scratch[0], 0.0F);                                     // faces end 0
  EXPECT_EQ(level.scratch[static_cast<std::size_t>(level.at(5, 5, 5))], 5.0F);  // the inside is not touched
}

// Pairs of (smallest i, largest i) are stored per line at 2 * (j + ny * k). A line without entries
// keeps the start pair (nx, 0), whose minimum exceeds its maximum, so a loop over it does nothing.
TEST_F(DielectricBoundaryListsTest, LineRangesTakeMinAndMaxPerLineAndIgnoreNegativeCounts) {
  const int nx = 6, ny = 3, nz = 2;
  // The array has 36 integers and the pairs take the first 12; the -9 shows whether anything
  // beyond them is written.
  std::vector<int> integers(static_cast<std::size_t>(nx * ny * nz), -9);
  plain_grid grid;
  grid.integers = integers.data();
  grid.nx = nx;
  grid.ny = ny;
  grid.nz = nz;
  std::vector<boundary_entry> entries(3);
  // The larger i comes first on purpose: the range may not depend on the order of the entries.
  entries[0].index = 4 + nx * (1 + ny * 1);  // line (1, 1)
  entries[1].index = 2 + nx * (1 + ny * 1);
  entries[2].index = 3 + nx * 2;  // line (2, 0)
  dielectric_boundary_list list;
  list.entries = entries.data();
  list.count = -3;  // switched off: every pair stays at its start
  boundary_line_ranges(grid, list);
  for (int line = 0; line < ny * nz; ++line) {
    EXPECT_EQ(integers[static_cast<std::size_t>(2 * line)], nx);
    EXPECT_EQ(integers[static_cast<std::size_t>(2 * line + 1)], 0);
  }
  list.count = 3;
  boundary_line_ranges(grid, list);
  // Line (1, 1) is number 4, so its pair sits at integers 8 and 9 and holds 2 and 4.
  EXPECT_EQ(integers[2 * (1 + ny * 1)], 2);
  EXPECT_EQ(integers[2 * (1 + ny * 1) + 1], 4);
  EXPECT_EQ(integers[2 * 2], 3);
  EXPECT_EQ(integers[2 * 2 + 1], 3);
  EXPECT_EQ(integers[2 * 0], nx);
  EXPECT_EQ(integers[static_cast<std::size_t>(2 * ny * nz)], -9);  // past the pairs
}

}  // namespace
