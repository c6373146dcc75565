// Whole-grid operations: arithmetic by operation name, re-sampling onto
// another grid, the summary, the integral and grids made from a box.

#include "toolkit/grids/object/grid_object_arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/toolkit/grids/object/grid_object_builders.h"

namespace {

using grid_testing::fill_floats;
using grid_testing::floats_of;
using grid_testing::grid_shape;
using grid_testing::GridTest;
using grid_testing::last_error;
using grid_testing::make_shaped_grid;
using grid_testing::shape_position;

// Different slopes per axis make a swapped axis visible. Being linear, the field also survives
// re-sampling without interpolation error.
double linear_field(double x, double y, double z) { return 1.5 + 0.5 * x - 0.25 * y + 2.0 * z; }
double quadratic_field(double x, double y, double z) { return x * x - y * z + 0.5; }

// Unequal counts, 3 * 4 * 5 = 60 nodes, so a wrong stride changes the result. Tests with flat
// arrays rely on this 60.
const grid_shape kSmall{{0.5F, -1.0F, 2.0F}, {3, 4, 5}, 0.5F};

class GridObjectArithmeticTest : public GridTest {
 protected:
  // Makes a new grid on each call and returns its handle, so a test may let an operation overwrite
  // it without affecting later cases.
  static int linear_grid() {
    const int grid = make_shaped_grid(kSmall);
    fill_floats(grid, kSmall, linear_field);
    return grid;
  }
  static int quadratic_grid() {
    const int grid = make_shaped_grid(kSmall);
    fill_floats(grid, kSmall, quadratic_field);
    return grid;
  }
};

// The operations store their result in the first grid and must leave the second as it was.
// Expected values are computed from the fields at the node positions, independently of the stored
// floats.
TEST_F(GridObjectArithmeticTest, FloatOperationsMatchTheFieldsNodeByNode) {
  struct float_case {
    int (*call)(int, int);
    double (*expected)(double a, double b);
  };
  const float_case cases[] = {
      {vq_add_grid_floats, [](double a, double b) { return a + b; }},
      {vq_subtract_grid_floats, [](double a, double b) { return a - b; }},
      {vq_multiply_grid_floats, [](double a, double b) { return a * b; }},
      {vq_set_grid_floats_from, [](double, double b) { return b; }},
  };
  for (const float_case& c : cases) {
    // Both grids are rebuilt per case because the previous operation replaced the floats of its
    // first grid.
    const int first = linear_grid();
    const int second = quadratic_grid();
    ASSERT_EQ(c.call(first, second), 1);
    const std::vector<float> result = floats_of(first);
    // Counts along with x fastest, then y, then z, which is the storage order: n = i + 3 * (j + 4
    // * k).
    int n = 0;
    for (int k = 0; k < kSmall.counts[2]; ++k)
      for (int j = 0; j < kSmall.counts[1]; ++j)
        for (int i = 0; i < kSmall.counts[0]; ++i, ++n) {
          const double x = shape_position(kSmall, 0, i);
          const double y = shape_position(kSmall, 1, j);
          const double z = shape_position(kSmall, 2, k);
          EXPECT_NEAR(result[n], c.expected(linear_field(x, y, z), quadratic_field(x, y, z)), 1e-5) << n;
        }
    // Index 7 is node (1, 2, 0), since 1 + 3 * 2 = 7. Exact equality holds because the second
    // grid's floats were stored and never recomputed.
    EXPECT_EQ(floats_of(second)[7],
              static_cast<float>(quadratic_field(shape_position(kSmall, 0, 1), shape_position(kSmall, 1, 2),
                                                 shape_position(kSmall, 2, 0))));
  }
}

// Negative zero equals zero and a NaN equals nothing, so an ordinary float comparison could not
// show that they were copied intact. The bit patterns are compared instead.
TEST_F(GridObjectArithmeticTest, SetFloatsCopiesEachWordExactly) {
  const int first = linear_grid();
  const int second = make_shaped_grid(kSmall);
  std::vector<float> words(60, 1.0F);
  words[0] = -0.0F;
  words[1] = std::bit_cast<float>(0x7FC01234U);  // a NaN with a payload
  vq_set_grid_floats(words.data(), second);
  ASSERT_EQ(vq_combine_grids("set floats", first, second), 1);
  const std::vector<float> result = floats_of(first);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(result[0]), 0x80000000U);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(result[1]), 0x7FC01234U);
}

// Node 0 holds the largest integer and 1, so adding wraps to the smallest integer instead of
// saturating. Node 10 is the ordinary case, with 3 * 10 = 30 and 10 - 7 = 3, giving 33, 27 and 3.
TEST_F(GridObjectArithmeticTest, IntegerOperationsWrapInThirtyTwoBits) {
  const int first = make_shaped_grid(kSmall);
  const int second = make_shaped_grid(kSmall);
  std::vector<std::int32_t> a(60);
  std::vector<std::int32_t> b(60);
  for (int n = 0; n < 60; ++n) {
    a[n] = 3 * n;
    b[n] = n - 7;
  }
  a[0] = std::numeric_limits<std::int32_t>::max();
  b[0] = 1;
  const struct {
    const char* name;
    std::int32_t first_node;
    std::int32_t node_10;
  } cases[] = {{"add integers", std::numeric_limits<std::int32_t>::min(), 33},
               {"subtract integers", std::numeric_limits<std::int32_t>::max() - 1, 27},
               {"set integers", 1, 3}};
  for (const auto& c : cases) {
    // Both arrays are loaded again per case, as the previous operation overwrote the first.
    vq_set_grid_integers(a.data(), first);
    vq_set_grid_integers(b.data(), second);
    ASSERT_EQ(vq_combine_grids(c.name, first, second), 1) << c.name;
    std::int32_t value = 0;
    vq_get_grid_integers_element(&value, 0, first);
    EXPECT_EQ(value, c.first_node) << c.name;
    vq_get_grid_integers_element(&value, 10, first);
    EXPECT_EQ(value, c.node_10) << c.name;
  }
}

// Names must match exactly, including case and spaces. An unknown name still returns 1, so that
// result does not prove that an operation ran.
TEST_F(GridObjectArithmeticTest, NamesThatDifferOnlySlightlyChangeNothing) {
  const int first = linear_grid();
  const int second = quadratic_grid();
  const std::vector<float> before = floats_of(first);
  for (const char* name : {"add floats ", "Add floats", "add", ""}) {
    EXPECT_EQ(vq_combine_grids(name, first, second), 1) << name;
    EXPECT_EQ(floats_of(first), before) << name;
  }
}

// Refusals return 0, an unknown handle returns -1, and the first grid's floats stay as they were.
TEST_F(GridObjectArithmeticTest, MismatchedOrMissingArraysAreRefused) {
  const int first = linear_grid();
  // Also 60 nodes, with y and z exchanged. A check of the total size alone would let this pair
  // through and combine nodes at different positions.
  const grid_shape other{{0.5F, -1.0F, 2.0F}, {3, 5, 4}, 0.5F};
  const int second = make_shaped_grid(other);
  fill_floats(second, other, quadratic_field);
  const std::vector<float> before = floats_of(first);
  EXPECT_EQ(vq_add_grid_floats(first, second), 0);
  EXPECT_EQ(last_warning(), "grids are not of the same dimension: 3 4 5 and 3 5 4\n");
  EXPECT_EQ(floats_of(first), before);

  // No integers on either grid, and floats whose dimensions were reset.
  const int third = quadratic_grid();
  // The error names vq_combine_grids although the call was vq_add_grid_integers, so the wrapper
  // reports through the shared routine.
  EXPECT_EQ(vq_add_grid_integers(first, third), 0);
  EXPECT_NE(last_error().find("vq_combine_grids: "), std::string::npos);
  // Writes the count that the grid already has, and that is enough for the next operation to
  // refuse its floats. Dimensions therefore have to be set before the values.
  vq_set_grid_x_dimension(3, third);
  EXPECT_EQ(vq_subtract_grid_floats(first, third), 0);
  EXPECT_EQ(floats_of(first), before);
  EXPECT_EQ(vq_combine_grids(nullptr, first, third), 0);
  EXPECT_EQ(vq_add_grid_floats(first, 999), -1);
}

// The fine grid's nodes stay within 1.6 of the origin on each axis while the source reaches 4, so
// no destination node lacks source values.
TEST_F(GridObjectArithmeticTest, SpreadingReproducesALinearFieldOnAFinerGrid) {
  const grid_shape coarse{{0.0F, 0.0F, 0.0F}, {9, 9, 9}, 1.0F};
  const int source = make_shaped_grid(coarse);
  fill_floats(source, coarse, linear_field);
  // Inside the source, off its nodes, and without floats of its own.
  const grid_shape fine{{0.25F, -0.5F, 1.0F}, {9, 7, 5}, 0.3F};
  const int destination = make_shaped_grid(fine);
  ASSERT_EQ(vq_spread_grid_onto(source, destination), 1);
  const std::vector<float> result = floats_of(destination);
  // Must stop the test on failure, because the loop below indexes the result. The size also shows
  // that the call gave the destination its own floats.
  ASSERT_EQ(result.size(), 9U * 7U * 5U);
  int n = 0;
  for (int k = 0; k < fine.counts[2]; ++k)
    for (int j = 0; j < fine.counts[1]; ++j)
      for (int i = 0; i < fine.counts[0]; ++i, ++n)
        EXPECT_NEAR(result[n],
                    linear_field(shape_position(fine, 0, i), shape_position(fine, 1, j), shape_position(fine, 2, k)),
                    1e-4)
            << n;
}

// The source needs floats, and both grids need a non-zero spacing. The destination is checked
// afterwards because a refused call must not leave it with an allocated array.
TEST_F(GridObjectArithmeticTest, SpreadingNeedsSourceFloatsAndSpacings) {
  const int empty = make_shaped_grid(kSmall);
  const int destination = make_shaped_grid(kSmall);
  EXPECT_EQ(vq_spread_grid_onto(empty, destination), 0);
  EXPECT_EQ(vq_grid_floats_is_set(destination), 0);

  // Has floats but spacing 0, so this refusal comes from the spacing and not from missing values.
  const int flat = linear_grid();
  vq_set_grid_spacing(0.0F, flat);
  EXPECT_EQ(vq_spread_grid_onto(flat, destination), 0);
  const int source = linear_grid();
  // Done after the first two refusals, which needed a destination with a good spacing to isolate
  // faults in the source.
  vq_set_grid_spacing(0.0F, destination);
  EXPECT_EQ(vq_spread_grid_onto(source, destination), 0);
  EXPECT_NE(last_error().find("vq_spread_grid_onto: "), std::string::npos);
  EXPECT_EQ(vq_grid_floats_is_set(destination), 0);
}

// The middle node of a 3 x 3 x 3 grid is (1, 1, 1), index 1 + 3 * (1 + 3) = 13, and its float is
// 13 * 0.5 = 6.5.
TEST_F(GridObjectArithmeticTest, SummaryShowsGeometryAndTheMiddleNode) {
  const grid_shape cube{{1.0F, 2.0F, 3.0F}, {3, 3, 3}, 0.5F};
  const int grid = make_shaped_grid(cube);
  vq_set_verbosity("standard", grid);
  std::vector<float> values(27);
  for (int n = 0; n < 27; ++n) values[n] = static_cast<float>(n) * 0.5F;
  vq_set_grid_floats(values.data(), grid);
  const std::string head =
      "grid spacing is 0.500000\ngrid dimensions: 3 3 3\ngrid center: 1.000000 2.000000 3.000000\n";
  testing::internal::CaptureStdout();
  vq_print_grid_summary(grid);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), head + "middle float value is 6.500000\nno integers set\n");

  std::vector<std::int32_t> integers(27, 4);
  // The other nodes hold 4, so -9 can come from index 13 alone.
  integers[13] = -9;
  vq_set_grid_integers(integers.data(), grid);
  testing::internal::CaptureStdout();
  vq_print_grid_summary(grid);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            head + "middle float value is 6.500000\nmiddle float value is -9\n");

  // Silent at the default verbosity.
  const int quiet = make_shaped_grid(cube);
  testing::internal::CaptureStdout();
  vq_print_grid_summary(quiet);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The cell volume is 0.5 cubed, 0.125, and eight ones times 0.125 give 1.
TEST_F(GridObjectArithmeticTest, IntegralSumsTheFloatsTimesTheCellVolume) {
  const grid_shape cube{{0.0F, 0.0F, 0.0F}, {2, 2, 2}, 0.5F};
  const int ones = make_shaped_grid(cube);
  fill_floats(ones, cube, [](double, double, double) { return 1.0; });
  EXPECT_FLOAT_EQ(vq_grid_integral(ones), 1.0F);

  const struct {
    bool dimensions;
    const char* text;
  } refusals[] = {{false, "grid of zero size in vq_grid_integral\n"},
                  {true, "no values in grid in vq_grid_integral\n"}};
  for (const auto& r : refusals) {
    // Built by hand rather than from a shape, so the z count can be left unset. Without it the
    // size is zero; with it the grid has a size but no values, which is the second refusal.
    const int grid = vq_make_grid();
    vq_set_grid_spacing(0.5F, grid);
    vq_set_grid_x_dimension(2, grid);
    vq_set_grid_y_dimension(2, grid);
    if (r.dimensions) vq_set_grid_z_dimension(2, grid);
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_grid_integral(grid), 0.0F);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.text);
    // The same text goes to stdout and to the warning queue, and it reaches stdout here without
    // any verbosity being set.
    EXPECT_EQ(last_warning(), r.text);
  }
}

// An extent of 10 at spacing 0.5 has 20 steps, and with a node at both ends that makes 21.
TEST_F(GridObjectArithmeticTest, GridFromExtentsHasOneNodeMoreThanItsSteps) {
  const float centre[3] = {1.0F, -2.0F, 3.5F};
  const float extents[3] = {10.0F, 10.0F, 10.0F};
  const int grid = vq_make_grid_from_extents(centre, extents, 0.5F);
  // Stops here on failure, since the getters below need a valid handle.
  ASSERT_GT(grid, 0);
  int counts[3] = {0, 0, 0};
  vq_get_grid_x_dimension(&counts[0], grid);
  vq_get_grid_y_dimension(&counts[1], grid);
  vq_get_grid_z_dimension(&counts[2], grid);
  EXPECT_EQ(counts[0], 21);
  EXPECT_EQ(counts[1], 21);
  EXPECT_EQ(counts[2], 21);
  float value = 0.0F;
  EXPECT_EQ(vq_get_grid_z_midpoint(&value, grid), 1);
  EXPECT_EQ(value, 3.5F);
  EXPECT_EQ(vq_get_grid_spacing(&value, grid), 1);
  EXPECT_EQ(value, 0.5F);

  // Steps are cut down, not rounded: 1.2 / 0.5 = 2.4 gives 2 steps and 3 nodes, and 0.4 / 0.5 =
  // 0.8 gives 0 steps and a single node. The grid can therefore span less than the extents asked
  // for.
  const float uneven[3] = {1.2F, 3.0F, 0.4F};
  const int small = vq_make_grid_from_extents(centre, uneven, 0.5F);
  vq_get_grid_x_dimension(&counts[0], small);
  vq_get_grid_z_dimension(&counts[2], small);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[2], 1);
}

// One extent of zero is enough to refuse the box. Zero or negative sizes end in a warning, while
// the extents in the loop below end in an error, so callers find the two in different queues.
TEST_F(GridObjectArithmeticTest, GridFromExtentsRefusesBadBoxes) {
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  const float flat[3] = {10.0F, 0.0F, 10.0F};
  const float box[3] = {10.0F, 10.0F, 10.0F};
  EXPECT_EQ(vq_make_grid_from_extents(centre, flat, 0.5F), 0);
  EXPECT_EQ(last_warning(), "can't make a grid from zero or negative extents\n");
  EXPECT_EQ(vq_make_grid_from_extents(centre, box, -0.5F), 0);
  EXPECT_EQ(last_warning(), "can't make a grid from zero or negative grid spacing\n");
  // At spacing 0.5 this extent asks for 2e30 steps, far more than an int can count.
  const float huge[3] = {1e30F, 10.0F, 10.0F};
  const float not_a_number[3] = {std::nanf(""), 10.0F, 10.0F};
  for (const float* extents : {huge, not_a_number}) {
    EXPECT_EQ(vq_make_grid_from_extents(centre, extents, 0.5F), 0);
    EXPECT_NE(last_error().find("vq_make_grid_from_extents: "), std::string::npos);
  }
  EXPECT_EQ(vq_make_grid_from_extents(nullptr, box, 0.5F), 0);
}

}  // namespace
