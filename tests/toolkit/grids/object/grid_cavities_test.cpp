// Cavity filling: zero nodes cut off from the boundary by non-zero nodes
// (six neighbours per node) receive the value; zero nodes joined to the
// boundary keep 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/toolkit/grids/object/grid_object_builders.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace {

using grid_testing::floats_of;
using grid_testing::grid_shape;
using grid_testing::GridTest;
using grid_testing::last_error;
using grid_testing::make_shaped_grid;

constexpr int kN = 7;
const grid_shape kCube{{0.0F, 0.0F, 0.0F}, {kN, kN, kN}, 1.0F};

int at(int i, int j, int k) { return i + kN * (j + kN * k); }

struct node {
  int i, j, k;
};

// A solid cube of ones with the given nodes set to 0.
std::vector<float> solid_with_zeros(const std::vector<node>& zeros) {
  std::vector<float> values(kN * kN * kN, 1.0F);
  for (const node& n : zeros) values[at(n.i, n.j, n.k)] = 0.0F;
  return values;
}

class GridCavitiesTest : public GridTest {};

TEST_F(GridCavitiesTest, OnlyEnclosedZeroNodesAreFilled) {
  const node pocket[] = {{2, 2, 2}, {3, 2, 2}, {2, 3, 2}, {3, 3, 2}};
  // A tunnel from the face i = 0 into the cube, and a node that touches the
  // tunnel only across an edge (not one of its six neighbours).
  const node tunnel[] = {{0, 5, 4}, {1, 5, 4}, {2, 5, 4}, {3, 5, 4}};
  const node diagonal{4, 4, 4};
  const node face{6, 3, 3};
  const struct {
    const char* what;
    std::vector<node> zeros;
    std::vector<node> filled;
  } cases[] = {
      {"a pocket of four nodes",
       {pocket[0], pocket[1], pocket[2], pocket[3]},
       {pocket[0], pocket[1], pocket[2], pocket[3]}},
      {"a single enclosed node", {{3, 3, 3}}, {{3, 3, 3}}},
      {"a zero face node", {face}, {}},
      {"an open tunnel and a node beside its end", {tunnel[0], tunnel[1], tunnel[2], tunnel[3], diagonal}, {diagonal}},
  };
  for (const auto& c : cases) {
    const int grid = make_shaped_grid(kCube);
    std::vector<float> values = solid_with_zeros(c.zeros);
    vq_set_grid_floats(values.data(), grid);
    ASSERT_EQ(vq_fill_grid_cavities(grid, 2.5F), 1) << c.what;
    for (const node& n : c.filled) values[at(n.i, n.j, n.k)] = 2.5F;
    EXPECT_EQ(floats_of(grid), values) << c.what;
  }
}

TEST_F(GridCavitiesTest, AnAllZeroGridOrAHollowShellKeepsItsOpenNodes) {
  const int open = make_shaped_grid(kCube);
  vq_alloc_grid_floats(open);
  ASSERT_EQ(vq_fill_grid_cavities(open, 9.0F), 1);
  EXPECT_EQ(floats_of(open), std::vector<float>(kN * kN * kN, 0.0F));

  // A shell of ones one node inside the faces: its 3 x 3 x 3 inside is
  // enclosed, the layer outside it is not. Negative zero counts as zero.
  std::vector<float> values(kN * kN * kN, 0.0F);
  for (int k = 1; k < kN - 1; ++k)
    for (int j = 1; j < kN - 1; ++j)
      for (int i = 1; i < kN - 1; ++i) {
        const bool inside = i > 1 && i < 5 && j > 1 && j < 5 && k > 1 && k < 5;
        values[at(i, j, k)] = inside ? -0.0F : 1.0F;
      }
  const int shell = make_shaped_grid(kCube);
  vq_set_grid_floats(values.data(), shell);
  ASSERT_EQ(vq_fill_grid_cavities(shell, 9.0F), 1);
  const std::vector<float> result = floats_of(shell);
  int filled = 0;
  for (float v : result) filled += v == 9.0F ? 1 : 0;
  EXPECT_EQ(filled, 27);
  EXPECT_EQ(result[at(3, 3, 3)], 9.0F);
  EXPECT_EQ(result[at(0, 3, 3)], 0.0F);
}

TEST_F(GridCavitiesTest, FloodClearsEveryReachableNodeOnce) {
  // A 4 x 3 x 2 mask with a wall at i = 2 that keeps i = 3 out of reach.
  std::vector<std::int32_t> mask(24, 1);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j) mask[2 + 4 * (j + 3 * k)] = 0;
  std::vector<std::int32_t> queue(3 * 24, -1);
  EXPECT_EQ(grid_flood_outside(0, 1, 1, mask.data(), queue.data(), 4, 3, 2), 12);
  // The start, then its neighbours in the order +x, -x, +y, -y, +z, -z.
  const std::vector<std::int32_t> head = {0, 1, 1, 1, 1, 1, 0, 2, 1, 0, 0, 1, 0, 1, 0};
  EXPECT_EQ(std::vector<std::int32_t>(queue.begin(), queue.begin() + 15), head);
  for (int n = 0; n < 24; ++n) EXPECT_EQ(mask[n], n % 4 == 3 ? 1 : 0) << n;
  EXPECT_EQ(grid_flood_outside(1, 0, 0, mask.data(), queue.data(), 4, 3, 2), 0);
}

TEST_F(GridCavitiesTest, BadCallsAreRefused) {
  std::vector<std::int32_t> mask(8, 1);
  std::vector<std::int32_t> queue(24);
  EXPECT_EQ(grid_flood_outside(2, 0, 0, mask.data(), queue.data(), 2, 2, 2), 0);
  EXPECT_NE(last_error().find("grid_flood_outside: "), std::string::npos);
  EXPECT_EQ(grid_flood_outside(0, 0, 0, mask.data(), queue.data(), 2, 0, 2), 0);
  EXPECT_EQ(grid_flood_outside(0, 0, 0, nullptr, queue.data(), 2, 2, 2), 0);
  EXPECT_EQ(mask, std::vector<std::int32_t>(8, 1));

  const int empty = make_shaped_grid(kCube);
  EXPECT_EQ(vq_fill_grid_cavities(empty, 1.0F), 0);
  EXPECT_NE(last_error().find("vq_fill_grid_cavities: "), std::string::npos);
  EXPECT_EQ(vq_fill_grid_cavities(12345, 1.0F), -1);
}

TEST_F(GridCavitiesTest, TheProbeNodeAndItsNeighboursAreTraced) {
  const grid_shape large{{0.0F, 0.0F, 0.0F}, {17, 31, 48}, 1.0F};
  const int grid = make_shaped_grid(large);
  vq_alloc_grid_floats(grid);
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_fill_grid_cavities(grid, 1.0F), 1);
  const std::string trace = testing::internal::GetCapturedStdout();
  // One flood from node (0, 0, 0) reaches the probe before its neighbours
  // further from the start in breadth-first order.
  EXPECT_EQ(trace, "hit -z \nhit -y \nhit -x \nhit that point\nhit +x \nhit +y \nhit +z \n");
}

}  // namespace
