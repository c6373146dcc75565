/*
 * Checks grids that record, for each node, which spheres reach it. The grid's integer array holds
 * a head for each node, an index into one shared list array where the sphere numbers follow,
 * counted from 1 and decreasing, up to a 0. Most tests build such a grid, read lists back with
 * `list_at` and compare them with `covering`, a slow direct search. Others look points up, exclude
 * regions or provoke refusals. Arrays made without a memory table belong to the caller, so those
 * tests free both and some then check that no tracked memory is left.
 */
#include "toolkit/grids/proximity/proximity_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/support/printed.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using grid_testing::node_index;
using grid_testing::node_within;
using grid_testing::random_spheres;
using vlt_test::printed;
namespace tk = vlt::toolkit;

class ProximityGrid : public grid_testing::GridTest {};

// The list of a node as written: from its head to the terminating 0.
std::vector<std::int32_t> list_at(const std::int32_t* list, std::int32_t head) {
  std::vector<std::int32_t> numbers;
  if (head == 0) return numbers;
  for (std::int32_t at = head; list[at] != 0; ++at) numbers.push_back(list[at]);
  return numbers;
}

// Brute force: the numbers, decreasing, of the spheres whose radius
// reaches the node, by the direct distance test.
std::vector<std::int32_t> covering(const plain_grid& grid, const std::vector<float>& spheres, float probe,
                                   std::int64_t i, std::int64_t j, std::int64_t k) {
  std::vector<std::int32_t> numbers;
  for (auto s = static_cast<std::int64_t>(spheres.size() / 4) - 1; s >= 0; --s) {
    const float radius = probe + spheres[static_cast<std::size_t>(4 * s + 3)];
    if (radius > 0.0F && node_within(grid, i, j, k, &spheres[static_cast<std::size_t>(4 * s)], radius))
      numbers.push_back(static_cast<std::int32_t>(s + 1));
  }
  return numbers;
}

// Every node's list against brute force, and the list array's length:
// 1 + the sum of (spheres + 1) over covered nodes.
void expect_lists_match(const plain_grid& grid, const std::int32_t* list, const std::vector<float>& spheres,
                        float probe) {
  std::int64_t entries = 1;
  int disagreements = 0;
  for (int k = 0; k < grid.nz; ++k)
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i) {
        const std::vector<std::int32_t> expected = covering(grid, spheres, probe, i, j, k);
        const std::int32_t head = grid.integers[node_index(grid, i, j, k)];
        // Mismatches are counted and reported once, not node by node. The second condition catches
        // a non-zero head that leads to an empty list, which comparing contents alone would miss.
        disagreements += list_at(list, head) != expected || (head == 0) != expected.empty() ? 1 : 0;
        if (!expected.empty()) entries += static_cast<std::int64_t>(expected.size()) + 1;
      }
  EXPECT_EQ(disagreements, 0);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(static_cast<std::size_t>(entries) * sizeof(std::int32_t), vq_memory_allocated_to_pointer(list));
}

TEST_F(ProximityGrid, OneSphereGivesOneEntryListsInNodeOrder) {
  const float sphere[4] = {0.0F, 0.0F, 0.0F, 1.0F};
  plain_grid grid;
  std::int32_t* list = nullptr;
  // The first argument, 0, stands for no memory table, so both arrays are freed by hand below.
  ASSERT_EQ(make_proximity_grid(0, sphere, nullptr, 1, 0.0F, &grid, 0.5F, 0.5F, tk::kSphereKindSpheres, &list), 1);
  // Box -1.5 .. 1.5: t = 3, n = 9, node 0 at -2.
  EXPECT_EQ(grid.nx, 9);
  EXPECT_FLOAT_EQ(grid.inverse_spacing, 2.0F);
  // Heads follow node order. Each list takes two entries, the number 1 and its closing 0, and
  // entry 0 is reserved, so the heads run 1, 3, 5 and so on.
  std::int32_t expected_head = 1;
  int covered = 0;
  for (std::int64_t n = 0; n < 729; ++n) {
    if (grid.integers[n] == 0) continue;
    EXPECT_EQ(grid.integers[n], expected_head);
    EXPECT_EQ(list_at(list, grid.integers[n]), std::vector<std::int32_t>{1});
    expected_head += 2;
    ++covered;
  }
  // The radius of 1 is 2 grid units. Nodes at distances 0, 1, root 2 and root 3 count, 27 in all,
  // while the six at exactly 2 units are left out. The list then has 2 * 27 + 1 = 55 entries.
  EXPECT_EQ(covered, 1 + 6 + 12 + 8);  // nodes closer than 2 grid units
  EXPECT_EQ(vq_memory_allocated_to_pointer(list), (2U * covered + 1U) * sizeof(std::int32_t));
  vq_memory_free(list);
  vq_memory_free(grid.integers);
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(ProximityGrid, ListsMatchABruteForceSearch) {
  const std::vector<float> spheres = random_spheres(60, 5.0F, 0.4F, 2.5F, 2024U);
  const float probe = 0.3F;
  plain_grid grid;
  std::int32_t* list = nullptr;
  ASSERT_EQ(
      make_proximity_grid(0, spheres.data(), nullptr, 60, probe, &grid, 0.6F, 0.5F, tk::kSphereKindSpheres, &list), 1);
  expect_lists_match(grid, list, spheres, probe);

  // The same spheres as atoms with radii, in a memory table.
  std::vector<pdb_atom_record> atoms(60);
  std::vector<float> radii(60);
  for (std::size_t s = 0; s < 60; ++s) {
    atoms[s].x = spheres[4 * s];
    atoms[s].y = spheres[4 * s + 1];
    atoms[s].z = spheres[4 * s + 2];
    radii[s] = spheres[4 * s + 3];
  }
  // With a table, both arrays are registered under fixed names and can be fetched from it, so this
  // part does not free them itself.
  const int table = make_memory_table(0);
  plain_grid named;
  std::int32_t* table_list = nullptr;
  ASSERT_EQ(make_proximity_grid(table, atoms.data(), radii.data(), 60, probe, &named, 0.6F, 0.5F, tk::kSphereKindAtoms,
                                &table_list),
            1);
  EXPECT_EQ(get_named_array("prox_grid", table), named.integers);
  EXPECT_EQ(get_named_array("prox_list", table), table_list);
  ASSERT_EQ(named.nx, grid.nx);
  for (std::int64_t n = 0; n < tk::grid_node_count(grid); ++n) {
    ASSERT_EQ(named.integers[n], grid.integers[n]);
    if (grid.integers[n] != 0) {
      ASSERT_EQ(list_at(table_list, named.integers[n]), list_at(list, grid.integers[n]));
    }
  }

  // Looking a point up gives its nearest node's head.
  std::vector<float> points = random_spheres(200, 6.0F, 0.0F, 1.0F, 99U);
  std::vector<float> xyz;
  // Copies x, y and z of each point and leaves the radius out, because the lookup expects three
  // packed floats per point.
  for (std::size_t p = 0; p < points.size(); p += 4) xyz.insert(xyz.end(), &points[p], &points[p] + 3);
  std::vector<std::int32_t> heads(200, -1);
  ASSERT_EQ(proximity_lookup(xyz.data(), 200, &grid, tk::kSphereKindPoints, heads.data()), 1);
  for (std::size_t p = 0; p < 200; ++p) {
    std::int64_t node[3];
    for (int axis = 0; axis < 3; ++axis)
      node[axis] = std::lround((xyz[3 * p + axis] - tk::grid_low_corner(grid, axis)) / grid.spacing);
    EXPECT_EQ(heads[p], grid.integers[node_index(grid, node[0], node[1], node[2])]) << p;
  }
  vq_memory_free(list);
  vq_memory_free(grid.integers);
}

TEST_F(ProximityGrid, SharedNodesListEveryCoveringSphereDecreasing) {
  // Two spheres on one node, then 150 on one centre: lists have no fixed size.
  const float two[8] = {0.0F, 0.0F, 0.0F, 0.6F, 0.1F, 0.0F, 0.0F, 0.6F};
  plain_grid grid;
  std::int32_t* list = nullptr;
  ASSERT_EQ(make_proximity_grid(0, two, nullptr, 2, 0.0F, &grid, 0.5F, 0.0F, tk::kSphereKindSpheres, &list), 1);
  const float origin[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t head = -1;
  ASSERT_EQ(proximity_lookup(origin, 1, &grid, tk::kSphereKindPoints, &head), 1);
  // Both spheres reach the node nearest the origin, and the higher number comes first.
  EXPECT_EQ(list_at(list, head), (std::vector<std::int32_t>{2, 1}));
  vq_memory_free(list);
  vq_memory_free(grid.integers);

  std::vector<float> crowd;
  // The radii grow from 1 to 1.149 around one centre, so the node nearest the origin is reached by
  // all 150 spheres and its list runs from 150 down to 1.
  for (int s = 0; s < 150; ++s) crowd.insert(crowd.end(), {0.0F, 0.0F, 0.0F, 1.0F + 0.001F * static_cast<float>(s)});
  plain_grid crowded;
  ASSERT_EQ(
      make_proximity_grid(0, crowd.data(), nullptr, 150, 0.0F, &crowded, 0.5F, 0.0F, tk::kSphereKindSpheres, &list), 1);
  ASSERT_EQ(proximity_lookup(origin, 1, &crowded, tk::kSphereKindPoints, &head), 1);
  const std::vector<std::int32_t> numbers = list_at(list, head);
  ASSERT_EQ(numbers.size(), 150U);
  for (std::size_t n = 0; n < numbers.size(); ++n) EXPECT_EQ(numbers[n], static_cast<std::int32_t>(150 - n));
  expect_lists_match(crowded, list, crowd, 0.0F);
  vq_memory_free(list);
  vq_memory_free(crowded.integers);
}

TEST_F(ProximityGrid, LookupRoundsToTheNearestNodeAndNothingBeyond) {
  // Heads on every node, nodes at -2 .. 2: a point within half a spacing
  // of the grid finds a node, one further out on either side finds none.
  plain_grid grid;
  grid.nx = grid.ny = grid.nz = 5;
  grid.spacing = 1.0F;
  std::vector<std::int32_t> all(125);
  // Each head is its node's index plus one, so a result of 0 can only mean that no node was found.
  for (std::size_t n = 0; n < all.size(); ++n) all[n] = static_cast<std::int32_t>(n) + 1;
  grid.integers = all.data();
  struct Case {
    double x, y, z;
    std::int32_t head;
  };
  // The point (0.4, -0.6, 0) rounds to node (2, 1, 2), index 2 + 5 + 50 = 57, so its head is 58.
  // At -2.4 the nearest node is still the first one, at -2.6 it would be one step outside. NaN and
  // 1e300 have no integer form, so they must be turned away before any conversion to an index.
  const Case cases[] = {{0.0, 0.0, 0.0, 63},   {0.4, -0.6, 0.0, 58},        {-2.4, 0.0, 0.0, 61}, {-2.6, 0.0, 0.0, 0},
                        {2.4, 0.0, 0.0, 65},   {2.6, 0.0, 0.0, 0},          {0.0, -3.4, 0.0, 0},  {0.0, 0.0, 2.51, 0},
                        {0.0, 0.0, -2.49, 13}, {std::nan(""), 0.0, 0.0, 0}, {1e300, 0.0, 0.0, 0}};
  std::vector<double> points;
  for (const Case& c : cases) points.insert(points.end(), {c.x, c.y, c.z});
  std::vector<std::int32_t> heads(std::size(cases), -1);
  ASSERT_EQ(
      proximity_lookup(points.data(), static_cast<int>(std::size(cases)), &grid, tk::kSphereKindDoubles, heads.data()),
      1);
  EXPECT_FLOAT_EQ(grid.inverse_spacing, 1.0F);  // found again from the spacing
  for (std::size_t p = 0; p < std::size(cases); ++p) EXPECT_EQ(heads[p], cases[p].head) << p;
}

TEST_F(ProximityGrid, RefusalsAndEmptyGrids) {
  const float sphere[4] = {0.0F, 0.0F, 0.0F, 1.0F};
  const float hollow[4] = {0.0F, 0.0F, 0.0F, -1.0F};
  plain_grid grid;
  std::int32_t* list = nullptr;
  // Zero spacing prints a message and returns 1 although no grid is made, so the return value
  // alone does not show that the arrays exist.
  EXPECT_EQ(printed([&] {
              EXPECT_EQ(
                  make_proximity_grid(0, sphere, nullptr, 1, 0.0F, &grid, 0.0F, 0.5F, tk::kSphereKindSpheres, &list),
                  1);
            }),
            "Cant have a grid of zero spacing!\n");
  EXPECT_EQ(grid.integers, nullptr);
  // These four calls return 0 and leave both pointers null: a kind that the lookup takes but this
  // call does not, no spheres, a radius of -1 with no probe to make up for it, and a spacing of
  // 1e-4, which would need about 30000 nodes per axis, or 2.7e13 in all.
  EXPECT_EQ(make_proximity_grid(0, sphere, nullptr, 1, 0.0F, &grid, 0.5F, 0.5F, tk::kSphereKindDoubles, &list), 0);
  EXPECT_EQ(make_proximity_grid(0, sphere, nullptr, 0, 0.0F, &grid, 0.5F, 0.5F, tk::kSphereKindSpheres, &list), 0);
  EXPECT_EQ(make_proximity_grid(0, hollow, nullptr, 1, 0.0F, &grid, 0.5F, 0.5F, tk::kSphereKindSpheres, &list), 0);
  EXPECT_EQ(make_proximity_grid(0, sphere, nullptr, 1, 0.0F, &grid, 1e-4F, 0.5F, tk::kSphereKindSpheres, &list), 0);
  EXPECT_EQ(grid.integers, nullptr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(vq_memory_count(), 0);

  // A sphere that covers no node: zero counts, no list.
  const float tiny[8] = {0.0F, 0.0F, 0.0F, 0.1F, 1.0F, 0.0F, 0.0F, 0.1F};
  // This 0 differs from the ones above: the integer array has been made and zeroed, and only the
  // list is missing. The caller still has to free the array.
  EXPECT_EQ(make_proximity_grid(0, tiny, nullptr, 2, 0.0F, &grid, 1.0F, 0.0F, tk::kSphereKindSpheres, &list), 0);
  ASSERT_NE(grid.integers, nullptr);
  for (std::int64_t n = 0; n < tk::grid_node_count(grid); ++n) EXPECT_EQ(grid.integers[n], 0);
  EXPECT_EQ(list, nullptr);
  vq_memory_free(grid.integers);
}

// Sets the shape and spacing but not the inverse spacing, which the mapping call works out itself.
// That also lets the tests ask for zero spacing without dividing by it.
plain_grid existing_grid(int n, float spacing) {
  plain_grid grid;
  grid.nx = grid.ny = grid.nz = n;
  grid.spacing = spacing;
  return grid;
}

TEST_F(ProximityGrid, SphereListsOnAGridLeaveOutExcludedNodes) {
  // Points listed on an existing 12-node grid (node 0 at -2.75), one point
  // reaching over the low x face, one over the high z face.
  std::vector<float> spheres = random_spheres(30, 2.5F, 0.3F, 1.2F, 7U);
  // These become the last two points, numbered count - 1 and count. With the probe of 0.2 the
  // first reaches 1.0 from x = -3, past the face at -2.75; the second reaches 1.1 from z = 3.2,
  // past the face at 2.75.
  spheres.insert(spheres.end(), {-3.0F, 0.0F, 0.0F, 0.8F, 0.0F, 0.0F, 3.2F, 0.9F});
  std::vector<float> points;
  std::vector<float> radii;
  for (std::size_t s = 0; s < spheres.size(); s += 4) {
    points.insert(points.end(), &spheres[s], &spheres[s] + 3);
    radii.push_back(spheres[s + 3]);
  }
  const std::vector<float> excluded = {1.0F, 1.0F, 1.0F};
  const float excluded_radius = 0.8F;
  const float probe = 0.2F;

  plain_grid grid = existing_grid(12, 0.5F);
  // A small tracked array is put in place first. The call must release it and make one of the
  // right size, which the memory count of 0 further down confirms.
  grid.integers = static_cast<std::int32_t*>(vq_memory_calloc(4, sizeof(std::int32_t)));  // replaced
  std::int32_t* list = nullptr;
  const auto count = static_cast<int>(radii.size());
  ASSERT_EQ(map_sphere_lists_to_grid(points.data(), radii.data(), count, probe, excluded.data(), &excluded_radius, 1,
                                     0.3F, &grid, &list),
            1);
  EXPECT_FLOAT_EQ(grid.inverse_spacing, 2.0F);
  int disagreements = 0;
  int face_nodes = 0;
  for (int k = 0; k < 12; ++k)
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 12; ++i) {
        std::vector<std::int32_t> expected = covering(grid, spheres, probe, i, j, k);
        // A node within 0.8 + 0.3 = 1.1 of the excluded point loses its whole list, whichever
        // points reach it.
        if (node_within(grid, i, j, k, excluded.data(), excluded_radius + 0.3)) expected.clear();
        const std::vector<std::int32_t> listed = list_at(list, grid.integers[node_index(grid, i, j, k)]);
        disagreements += listed != expected ? 1 : 0;
        // Counts how often the two outlying points are listed on the faces they overlap, so that
        // agreement with the search cannot come from both sides ignoring them.
        for (const std::int32_t number : listed)
          face_nodes += (number == count - 1 && i == 0) || (number == count && k == 11) ? 1 : 0;
      }
  EXPECT_EQ(disagreements, 0);
  EXPECT_GT(face_nodes, 1);
  vq_memory_free(list);

  // Points whose nodes are all excluded give no lists.
  const float inside[3] = {1.0F, 1.0F, 1.0F};
  // The old list has just been freed, so the pointer is cleared to make the null check after the
  // call meaningful.
  list = nullptr;
  // The point sits on the excluded centre, and its reach of 0.5 is well inside the excluded 1.1,
  // so no node keeps a list. The heads are still there, all zero.
  EXPECT_EQ(
      map_sphere_lists_to_grid(inside, nullptr, 1, 0.5F, excluded.data(), &excluded_radius, 1, 0.3F, &grid, &list), 0);
  EXPECT_EQ(list, nullptr);
  for (std::int64_t n = 0; n < 1728; ++n) EXPECT_EQ(grid.integers[n], 0);
  vq_memory_free(grid.integers);
  EXPECT_EQ(vq_memory_count(), 0);

  // As with building a grid, zero spacing gives a message and 1, while a grid without nodes or a
  // negative count gives 0.
  plain_grid flat = existing_grid(4, 0.0F);
  EXPECT_EQ(printed([&] {
              EXPECT_EQ(map_sphere_lists_to_grid(inside, nullptr, 1, 0.5F, nullptr, nullptr, 0, 0.0F, &flat, &list), 1);
            }),
            "Cant have a grid of zero spacing!\n");
  plain_grid empty = existing_grid(0, 0.5F);
  EXPECT_EQ(map_sphere_lists_to_grid(inside, nullptr, 1, 0.5F, nullptr, nullptr, 0, 0.0F, &empty, &list), 0);
  EXPECT_EQ(map_sphere_lists_to_grid(inside, nullptr, -1, 0.5F, nullptr, nullptr, 0, 0.0F, &grid, &list), 0);
}

}  // namespace
