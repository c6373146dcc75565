/*
 * Checks how surface points are grouped into connected patches, and how accessible and molecular
 * point sets are made around a single atom. The patch tests place points on chosen grid nodes,
 * label them and compare the labels with a table of small cases or with an independent union-find
 * over a scattered set. The point-set tests measure the distance of the points from the atom and
 * look at what becomes of the grid's arrays: those made for the call are gone afterwards, those
 * the caller gave stay in place.
 */
#include "toolkit/electrostatics/results/surface_point_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

using vlt::toolkit::label_surface_patches;
using vlt::toolkit::make_surface_point_sets;

// A 12-node cube of spacing 1 about the origin: node (i, j, k) at i - 5.5.
plain_grid cube_grid(int n = 12) {
  plain_grid grid;
  grid.nx = grid.ny = grid.nz = n;
  grid.spacing = 1.0F;
  grid.inverse_spacing = 1.0F;
  return grid;
}

pdb_atom_record point_at_node(int i, int j, int k, int n = 12) {
  pdb_atom_record point{};
  // For n = 12 low is -5.5, so node 3 gives -5.5 + 3 + 0.25 = -2.25; going back, -2.25 + 5.5 =
  // 3.25 truncates to 3.
  const float low = -0.5F * static_cast<float>(n - 1);
  // A quarter step into the cell, so truncation finds the node.
  point.x = low + static_cast<float>(i) + 0.25F;
  point.y = low + static_cast<float>(j) + 0.25F;
  point.z = low + static_cast<float>(k) + 0.25F;
  return point;
}

struct node {
  int i, j, k;
};

struct patch_result {
  int ok = 0;
  // Starts at -1 because 0 would be a believable number of patches.
  int count = -1;
  std::vector<float> labels;
};

patch_result patches(const std::vector<node>& nodes, const std::vector<float>& values, float threshold, int sign,
                     float start_label = 0.0F) {
  std::vector<pdb_atom_record> points;
  for (const node& n : nodes) points.push_back(point_at_node(n.i, n.j, n.k));
  patch_result r;
  // Points that take no part keep this starting label, so a caller can pass a value no patch would
  // get.
  r.labels.assign(nodes.size(), start_label);
  plain_grid grid = cube_grid();
  r.ok = label_surface_patches(points.data(), values.data(), r.labels.data(), static_cast<int>(nodes.size()), &grid,
                               threshold, &r.count, sign);
  EXPECT_EQ(grid.values, nullptr);  // made for the call and freed after it
  return r;
}

TEST(SurfacePatchesTest, ConnectivityThresholdsAndEdges) {
  struct row {
    const char* name;
    std::vector<node> nodes;
    std::vector<float> values;
    float threshold;
    int sign;
    int count;
    std::vector<float> labels;
  };
  // Sign +1 keeps values at or above the threshold, -1 those at or below it, and 0 ignores it.
  // Nodes touch when they differ by one step along one or two axes, not three. In the last row
  // (2,2,2) and (2,3,3) share an edge and both get 1, although (8,8,8), which gets 2, stands
  // between them in the list.
  const std::vector<row> rows = {
      {"corner contact is two patches", {{3, 3, 3}, {4, 4, 4}}, {1, 1}, 0.5F, 1, 2, {1, 2}},
      {"edge contact is one patch", {{3, 3, 3}, {4, 4, 3}}, {1, 1}, 0.5F, 1, 1, {1, 1}},
      {"face contact is one patch", {{3, 3, 3}, {3, 3, 4}}, {1, 1}, 0.5F, 1, 1, {1, 1}},
      {"a value equal to the threshold takes part, sign +1", {{3, 3, 3}}, {0.5F}, 0.5F, 1, 1, {1}},
      {"a value equal to the threshold takes part, sign -1", {{3, 3, 3}}, {0.5F}, 0.5F, -1, 1, {1}},
      {"sign +1 leaves lower values out", {{3, 3, 3}, {6, 6, 6}}, {0.4F, 0.6F}, 0.5F, 1, 1, {-9, 1}},
      {"sign -1 leaves higher values out", {{3, 3, 3}, {6, 6, 6}}, {0.4F, 0.6F}, 0.5F, -1, 1, {1, -9}},
      {"sign 0 takes every point", {{3, 3, 3}, {6, 6, 6}}, {-5.0F, 5.0F}, 0.5F, 0, 2, {1, 2}},
      {"the outermost layer takes no part", {{0, 5, 5}, {5, 11, 5}, {1, 5, 5}}, {1, 1, 1}, 0.5F, 1, 1, {-9, -9, 1}},
      {"points on one node share its label", {{7, 7, 7}, {3, 3, 3}, {7, 7, 7}}, {1, 1, 1}, 0.5F, 1, 2, {1, 2, 1}},
      {"a later point reached by an earlier patch", {{2, 2, 2}, {8, 8, 8}, {2, 3, 3}}, {1, 1, 1}, 0.5F, 1, 2,
       {1, 2, 1}},
  };
  for (const row& r : rows) {
    const patch_result got = patches(r.nodes, r.values, r.threshold, r.sign, -9.0F);
    EXPECT_EQ(got.ok, 1) << r.name;
    EXPECT_EQ(got.count, r.count) << r.name;
    EXPECT_EQ(got.labels, r.labels) << r.name;
  }
}

TEST(SurfacePatchesTest, AZeroSpacingIsRefused) {
  pdb_atom_record point = point_at_node(3, 3, 3);
  float value = 1.0F;
  float label = 0.0F;
  int count = -1;
  plain_grid grid = cube_grid();
  grid.spacing = 0.0F;
  // The refusal comes back as 0, with the count and the labels as the caller left them.
  EXPECT_EQ(label_surface_patches(&point, &value, &label, 1, &grid, 0.5F, &count, 1), 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(label, 0.0F);
}

// Union-find over the marked nodes with the 18-neighbourhood (faces and
// edges, no corners): what the labels must reproduce.
struct components {
  std::vector<int> parent;
  // Each call points the visited nodes straight at their root, which keeps later searches short.
  int find(int a) { return parent[a] == a ? a : parent[a] = find(parent[a]); }
};

TEST(SurfacePatchesTest, LabelsMatchABruteForceConnectivityOfAScatteredSet) {
  std::vector<node> nodes;
  std::uint32_t seed = 12345U;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j)
      for (int k = 1; k <= 10; ++k) {
        // Unsigned arithmetic wraps at 32 bits, so the set is the same on each run. The top byte
        // is below 70 in about 70 of 256 cases, some 270 of the 1000 nodes. Indices 1 to 10 stay
        // off the outermost layer, whose points would not be labelled.
        seed = seed * 1664525U + 1013904223U;
        if ((seed >> 24) < 70) nodes.push_back({i, j, k});  // about a quarter of the nodes
      }
  ASSERT_GT(nodes.size(), 150U);
  const std::vector<float> values(nodes.size(), 1.0F);
  const patch_result got = patches(nodes, values, 0.5F, 1);
  ASSERT_EQ(got.ok, 1);

  components sets;
  sets.parent.resize(nodes.size());
  std::iota(sets.parent.begin(), sets.parent.end(), 0);
  for (std::size_t a = 0; a < nodes.size(); ++a)
    for (std::size_t b = a + 1; b < nodes.size(); ++b) {
      const int di = std::abs(nodes[a].i - nodes[b].i);
      const int dj = std::abs(nodes[a].j - nodes[b].j);
      const int dk = std::abs(nodes[a].k - nodes[b].k);
      const int steps = di + dj + dk;
      // One step is a shared face, two a shared edge, three a corner. The limits per axis are
      // needed too: a gap of two along one axis also sums to 2 but is no contact.
      if (di <= 1 && dj <= 1 && dk <= 1 && steps >= 1 && steps <= 2)
        sets.parent[static_cast<std::size_t>(sets.find(static_cast<int>(a)))] = sets.find(static_cast<int>(b));
    }
  // Patches are numbered in the order their first point comes.
  std::map<int, float> label_of_root;
  for (std::size_t a = 0; a < nodes.size(); ++a) {
    const int root = sets.find(static_cast<int>(a));
    // The right side of the assignment is evaluated before operator[] inserts the key, so the
    // first root gets 1, not 2.
    if (!label_of_root.contains(root)) label_of_root[root] = static_cast<float>(label_of_root.size() + 1);
    EXPECT_EQ(got.labels[a], label_of_root[root]) << "point " << a;
  }
  EXPECT_EQ(got.count, static_cast<int>(label_of_root.size()));
  EXPECT_GT(got.count, 3);  // the set is scattered enough to test the splitting
}

class SurfacePointSetsTest : public qel_testing::QelRunTest {};

float distance_from(const pdb_atom_record& p, float x) { return std::hypot(p.x - x, p.y, p.z); }

TEST_F(SurfacePointSetsTest, AccessibleAndMolecularSetsOfOneAtomLieOnItsSpheres) {
  pdb_atom_record atom{};
  atom.x = 0.2F;
  const float radius = 1.6F;
  // 25 nodes half a unit apart reach from -6 to 6, which holds the accessible sphere of radius 3
  // about x = 0.2.
  plain_grid grid = cube_grid(25);
  grid.spacing = 0.5F;
  grid.inverse_spacing = 2.0F;

  struct row {
    const char* kind;
    bool accessible;
    bool molecular;
  };
  // "acc" asks for the accessible set, "ms" for the molecular one, and "acc mol" for both. A set
  // not asked for leaves its pointer null and its count at 0, not at the -1 given here.
  for (const row& r : {row{"acc", true, false}, row{"acc mol", true, true}, row{"ms", false, true}}) {
    pdb_atom_record* accessible = nullptr;
    pdb_atom_record* molecular = nullptr;
    int accessible_count = -1;
    int molecular_count = -1;
    ASSERT_EQ(make_surface_point_sets(r.kind, &atom, &radius, 1, &accessible, &accessible_count, &molecular,
                                      &molecular_count, &grid, qel_),
              1)
        << r.kind;
    // The grid came without arrays, so those the call needed must be released and the pointers set
    // back to null.
    EXPECT_EQ(grid.values, nullptr) << r.kind;
    EXPECT_EQ(grid.integers, nullptr) << r.kind;
    EXPECT_EQ(accessible != nullptr, r.accessible) << r.kind;
    EXPECT_EQ(molecular != nullptr, r.molecular) << r.kind;
    if (!r.accessible) {
      EXPECT_EQ(accessible_count, 0) << r.kind;
    }
    if (!r.molecular) {
      EXPECT_EQ(molecular_count, 0) << r.kind;
    }
    if (r.accessible) {
      // The accessible sphere, radius + probe, has an area of 4 pi 3^2: some
      // hundreds of points on a half-Angstrom grid.
      EXPECT_GT(accessible_count, 300) << r.kind;
      for (int i = 0; i < accessible_count; ++i) EXPECT_NEAR(distance_from(accessible[i], 0.2F), 3.0F, 1e-3F);
      EXPECT_EQ(std::string(accessible[0].residue_name), "VAT");
    }
    if (r.molecular) {
      // A lone atom's molecular surface is its own sphere; the points sit on
      // probe spheres that touch it, so they come near it, within a grid step.
      EXPECT_GT(molecular_count, 50) << r.kind;
      for (int i = 0; i < molecular_count; ++i) EXPECT_NEAR(distance_from(molecular[i], 0.2F), radius, 0.5F);
    }
  }
}

TEST_F(SurfacePointSetsTest, AGivenGridKeepsItsArraysZeroed) {
  pdb_atom_record atom{};
  const float radius = 1.0F;
  plain_grid grid = cube_grid(16);
  std::vector<float> values(16 * 16 * 16, 7.0F);
  std::vector<std::int32_t> integers(16 * 16 * 16, 7);
  grid.values = values.data();
  grid.integers = integers.data();
  pdb_atom_record* accessible = nullptr;
  int count = 0;
  // Null is accepted for the molecular outputs because "acc" does not ask for that set.
  ASSERT_EQ(make_surface_point_sets("acc", &atom, &radius, 1, &accessible, &count, nullptr, nullptr, &grid, qel_), 1);
  // The caller's arrays are used in place: the pointers must come back unchanged, neither freed
  // nor swapped.
  EXPECT_EQ(grid.values, values.data());
  EXPECT_EQ(grid.integers, integers.data());
  EXPECT_GT(count, 0);
  // Far corner: outside every sphere, cleared from the caller's 7.
  EXPECT_EQ(values[0], 0.0F);
  EXPECT_EQ(integers[0], 0);
}

}  // namespace
