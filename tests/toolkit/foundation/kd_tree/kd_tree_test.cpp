/*
 * Checks a k-d tree over 3D points, mainly by comparing its radius queries with a linear scan. A
 * tree is sized by make_kd_tree, filled by kd_tree_insert, queried, and released by free_kd_tree;
 * queries leave their hits in arrays inside the tree. Further tests pin the tree's shape, the
 * handling of ties and limits, and what reset and reserve do to its size and contents.
 */
#include "toolkit/foundation/kd_tree/kd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/foundation/state/foundation_state.h"

namespace {

using Found = std::vector<std::pair<int, float>>;

class KdTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override {
    // The fixture owns tree_, so a test that frees it part-way builds it again or leaves it freed
    // in a state this call accepts.
    free_kd_tree(&tree_);
    vlt::toolkit::reset_foundation_state();
  }

  // Points are packed as x, y, z triples. An earlier tree is not released here, so a test that
  // builds again frees the old one first.
  void build(const std::vector<float>& points) {
    const int n = static_cast<int>(points.size() / 3);
    make_kd_tree(&tree_, n, 3);
    kd_tree_insert(points.data(), 0, n, &tree_);
  }

  // The hits are copied out of the tree and sorted by point index, because the order in which the
  // tree is walked is not index order.
  Found query(const float* position, float radius, int limit) {
    const int count = kd_tree_query(position, radius, &tree_, limit);
    Found found;
    for (int k = 0; k < count; ++k) found.emplace_back(tree_.result_indices[k], tree_.result_squared_distances[k]);
    std::sort(found.begin(), found.end());
    return found;
  }

  kd_tree tree_{};
};

// Every point below the limit whose squared distance is within r squared.
Found brute_force(const std::vector<float>& points, const float* q, float radius, int limit) {
  Found found;
  const int n = static_cast<int>(points.size() / 3);
  // The limit bounds the point index, not the number of hits: limit 2 admits only points 0 and 1.
  // Rising indices also leave the list sorted the way query() returns it.
  for (int i = 0; i < std::min(n, limit); ++i) {
    const float dx = points[3 * i] - q[0];
    const float dy = points[3 * i + 1] - q[1];
    const float dz = points[3 * i + 2] - q[2];
    // Computed in float because the distances are later compared with the tree's for exact
    // equality.
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= radius * radius) found.emplace_back(i, d2);
  }
  return found;
}

// Points on a half-Angstrom lattice, with repeats, so that coordinates tie on
// every split axis and many points lie exactly at the query radius.
std::vector<float> lattice_cloud(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-6, 6);
  std::vector<float> points;
  for (int i = 0; i < n; ++i) {
    // Indices 7, 14, 21 and so on repeat an earlier point. The braced list copies the three floats
    // before the vector may reallocate.
    if (i > 3 && i % 7 == 0) {
      const int copy = static_cast<int>(random() % static_cast<unsigned>(i));
      points.insert(points.end(), {points[3 * copy], points[3 * copy + 1], points[3 * copy + 2]});
      continue;
    }
    // Coordinates are multiples of 0.5 from -3 to 3, which float holds exactly, so ties are true
    // ties and not near misses.
    for (int axis = 0; axis < 3; ++axis) points.push_back(0.5f * static_cast<float>(step(random)));
  }
  return points;
}

std::vector<float> uniform_cloud(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
  std::vector<float> points(3 * static_cast<std::size_t>(n));
  for (float& value : points) value = coordinate(random);
  return points;
}

TEST_F(KdTreeTest, QueriesMatchBruteForceOverRadiiAndLimits) {
  for (const auto& points : {lattice_cloud(300, 7), uniform_cloud(300, 11)}) {
    free_kd_tree(&tree_);
    build(points);
    const int n = static_cast<int>(points.size() / 3);
    std::vector<std::vector<float>> positions;
    // Every 13th point serves as a query position, so even radius 0 has a hit once the limit
    // admits that point.
    for (int i = 0; i < n; i += 13) positions.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
    positions.push_back({0.25f, -0.5f, 1.0f});
    // This position lies outside both clouds: radius 3 reaches nothing, while radius 50 covers
    // every point.
    positions.push_back({20.0f, 0.0f, 0.0f});
    for (const auto& q : positions)
      for (float radius : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 50.0f})
        for (int limit : {0, 1, 2, 57, n - 1, n, n + 5}) {
          SCOPED_TRACE(testing::Message() << "radius " << radius << " limit " << limit);
          EXPECT_EQ(query(q.data(), radius, limit), brute_force(points, q.data(), radius, limit));
        }
  }
}

TEST_F(KdTreeTest, PointAtTheRadiusAlongItsSplitAxisIsFound) {
  // The root splits on x: a query one radius along x from it is on the
  // cut plane itself.
  build({0, 0, 0, 0, 3, 0});
  const float q[3] = {1.5f, 0, 0};
  // 1.5 * 1.5 = 2.25 is exact in float, so the point lies on the boundary and the inclusive
  // comparison must keep it. Point 1 is at 2.25 + 9 = 11.25 and stays out.
  EXPECT_EQ(query(q, 1.5f, 2), (Found{{0, 2.25f}}));
  const float on_y[3] = {0, 1.5f, 0};
  EXPECT_EQ(query(on_y, 1.5f, 2), (Found{{0, 2.25f}, {1, 2.25f}}));
}

TEST_F(KdTreeTest, LimitsAndEmptyTrees) {
  const float origin[3] = {0, 0, 0};
  make_kd_tree(&tree_, 5, 3);
  // The tree has room for five points but none inserted, so the empty slots must not be reported
  // as points at the origin.
  EXPECT_EQ(kd_tree_query(origin, 100.0f, &tree_, 5), 0);
  free_kd_tree(&tree_);
  make_kd_tree(&tree_, 0, 3);
  EXPECT_EQ(kd_tree_query_own(origin, 100.0f, tree_, 1), 0);
  free_kd_tree(&tree_);

  build({0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(kd_tree_query(origin, 100.0f, &tree_, 0), 0);
  // All five points are within the radius, yet only indices 0, 1 and 2 are below the limit.
  const Found three = query(origin, 100.0f, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].first, 0);
  EXPECT_EQ(three[1].first, 1);
  EXPECT_EQ(three[2].first, 2);
  EXPECT_EQ(query(origin, 100.0f, 5).size(), 5u);
}

TEST_F(KdTreeTest, TiesGoLeftAndTheShapeFollowsInsertionOrder) {
  // The fifth point repeats the root: it goes left at every tie.
  build({5, 5, 5, 3, 5, 5, 7, 5, 5, 3, 4, 5, 5, 5, 5});
  EXPECT_EQ(tree_.kd_tree_size, 10);
  const std::string expected =
      "Tree has 5 nodes and dimensionality 3\n"
      "node 0 belongs to point 0 and pointers to points 1 2\n"
      "node 1 belongs to point 1 and pointers to points 3 0\n"
      "node 2 belongs to point 2 and pointers to points 0 0\n"
      "node 3 belongs to point 3 and pointers to points 4 0\n"
      "node 4 belongs to point 4 and pointers to points 0 0\n";
  EXPECT_EQ(vlt_test::printed([&] { print_kd_tree(5, 3, tree_.nodes); }), expected);
  // Axes count from 1 and follow the depth: the root splits on x, its children on y, node 3 on z,
  // and node 4 wraps round to x. In the listing above a child of 0 means none, since the root is
  // nobody's child.
  const int axes[5] = {1, 2, 2, 3, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(tree_.nodes[k].split_axis, axes[k]) << k;
  const float root[3] = {5, 5, 5};
  EXPECT_EQ(query(root, 0.0f, 5), (Found{{0, 0.0f}, {4, 0.0f}}));
}

TEST_F(KdTreeTest, InsertingInTwoCallsGivesTheSameTree) {
  const std::vector<float> points = lattice_cloud(40, 3);
  build(points);
  kd_tree split{};
  make_kd_tree(&split, 40, 3);
  kd_tree_insert(points.data(), 0, 17, &split);
  // The range is half-open and the pointer is still to the whole array, so 17 to 40 continues
  // where the first call ended.
  kd_tree_insert(points.data(), 17, 40, &split);
  EXPECT_EQ(split.kd_tree_size, tree_.kd_tree_size);
  for (int k = 0; k < 40; ++k) {
    EXPECT_EQ(split.nodes[k].split_axis, tree_.nodes[k].split_axis) << k;
    EXPECT_EQ(split.nodes[k].left, tree_.nodes[k].left) << k;
    EXPECT_EQ(split.nodes[k].right, tree_.nodes[k].right) << k;
  }
  // This tree is local to the test, so TearDown does not release it.
  free_kd_tree(&split);
}

TEST_F(KdTreeTest, ResetReserveAndRefill) {
  // After a one-shot build the size counts slots and points (2n); a reset
  // then clears only the room the arrays have.
  const std::vector<float> first = uniform_cloud(30, 5);
  build(first);
  EXPECT_EQ(tree_.kd_tree_size, 60);
  kd_tree_reset(&tree_);
  EXPECT_EQ(tree_.kd_tree_size, 0);
  // Axis 0 marks an empty slot, since used nodes have axes 1 to 3.
  EXPECT_EQ(tree_.nodes[0].split_axis, 0);
  const float origin[3] = {0, 0, 0};
  EXPECT_EQ(kd_tree_query(origin, 100.0f, &tree_, 30), 0);

  kd_tree_reserve(&tree_, 80);
  EXPECT_EQ(tree_.kd_tree_size, 80);
  // Reserving has already set the size to 80. Resetting it to 0 makes the size after the insert 80
  // instead of 160.
  kd_tree_reset(&tree_);
  const std::vector<float> second = uniform_cloud(80, 9);
  kd_tree_insert(second.data(), 0, 80, &tree_);
  EXPECT_EQ(tree_.kd_tree_size, 80);
  for (float radius : {1.0f, 4.0f})
    EXPECT_EQ(query(origin, radius, 80), brute_force(second, origin, radius, 80));

  kd_tree_reserve(&tree_, 10);
  EXPECT_EQ(tree_.kd_tree_size, 10);
  // Reserving fewer slots lowers the reported size but keeps the stored points, so all 80 are
  // still found.
  EXPECT_EQ(query(origin, 100.0f, 80).size(), 80u);
}

}  // namespace
