/*
 * Checks the plain grid operations on small grids whose results can be worked out by hand. A test
 * builds a header with `shaped`, gives it storage through `OwnedGrid`, runs an operation, then
 * compares single nodes, return values or printed text. Nodes are stored with x fastest, so node
 * (i, j, k) sits at i + nx * (j + ny * k), and many tests fill an array with its own indices so
 * that a value tells which node it came from. Headers hold raw pointers, so copying one shares the
 * arrays behind it; several tests rely on that and one has to undo it.
 */
#include "toolkit/grids/plain/plain_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/support/printed.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using grid_testing::node_index;
using vlt_test::printed;

class PlainGrid : public grid_testing::GridTest {};

// Builds a header without arrays. The inverse is stored along with the spacing because the two
// must agree, and the spacing must not be zero here; a test that needs zero spacing sets it
// afterwards.
plain_grid shaped(int nx, int ny, int nz, float spacing, float cx = 0.0F, float cy = 0.0F, float cz = 0.0F) {
  plain_grid grid;
  grid.nx = nx;
  grid.ny = ny;
  grid.nz = nz;
  grid.spacing = spacing;
  grid.inverse_spacing = 1.0F / spacing;
  grid.centre[0] = cx;
  grid.centre[1] = cy;
  grid.centre[2] = cz;
  return grid;
}

// A grid with its own value array, filled with `fill`.
struct OwnedGrid {
  plain_grid grid;
  std::vector<float> values;
  std::vector<std::int32_t> integers;
  // The arrays are sized from the header's node count and must keep that size, since the header
  // stores raw pointers into them. Copying an OwnedGrid copies those pointers too, so the copy's
  // header still refers to the first object's arrays until it is pointed at its own.
  OwnedGrid(plain_grid shape, float fill) : grid(shape) {
    values.assign(static_cast<std::size_t>(vlt::toolkit::grid_node_count(shape)), fill);
    integers.assign(values.size(), 0);
    grid.values = values.data();
    grid.integers = integers.data();
  }
  float at(std::int64_t i, std::int64_t j, std::int64_t k) const {
    return values[static_cast<std::size_t>(node_index(grid, i, j, k))];
  }
};

// The weights 1, 10 and 100 keep the axes apart, so swapped coordinates change the result. At the
// low corner (0.25, 1.5, 2.75) it gives 0.25 + 15 + 275.
float position_code(float x, float y, float z) { return x + 10.0F * y + 100.0F * z; }

TEST_F(PlainGrid, NodesLieAroundTheCentreWithXFastest) {
  // With 4 nodes of spacing 0.5 the x axis is 1.5 long, and half of that either side of centre 1
  // gives 0.25 to 1.75. The three different counts would expose a mixed-up axis order.
  OwnedGrid owned(shaped(4, 3, 2, 0.5F, 1.0F, 2.0F, 3.0F), 0.0F);
  float low[3];
  float high[3];
  EXPECT_EQ(grid_extents(owned.grid, &low[0], &low[1], &low[2], &high[0], &high[1], &high[2]), 1);
  EXPECT_FLOAT_EQ(low[0], 0.25F);
  EXPECT_FLOAT_EQ(high[0], 1.75F);
  EXPECT_FLOAT_EQ(low[1], 1.5F);
  EXPECT_FLOAT_EQ(high[1], 2.5F);
  EXPECT_FLOAT_EQ(low[2], 2.75F);
  EXPECT_FLOAT_EQ(high[2], 3.25F);
  EXPECT_EQ(printed([&] { grid_print_extents(owned.grid); }),
            "grid extents are: 0.250000 to 1.750000, 1.500000 to 2.500000, 2.750000 to 3.250000\n");

  EXPECT_EQ(grid_fill_function(owned.grid, position_code), 1);
  // Index 0 is the low corner, index 1 one step along x, 4 one along y,
  // 12 one along z, 23 the high corner.
  EXPECT_FLOAT_EQ(owned.values[0], 0.25F + 15.0F + 275.0F);
  EXPECT_FLOAT_EQ(owned.values[1], 0.75F + 15.0F + 275.0F);
  EXPECT_FLOAT_EQ(owned.values[4], 0.25F + 20.0F + 275.0F);
  EXPECT_FLOAT_EQ(owned.values[12], 0.25F + 15.0F + 325.0F);
  EXPECT_FLOAT_EQ(owned.values[23], 1.75F + 25.0F + 325.0F);

  // The return value is the number of nodes written, 4 * 3 * 2 = 24.
  EXPECT_EQ(grid_fill_values(owned.grid, 7.0F), 24);
  EXPECT_FLOAT_EQ(owned.values[23], 7.0F);
  // A flag of 0 must leave the values as they are; only the second call, with 1, zeroes them.
  grid_clear_values(&owned.grid, 0);
  EXPECT_FLOAT_EQ(owned.values[5], 7.0F);
  grid_clear_values(&owned.grid, 1);
  EXPECT_FLOAT_EQ(owned.values[5], 0.0F);
}

TEST_F(PlainGrid, CentreIndexHalvesEachCountByAShift) {
  struct Case {
    int nx, ny, nz, expected;
  };
  // The expected values fit (n - 1) >> 1 on each axis: 4 nodes give 1, so the index is 1 + 4 + 16
  // = 21, and 5 nodes give 2, so it is 2 + 10 + 50 = 62. The empty axis tells a shift from a
  // division: -1 >> 1 stays -1, while -1 / 2 would be 0.
  for (const Case& c : {Case{4, 4, 4, 21}, Case{5, 5, 5, 62}, Case{1, 1, 1, 0}, Case{3, 4, 1, 4}, Case{0, 1, 1, -1}}) {
    const plain_grid grid = shaped(c.nx, c.ny, c.nz, 1.0F);
    EXPECT_EQ(grid_centre_index(&grid), c.expected) << c.nx << " " << c.ny << " " << c.nz;
  }
}

TEST_F(PlainGrid, GridAroundPointsCoversTheirBoxWithMargins) {
  // The two points span 2, 1 and 1 along the axes, and the box centre is (1, 0.5, -0.5). The
  // differing margins 1, 0.5 and 0 show which margin goes to which axis.
  const std::vector<float> points = {0.0F, 0.0F, 0.0F, 2.0F, 1.0F, -1.0F};
  char name[] = "kept";
  plain_grid grid = shaped(2, 2, 2, 1.0F);
  float dummy = 0.0F;
  // Presets a value pointer and a name to show that they are treated differently: the new shape no
  // longer fits the old array, so the pointer is reset to null, while the name is kept.
  grid.values = &dummy;
  grid.name = name;
  EXPECT_EQ(grid_around_points(points.data(), 2, 1.0F, 0.5F, 0.0F, 0.5F, &grid), 1);
  EXPECT_FLOAT_EQ(grid.centre[0], 1.0F);
  EXPECT_FLOAT_EQ(grid.centre[1], 0.5F);
  EXPECT_FLOAT_EQ(grid.centre[2], -0.5F);
  EXPECT_EQ(grid.nx, 11);  // (2 + 2) / 0.5 + 3
  EXPECT_EQ(grid.ny, 7);   // (1 + 1) / 0.5 + 3
  EXPECT_EQ(grid.nz, 5);   // 1 / 0.5 + 3
  EXPECT_FLOAT_EQ(grid.inverse_spacing, 2.0F);
  EXPECT_EQ(grid.values, nullptr);
  EXPECT_EQ(grid.integers, nullptr);
  EXPECT_EQ(grid.name, name);

  // A refused call must leave the header exactly as it was, which the byte comparison below checks
  // after three refusals: zero spacing, no points, and a spacing of 1e-30, which would need about
  // 4e30 nodes along x, far more than an int can hold.
  const plain_grid before = grid;
  EXPECT_EQ(grid_around_points(points.data(), 2, 1.0F, 1.0F, 1.0F, 0.0F, &grid), 0);
  EXPECT_EQ(grid_around_points(points.data(), 0, 1.0F, 1.0F, 1.0F, 0.5F, &grid), 0);
  EXPECT_EQ(grid_around_points(points.data(), 2, 1.0F, 1.0F, 1.0F, 1e-30F, &grid), 0);
  EXPECT_EQ(std::memcmp(&before, &grid, sizeof grid), 0);
}

TEST_F(PlainGrid, OffsetFindsTheSmallerGridsFirstNodeOrRefuses) {
  int o[3] = {-9, -9, -9};
  // The offset is half the difference in counts plus the centre shift in nodes. Along z that is
  // (11 - 5) / 2 - 0.5 / 0.5 = 2.
  EXPECT_EQ(grid_offset(shaped(11, 11, 11, 0.5F), shaped(5, 5, 5, 0.5F, 1.0F, 0.0F, -0.5F), &o[0], &o[1], &o[2]), 1);
  EXPECT_EQ(o[0], 5);  // 0.5 * 6 + 2
  EXPECT_EQ(o[1], 3);
  EXPECT_EQ(o[2], 2);

  print_standard();
  // A centre shift of 1.25 is 2.5 spacings, so the smaller grid's nodes fall midway between the
  // larger one's and no whole offset exists. The message shows the nearest whole number, 3, beside
  // the shift.
  std::string text = printed(
      [&] { EXPECT_EQ(grid_offset(shaped(9, 9, 9, 0.5F), shaped(3, 3, 3, 0.5F, 1.25F), &o[0], &o[1], &o[2]), 0); });
  EXPECT_EQ(text,
            "grids are offset from each other in the x direction! 3 2.500000\n"
            "centers are: 1.250000 0.000000 0.000000 and 0.000000 0.000000 0.000000\n"
            "spacings are: 0.500000 0.500000\n");
  // Along z a shift of 0.2 is 0.4 spacings, nearest whole number 0. The two lines about centres
  // and spacings appear with the x message but not with this one.
  text = printed([&] {
    EXPECT_EQ(grid_offset(shaped(9, 9, 9, 0.5F), shaped(3, 3, 3, 0.5F, 0.0F, 0.0F, 0.2F), &o[0], &o[1], &o[2]), 0);
  });
  EXPECT_EQ(text, "grids are offset from each other in the z direction! 0 0.400000\n");
  text =
      printed([&] { EXPECT_EQ(grid_offset(shaped(9, 9, 9, 0.5F), shaped(3, 3, 3, 0.25F), &o[0], &o[1], &o[2]), 0); });
  EXPECT_EQ(text, "cant add grids as the spacings are not consistent:to 0.500000 from 0.250000\n");
}

// A 4 x 4 x 4 smaller grid placed at larger nodes 3 .. 6, 1 .. 4 and
// -1 .. 2 of a 6 x 6 x 6 grid: only 3 x 4 x 3 nodes overlap.
TEST_F(PlainGrid, SubgridOperationsTouchOnlyTheOverlap) {
  struct Case {
    int operation;
    float expected;
    const char* message;
  };
  print_standard();
  for (const Case& c :
       {Case{kGridAdd, 3.0F, "36 elements added\n"}, Case{kGridSubtract, -1.0F, "36 elements subtracted\n"},
        Case{kGridPut, 2.0F, "36 elements put\n"}}) {
    // Both grids are built afresh for each operation, because the previous one changed the larger
    // grid. Starting from 1 and 2, the three operations give three different results: 3, -1 and 2.
    OwnedGrid larger(shaped(6, 6, 6, 1.0F), 1.0F);
    OwnedGrid smaller(shaped(4, 4, 4, 1.0F, 2.0F, 0.0F, -2.0F), 2.0F);
    EXPECT_EQ(printed([&] { EXPECT_EQ(grid_combine_subgrid(&larger.grid, smaller.grid, c.operation), 1); }), c.message);
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
          // The larger grid's own bounds supply the missing limits i <= 5 and k >= 0. That leaves
          // 3 * 4 * 3 = 36 nodes, the number in the message; the others must keep their 1.
          const bool overlap = i >= 3 && j >= 1 && j <= 4 && k <= 2;
          EXPECT_FLOAT_EQ(larger.at(i, j, k), overlap ? c.expected : 1.0F) << i << " " << j << " " << k;
        }
  }
  OwnedGrid larger(shaped(6, 6, 6, 1.0F), 1.0F);
  // The offset along x would be (6 - 4) / 2 + 0.5 = 1.5 nodes, so the grids cannot be lined up and
  // the call returns 0.
  OwnedGrid misaligned(shaped(4, 4, 4, 1.0F, 0.5F), 2.0F);
  EXPECT_EQ(grid_add_subgrid(&larger.grid, misaligned.grid), 0);
  // This header shares the larger grid's value array, so the loop at the end checks both refused
  // calls for stray writes.
  plain_grid flat = larger.grid;
  flat.spacing = 0.0F;
  EXPECT_EQ(printed([&] { EXPECT_EQ(grid_put_subgrid(&flat, misaligned.grid), 0); }), "ZERO grid spacing!\n");
  for (const float value : larger.values) EXPECT_FLOAT_EQ(value, 1.0F);
}

TEST_F(PlainGrid, FacesAndInterior) {
  OwnedGrid owned(shaped(4, 4, 4, 1.0F), 1.0F);
  // Faces are scaled one after another, so a node on several of them is multiplied once for each:
  // a corner becomes 2 * 2 * 2 = 8.
  grid_scale_faces(owned.grid, 2.0F);
  EXPECT_FLOAT_EQ(owned.at(0, 0, 0), 8.0F);  // corner: three faces
  EXPECT_FLOAT_EQ(owned.at(3, 3, 3), 8.0F);
  EXPECT_FLOAT_EQ(owned.at(1, 0, 0), 4.0F);  // edge: two faces
  EXPECT_FLOAT_EQ(owned.at(1, 2, 0), 2.0F);
  EXPECT_FLOAT_EQ(owned.at(1, 2, 2), 1.0F);  // interior

  // The returned 3 is not the number of nodes cleared: the interior of a 4 x 4 x 4 grid is 2 x 2 x
  // 2, or 8 nodes.
  EXPECT_EQ(grid_zero_interior(owned.grid), 3);
  EXPECT_FLOAT_EQ(owned.at(1, 2, 2), 0.0F);
  EXPECT_FLOAT_EQ(owned.at(1, 2, 0), 2.0F);
  // Setting overwrites where scaling multiplied, so shared edges and corners also end at 5 and the
  // count below finds the 56 nodes outside the interior.
  grid_set_faces(owned.grid, 5.0F);
  int faces = 0;
  for (const float value : owned.values) faces += value == 5.0F ? 1 : 0;
  EXPECT_EQ(faces, 64 - 8);
  // The whole array is zero after this only because the interior was cleared earlier; the order of
  // these calls matters.
  grid_zero_faces(owned.grid);
  for (const float value : owned.values) EXPECT_FLOAT_EQ(value, 0.0F);

  // A 2 x 2 x 2 grid has no interior and each node lies on three faces, so the 8 nodes give 8 * 3
  // = 24 printed lines.
  OwnedGrid small(shaped(2, 2, 2, 1.0F), 0.0F);
  for (std::size_t n = 0; n < small.values.size(); ++n) small.values[n] = static_cast<float>(n);
  print_standard();
  const std::string text = printed([&] { grid_print_faces(small.grid); });
  // Six faces of four nodes each; the face k = 0 first, in index order,
  // then k = 1, then i = 0 (nodes 0, 2, 4, 6).
  const std::string opening =
      "0 0.000000\n1 1.000000\n2 2.000000\n3 3.000000\n4 4.000000\n5 5.000000\n6 6.000000\n7 7.000000\n"
      "0 0.000000\n2 2.000000\n4 4.000000\n6 6.000000\n";
  EXPECT_EQ(text.substr(0, opening.size()), opening);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
}

TEST_F(PlainGrid, CentreBoxesComeFromTheMiddleOfTheLargerGrid) {
  OwnedGrid larger(shaped(5, 5, 5, 1.0F), 0.0F);
  for (std::size_t n = 0; n < larger.values.size(); ++n) {
    larger.values[n] = static_cast<float>(n);
    // The offset of 1000 keeps the integers distinct from the values, so a mix-up of the two
    // arrays would show.
    larger.integers[n] = static_cast<std::int32_t>(n) + 1000;
  }
  OwnedGrid smaller(shaped(3, 3, 3, 1.0F), -1.0F);
  // The box starts at (5 - 3) / 2 = 1 on each axis, so the first value is 1 + 5 + 25 = 31 and the
  // last is 3 + 15 + 75 = 93.
  grid_copy_centre_box(smaller.grid, larger.grid);
  EXPECT_FLOAT_EQ(smaller.values[0], 31.0F);   // larger (1, 1, 1)
  EXPECT_FLOAT_EQ(smaller.values[26], 93.0F);  // larger (3, 3, 3)
  EXPECT_EQ(smaller.integers[1], 1032);

  // The same move inside the larger grid's own arrays.
  plain_grid in_place = larger.grid;
  // The header already holds the new counts, so the old ones have to be passed separately; without
  // them the source rows could not be found. Source and target share one array, and the result is
  // packed into its first 27 entries. The earlier copy in `smaller` is the reference.
  in_place.nx = in_place.ny = in_place.nz = 3;
  grid_shrink_to_centre(in_place, 5, 5, 5);
  for (std::size_t n = 0; n < 27; ++n) {
    EXPECT_FLOAT_EQ(larger.values[n], smaller.values[n]);
    EXPECT_EQ(larger.integers[n], smaller.integers[n]);
  }
  // An even difference of counts halves toward zero: 4 in 5 starts at 0.
  OwnedGrid four(shaped(4, 4, 4, 1.0F), 0.0F);
  OwnedGrid source(shaped(5, 5, 5, 1.0F), 0.0F);
  for (std::size_t n = 0; n < source.values.size(); ++n) source.values[n] = static_cast<float>(n);
  // The counts differ by 1, which halves to 0, so the box covers nodes 0 to 3 on each axis and its
  // last value comes from (3, 3, 3): 3 + 15 + 75 = 93.
  grid_copy_centre_box(four.grid, source.grid);
  EXPECT_FLOAT_EQ(four.values[0], 0.0F);
  EXPECT_FLOAT_EQ(four.values[63], 93.0F);
}

TEST_F(PlainGrid, ParityPackingTakesOneColourOfTheInterior) {
  OwnedGrid owned(shaped(5, 5, 5, 1.0F), 0.0F);
  for (std::size_t n = 0; n < owned.values.size(); ++n) owned.values[n] = static_cast<float>(n);
  for (const int parity : {0, 1}) {
    // Node values run from 0 to 124, so -1 marks entries the packing did not write.
    std::vector<float> dense(27, -1.0F);
    grid_pack_parity(owned.grid, dense.data(), 1, parity);
    // Among the coordinates 1 to 3 two are odd and one is even. An odd sum takes three odd
    // coordinates (8 nodes) or just one (3 * 2 = 6), giving 14; the other 13 interior nodes have
    // an even sum.
    const int expected = parity == 0 ? 13 : 14;
    for (int m = 0; m < 27; ++m) {
      if (m >= expected) {
        EXPECT_FLOAT_EQ(dense[m], -1.0F);
        continue;
      }
      const auto index = static_cast<int>(dense[m]);
      // Each packed value is the index of its node, so it can be split back into i, j and k to
      // check where it came from.
      const int i = index % 5, j = (index / 5) % 5, k = index / 25;
      EXPECT_TRUE(i >= 1 && i <= 3 && j >= 1 && j <= 3 && k >= 1 && k <= 3) << index;
      EXPECT_EQ((i + j + k) % 2, parity) << index;
      if (m > 0) {
        EXPECT_GT(dense[m], dense[m - 1]);
      }
    }
    EXPECT_FLOAT_EQ(dense[0], parity == 0 ? 32.0F : 31.0F);  // (2, 1, 1) or (1, 1, 1)

    std::vector<float> doubled(dense);
    for (float& value : doubled) value *= 2.0F;
    OwnedGrid copy = owned;
    // The copied header still points at the first object's array. Without this line the unpacking
    // would overwrite `owned`, which serves as the reference here and in the next round.
    copy.grid.values = copy.values.data();
    // With 0 in place of 1 the move goes the other way, from the dense array back into the grid.
    grid_pack_parity(copy.grid, doubled.data(), 0, parity);
    for (int m = 0; m < expected; ++m)
      EXPECT_FLOAT_EQ(copy.values[static_cast<std::size_t>(dense[m])], 2.0F * dense[m]);
    // Counting the changes proves that no other node was written. Doubling does alter each packed
    // value, since the interior starts at 31 and holds no zero.
    int changed = 0;
    for (std::size_t n = 0; n < copy.values.size(); ++n) changed += copy.values[n] != owned.values[n] ? 1 : 0;
    EXPECT_EQ(changed, expected);
  }
}

TEST_F(PlainGrid, CopyKeepsNameAndValuesInTheOwnersTable) {
  const int table = make_memory_table(0);
  OwnedGrid source(shaped(2, 3, 4, 0.5F, 1.0F, 2.0F, 3.0F), 4.0F);
  char name[] = "sigmoidal";
  source.grid.name = name;
  plain_grid destination;
  std::int32_t untouched = 0;
  // A recognisable pointer is planted here to show that the copy leaves the destination's integers
  // alone.
  destination.integers = &untouched;
  grid_copy(table, &destination, source.grid, 1);
  EXPECT_EQ(destination.nx, 2);
  EXPECT_EQ(destination.nz, 4);
  EXPECT_FLOAT_EQ(destination.centre[2], 3.0F);
  EXPECT_FLOAT_EQ(destination.inverse_spacing, 2.0F);
  EXPECT_EQ(destination.integers, &untouched);
  ASSERT_NE(destination.name, nullptr);
  EXPECT_STREQ(destination.name, "sigmoidal");
  EXPECT_EQ(get_named_array("grid_new->name", table), destination.name);
  EXPECT_EQ(get_named_array("grid_new.val", table), destination.values);
  for (int n = 0; n < 24; ++n) EXPECT_FLOAT_EQ(destination.values[n], 4.0F);

  // A second copy of no larger size reuses both arrays.
  float* const values = destination.values;
  char* const kept_name = destination.name;
  char shorter[] = "linear";
  source.grid.name = shorter;
  // "linear" needs 7 bytes and the array made for "sigmoidal" has at least 10, while the 24 values
  // are unchanged in number. Unchanged addresses show that nothing was allocated anew.
  grid_copy(table, &destination, source.grid, 1);
  EXPECT_EQ(destination.values, values);
  EXPECT_EQ(destination.name, kept_name);
  EXPECT_STREQ(destination.name, "linear");

  // Without an owner or a name, the name stays; without copy_values the
  // values stay.
  plain_grid bare;
  grid_copy(0, &bare, source.grid, 0);
  EXPECT_EQ(bare.name, nullptr);
  EXPECT_EQ(bare.values, nullptr);
  EXPECT_EQ(bare.ny, 3);
}

TEST_F(PlainGrid, SpreadingShares) {
  // One source node at (0.25, 0.5, 0) on a destination of unit spacing
  // with node 0 at -1: index position (1.25, 1.5, 1).
  OwnedGrid destination(shaped(3, 3, 3, 1.0F), 0.0F);
  OwnedGrid point(shaped(1, 1, 1, 1.0F, 0.25F, 0.5F, 0.0F), 8.0F);
  // The value 8 is split by distance on each axis: 0.75 and 0.25 along x, halves along y, and all
  // of it on one node along z. So (1, 1, 1) gets 8 * 0.75 * 0.5 = 3 and (2, 1, 1) gets 8 * 0.25 *
  // 0.5 = 1; the shares add up to 8 again.
  grid_spread_onto(point.grid, destination.grid);
  EXPECT_FLOAT_EQ(destination.at(1, 1, 1), 3.0F);
  EXPECT_FLOAT_EQ(destination.at(2, 1, 1), 1.0F);
  EXPECT_FLOAT_EQ(destination.at(1, 2, 1), 3.0F);
  EXPECT_FLOAT_EQ(destination.at(2, 2, 1), 1.0F);
  float total = 0.0F;
  for (const float value : destination.values) total += value;
  EXPECT_FLOAT_EQ(total, 8.0F);

  // A source on the destination's own nodes lands on them, its last nodes
  // included, and nothing is written past the array.
  OwnedGrid same(shaped(4, 3, 2, 0.5F, 1.0F), 0.0F);
  OwnedGrid values(shaped(4, 3, 2, 0.5F, 1.0F), 0.0F);
  for (std::size_t n = 0; n < values.values.size(); ++n) values.values[n] = static_cast<float>(n + 1);
  grid_spread_onto(values.grid, same.grid);
  for (std::size_t n = 0; n < same.values.size(); ++n) EXPECT_FLOAT_EQ(same.values[n], static_cast<float>(n + 1));

  // This grid's x nodes lie at 9.5 and 10.5, far beyond the target's -1 to 1, so its values must
  // be dropped and not pushed onto the nearest edge.
  OwnedGrid far(shaped(2, 2, 2, 1.0F, 10.0F), 1.0F);
  OwnedGrid untouched(shaped(3, 3, 3, 1.0F), 0.0F);
  grid_spread_onto(far.grid, untouched.grid);
  for (const float value : untouched.values) EXPECT_FLOAT_EQ(value, 0.0F);
}

TEST_F(PlainGrid, GradientArraysHoldForwardDifferences) {
  plain_grid grid = shaped(3, 2, 2, 0.5F);
  const std::size_t n = 12;
  // The array comes from the tracked allocator because the gradient call enlarges it to four times
  // its size: the values, then the x, y and z differences, 12 floats each.
  grid.values = static_cast<float*>(vq_memory_alloc(n * sizeof(float)));
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) grid.values[node_index(grid, i, j, k)] = static_cast<float>(i * i + 3 * j + 5 * k);
  EXPECT_EQ(grid_gradient_arrays(&grid), 1);
  EXPECT_GE(vq_memory_allocated_to_pointer(grid.values), 4 * n * sizeof(float));
  // These pointers are taken after the call because enlarging the array may have moved it.
  const float* dx = grid.values + n;
  const float* dy = grid.values + 2 * n;
  const float* dz = grid.values + 3 * n;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j) {
      EXPECT_FLOAT_EQ(dx[node_index(grid, 0, j, k)], 2.0F);  // (1 - 0) / 0.5
      EXPECT_FLOAT_EQ(dx[node_index(grid, 1, j, k)], 6.0F);  // (4 - 1) / 0.5
      EXPECT_FLOAT_EQ(dx[node_index(grid, 2, j, k)], 6.0F);  // repeats the node before
      for (int i = 0; i < 3; ++i) {
        // The function rises by 3 per step in j and by 5 per step in k, so the differences are 3 /
        // 0.5 = 6 and 5 / 0.5 = 10. They hold on the last nodes as well, which repeat their
        // neighbour.
        EXPECT_FLOAT_EQ(dy[node_index(grid, i, j, k)], 6.0F);
        EXPECT_FLOAT_EQ(dz[node_index(grid, i, j, k)], 10.0F);
      }
    }
  vq_memory_free(grid.values);

  // A single node along an axis has nothing to differ from.
  std::vector<float> line(4 * 3, 0.0F);
  plain_grid column = shaped(1, 1, 3, 1.0F);
  line[0] = 1.0F;
  line[1] = 2.0F;
  line[2] = 4.0F;
  column.values = line.data();
  EXPECT_EQ(grid_gradient_arrays(&column), 1);
  EXPECT_FLOAT_EQ(line[3], 0.0F);
  EXPECT_FLOAT_EQ(line[9], 1.0F);
  EXPECT_FLOAT_EQ(line[10], 2.0F);
  EXPECT_FLOAT_EQ(line[11], 2.0F);
}

}  // namespace
