// Re-orientation: each node of the new grid holds the old grid's field at
// the point that the inverse orientation carries it to about the common
// centre, checked against a linear field, which the quadratic rule
// reproduces exactly.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/toolkit/grids/object/grid_object_builders.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace {

using grid_testing::fill_floats;
using grid_testing::floats_of;
using grid_testing::grid_shape;
using grid_testing::GridTest;
using grid_testing::last_error;
using grid_testing::make_shaped_grid;
using grid_testing::shape_position;

// Builds grids from a linear field, gives them an orientation and checks what vq_orient_grid makes
// of them. The main test solves for each new node's source point in double precision and evaluates
// the field there, so it does not depend on the code under test for its expected values. The other
// tests cover the printed text and new dimensions, the plain copy made when no orientation is set,
// and the refusals.
double linear_field(double x, double y, double z) { return 2.0 - 0.75 * x + 0.5 * y + 1.25 * z; }

// Three different counts and centre coordinates make swapped axes visible. On x the nodes run from
// 1 - 4 * 0.5 = -1 to 3.
const grid_shape kOld{{1.0F, 2.0F, -3.0F}, {9, 11, 13}, 0.5F};

using matrix = std::array<float, 9>;

class GridReorientationTest : public GridTest {
 protected:
  // The matrix is stored row by row, the order in which solve reads it too.
  static int oriented_grid(const matrix& m) {
    const int grid = make_shaped_grid(kOld);
    fill_floats(grid, kOld, linear_field);
    vq_set_grid_orientation(m.data(), grid);
    return grid;
  }

  static std::array<int, 3> counts_of(int grid) {
    std::array<int, 3> counts{};
    vq_get_grid_x_dimension(&counts[0], grid);
    vq_get_grid_y_dimension(&counts[1], grid);
    vq_get_grid_z_dimension(&counts[2], grid);
    return counts;
  }

  // Discards the text that vq_orient_grid prints. GoogleTest allows one capture of standard output
  // at a time, so this must not be called while another is active.
  static int orient_quietly(int grid, int* out) {
    testing::internal::CaptureStdout();
    const int result = vq_orient_grid(grid, out);
    testing::internal::GetCapturedStdout();
    return result;
  }
};

// Solves m d = offset by Cramer's rule in double precision.
std::array<double, 3> solve(const matrix& m, const std::array<double, 3>& b) {
  auto det3 = [](double a, double b1, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b1 * (d * i - f * g) + c * (d * h - e * g);
  };
  // The determinant must not be zero. The matrices passed in here have determinant 1, up to
  // rounding; the stretch, for example, gives 2 * 1 * 0.5.
  const double det = det3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  // Each component replaces one column of m by b. For the stretch matrix and b = (1, 0, 0) the
  // first is 0.5 / 1 = 0.5, half the offset, as an inverse of a doubling should give.
  return {det3(b[0], m[1], m[2], b[1], m[4], m[5], b[2], m[7], m[8]) / det,
          det3(m[0], b[0], m[2], m[3], b[1], m[5], m[6], b[2], m[8]) / det,
          det3(m[0], m[1], b[0], m[3], m[4], b[1], m[6], m[7], b[2]) / det};
}

TEST_F(GridReorientationTest, NewNodesSampleTheFieldAtTheInverselyMovedPoints) {
  const double c30 = std::sqrt(3.0) / 2.0;
  const struct {
    const char* what;
    matrix m;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"stretch and squeeze", {2, 0, 0, 0, 1, 0, 0, 0, 0.5F}},
      {"30 degrees about z", {static_cast<float>(c30), -0.5F, 0, 0.5F, static_cast<float>(c30), 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    int out = 0;
    ASSERT_EQ(orient_quietly(oriented_grid(c.m), &out), 1) << c.what;
    const std::array<int, 3> counts = counts_of(out);
    const grid_shape shape{kOld.centre, counts, kOld.spacing};
    const std::vector<float> values = floats_of(out);
    int inside = 0;
    int n = 0;
    for (int k = 0; k < counts[2]; ++k)
      for (int j = 0; j < counts[1]; ++j)
        for (int i = 0; i < counts[0]; ++i, ++n) {
          const std::array<int, 3> node = {i, j, k};
          std::array<double, 3> offset{};
          for (int axis = 0; axis < 3; ++axis)
            offset[axis] = shape_position(shape, axis, node[axis]) - kOld.centre[axis];
          // Offsets are taken from the common centre, so the old point is the centre plus d.
          const std::array<double, 3> d = solve(c.m, offset);
          // How far the old point lies inside the band the quadratic rule
          // can use (half a node in from the faces), in nodes.
          double margin = 1e9;
          for (int axis = 0; axis < 3; ++axis) {
            // On x this is 8 / 2 - 0.5 = 3.5 nodes. A point 1.0 from the centre is 2 nodes away
            // and has a margin of 1.5; the smallest margin of the three axes decides.
            const double half = (kOld.counts[axis] - 1) / 2.0 - 0.5;
            margin = std::min(margin, half - std::fabs(d[axis]) / kOld.spacing);
          }
          // Nodes within 0.001 of the edge are not checked, since rounding may put them on either
          // side. With the identity, x node 0 lies 4.5 nodes out and must be 0, while node 1 lies
          // exactly on the edge at 3.5.
          if (margin < -1e-3) {
            EXPECT_EQ(values[n], 0.0F) << c.what << " " << n;
          } else if (margin > 1e-3) {
            ++inside;
            EXPECT_NEAR(values[n], linear_field(kOld.centre[0] + d[0], kOld.centre[1] + d[1], kOld.centre[2] + d[2]),
                        1e-3)
                << c.what << " " << n;
          }
        }
    // Keeps the test from passing on an empty grid. The identity has 6 * 8 * 10 = 480 nodes
    // inside.
    EXPECT_GT(inside, 100) << c.what;
  }
}

// The counts 9, 11 and 13 become 10, 12 and 14, while the midpoint and spacing carry over. Entries
// 0, 4 and 8 of the printed pairs are the diagonal.
TEST_F(GridReorientationTest, IdentityAddsOneNodePerAxisAndPrintsThePairs) {
  int out = 0;
  const int grid = oriented_grid({1, 0, 0, 0, 1, 0, 0, 0, 1});
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_orient_grid(grid, &out), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string pairs =
      "0 1.000000 1.000000\n1 0.000000 0.000000\n2 0.000000 0.000000\n"
      "3 0.000000 0.000000\n4 1.000000 1.000000\n5 0.000000 0.000000\n"
      "6 0.000000 0.000000\n7 0.000000 0.000000\n8 1.000000 1.000000\n";
  EXPECT_EQ(printed.substr(0, 34), "new dimensions= 10, 12, 14\n0 1.000");
  EXPECT_NE(printed.find(pairs), std::string::npos);
  EXPECT_EQ(counts_of(out), (std::array<int, 3>{10, 12, 14}));
  float value = 0.0F;
  EXPECT_EQ(vq_get_grid_x_midpoint(&value, out), 1);
  EXPECT_EQ(value, 1.0F);
  EXPECT_EQ(vq_get_grid_spacing(&value, out), 1);
  EXPECT_EQ(value, 0.5F);
}

// The result is 0 here although a valid new grid is handed out, so callers cannot take 0 to mean
// that there is nothing to delete.
TEST_F(GridReorientationTest, WithoutAnOrientationTheOutGridIsACopy) {
  const int grid = make_shaped_grid(kOld);
  fill_floats(grid, kOld, linear_field);
  int out = 0;
  EXPECT_EQ(vq_orient_grid(grid, &out), 0);
  ASSERT_GT(out, 0);
  EXPECT_NE(out, grid);
  EXPECT_EQ(floats_of(out), floats_of(grid));
  EXPECT_EQ(counts_of(out), kOld.counts);
}

// In contrast to the missing orientation, these refusals set the output handle to 0; the starting
// 77 proves that it was written. The quarter turn sends the extents (4, 5, 6) to (-5, 4, 6), hence
// the negative image.
TEST_F(GridReorientationTest, UnusableOrientationsAndGridsAreRefused) {
  const struct {
    const char* what;
    matrix m;
  } cases[] = {
      {"singular", {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"90 degrees about z, a negative image", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"not a number", {std::nanf(""), 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    int out = 77;
    EXPECT_EQ(orient_quietly(oriented_grid(c.m), &out), 0) << c.what;
    EXPECT_EQ(out, 0) << c.what;
    EXPECT_NE(last_error().find("vq_orient_grid: "), std::string::npos) << c.what;
  }
  // This grid has dimensions and an orientation but no floats to sample.
  const int bare = make_shaped_grid(kOld);
  const matrix identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  vq_set_grid_orientation(identity.data(), bare);
  int out = 77;
  EXPECT_EQ(orient_quietly(bare, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(vq_orient_grid(bare, nullptr), 0);
  EXPECT_EQ(vq_orient_grid(424242, &out), -1);
}

}  // namespace
