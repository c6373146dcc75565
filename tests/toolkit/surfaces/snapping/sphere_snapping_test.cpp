/*
 * Checks the routines that move mesh vertices or plain points onto spheres, using a small label
 * grid to find which spheres to consider. A label L on a grid node stands for entry L - 1 of the
 * atom, sphere or reference list, and 0 stands for none. Most tests place one item by hand so that
 * the winner and landing point can be worked out on paper; two others compare hundreds of random
 * items with a brute-force search. Items are moved in place, so tests that need the starting
 * positions copy them before the call.
 */
#include "toolkit/surfaces/snapping/sphere_snapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

using P3 = std::array<float, 3>;

// A cubic grid about the origin that owns its arrays.
struct LabelGrid {
  // grid holds raw pointers into these two vectors, so they must not be resized, and a copied
  // LabelGrid would still point into the original. labels is declared first because values takes
  // its size from it.
  std::vector<std::int32_t> labels;
  std::vector<float> values;
  plain_grid grid;
  LabelGrid(int n, float spacing, P3 centre = {0.0F, 0.0F, 0.0F})
      : labels(static_cast<std::size_t>(n) * n * n, 0), values(labels.size(), 0.0F) {
    grid.integers = labels.data();
    grid.values = values.data();
    grid.nx = grid.ny = grid.nz = n;
    grid.spacing = spacing;
    grid.inverse_spacing = 1.0F / spacing;
    // With n nodes per axis, node i lies at centre + (i - (n - 1) / 2) * spacing. For n = 5 and
    // spacing 1 about the origin, the nodes run from -2 to 2 and node 2 is at 0.
    for (int a = 0; a < 3; ++a) grid.centre[a] = centre[static_cast<std::size_t>(a)];
  }
  std::int32_t& at(int i, int j, int k) {
    // x varies fastest, then y, then z: in a grid of 5, node (2, 2, 2) is element 2 + 5 * (2 + 5 *
    // 2) = 62.
    return labels[static_cast<std::size_t>(i + grid.nx * (j + grid.ny * k))];
  }
};

pdb_atom_record atom_at(P3 p) {
  // The braces zero the remaining fields, so only the position carries information.
  pdb_atom_record atom{};
  atom.x = p[0];
  atom.y = p[1];
  atom.z = p[2];
  return atom;
}

mesh_vertex vertex_at(P3 p) {
  mesh_vertex v;
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  return v;
}

P3 position(const mesh_vertex& v) { return {v.x, v.y, v.z}; }

float distance(P3 a, P3 b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

void expect_at(const mesh_vertex& v, P3 p) {
  EXPECT_NEAR(v.x, p[0], 1e-5F);
  EXPECT_NEAR(v.y, p[1], 1e-5F);
  EXPECT_NEAR(v.z, p[2], 1e-5F);
}

// Adds nothing to the shared fixture but gives these tests a suite name of their own.
class SphereSnappingTest : public surfaces_testing::SurfacesTest {};

// Five atoms on the x axis; the item's node (0 0 0) is labelled 3 and its +x
// neighbour 5. Atom 3 sits 1.25 below the item, atom 5 1.25 above it.
TEST_F(SphereSnappingTest, DeeperNeighbourWinsAndTieStays) {
  struct Case {
    float radius_5;
    std::int32_t target;
    P3 expected;
  };
  // The score is radius + probe - distance. With radius 1.0 both atoms score 1.1 - 1.25 = -0.15,
  // the node's own label keeps the item, and it lands at -1 + 1.1 = 0.1. With radius 1.5 atom 5
  // scores 1.6 - 1.25 = 0.35 and wins, and the item lands at 1.5 - 1.6 = -0.1.
  for (const Case& c : {Case{1.0F, 2, {0.1F, 0.0F, 0.0F}}, Case{1.5F, 4, {-0.1F, 0.0F, 0.0F}}}) {
    LabelGrid g(5, 1.0F);
    g.at(2, 2, 2) = 3;
    g.at(3, 2, 2) = 5;
    std::vector<pdb_atom_record> atoms(5, atom_at({9.0F, 9.0F, 9.0F}));
    atoms[2] = atom_at({-1.0F, 0.0F, 0.0F});
    atoms[4] = atom_at({1.5F, 0.0F, 0.0F});
    const std::vector<float> radii = {1.0F, 1.0F, 1.0F, 1.0F, c.radius_5};
    std::vector<mesh_vertex> item = {vertex_at({0.25F, 0.0F, 0.0F})};
    std::int32_t target = -1;
    // Probe 0.1 on both spheres keeps the scores equal in the tie.
    snap_points_to_atoms(0, g.grid, item.data(), 1, nullptr, 0, atoms.data(), radii.data(), 5, nullptr, 0, &target,
                         0.1F, 1);
    EXPECT_EQ(target, c.target) << "radius " << c.radius_5;
    expect_at(item[0], c.expected);
  }
}

TEST_F(SphereSnappingTest, BoundaryNodeUsesOnlyItsOwnLabel) {
  LabelGrid g(5, 1.0F);
  g.at(0, 2, 2) = 1;
  g.at(1, 2, 2) = 2;
  // The item is 1.25 from the first atom and 0.75 from the second, so the scores are 1 - 1.25 =
  // -0.25 and 2 - 0.75 = 1.25. The second would win if neighbours were looked at, but node (0, 2,
  // 2) is on the grid's edge.
  const std::vector<pdb_atom_record> atoms = {atom_at({-3.0F, 0.0F, 0.0F}), atom_at({-1.0F, 0.0F, 0.0F})};
  const std::vector<float> radii = {1.0F, 2.0F};
  std::vector<mesh_vertex> item = {vertex_at({-1.75F, 0.0F, 0.0F})};
  std::int32_t target = -1;
  snap_points_to_atoms(0, g.grid, item.data(), 1, nullptr, 0, atoms.data(), radii.data(), 2, nullptr, 0, &target, 0.0F,
                       1);
  EXPECT_EQ(target, 0);
  // Radius 1 from the atom at -3, on the item's side.
  expect_at(item[0], {-2.0F, 0.0F, 0.0F});
}

// The item's node (2 2 0) lies on the low z face and is unlabelled; equal x
// and y fractions step it along x, onto the node labelled 2.
TEST_F(SphereSnappingTest, UnlabelledNodeStepsAlongLargestFraction) {
  for (const int keep_node : {0, 1}) {
    LabelGrid g(5, 1.0F);
    // The two possible steps carry different labels, so the target tells which axis was taken:
    // label 2 for x, label 1 for y.
    g.at(3, 2, 0) = 2;
    g.at(2, 3, 0) = 1;
    const std::vector<pdb_atom_record> atoms = {atom_at({0.0F, 2.0F, -2.0F}), atom_at({2.0F, 0.0F, -2.0F})};
    const std::vector<float> radii = {1.0F, 1.0F};
    // In grid units this is (2.3, 2.3, 0.1), which gives node (2, 2, 0) and fractions 0.3, 0.3 and
    // 0.1.
    const P3 start = {0.3F, 0.3F, -1.9F};
    std::vector<mesh_vertex> item = {vertex_at(start)};
    std::int32_t target = -1;
    snap_points_to_atoms(0, g.grid, item.data(), 1, nullptr, 0, atoms.data(), radii.data(), 2, nullptr, 0, &target,
                         0.5F, keep_node);
    if (keep_node == 0) {
      EXPECT_EQ(target, 1);
      EXPECT_NEAR(distance(position(item[0]), {2.0F, 0.0F, -2.0F}), 1.5F, 1e-5F);
    } else {
      // With the node kept there is no label to use, and a node on the face has no neighbours
      // searched, so target and position stay as they were.
      EXPECT_EQ(target, -1);
      expect_at(item[0], start);
    }
  }
}

TEST_F(SphereSnappingTest, ItemAtItsAtomCentreStays) {
  LabelGrid g(5, 1.0F);
  g.at(2, 2, 2) = 1;
  const std::vector<pdb_atom_record> atoms = {atom_at({0.2F, 0.2F, 0.2F})};
  const float radius = 1.0F;
  // The item coincides with the atom centre, so there is no direction to push it along. The
  // routine reports this and leaves the item where it is. The call also covers plain points in
  // place of vertices and a null target array.
  std::vector<float> point = {0.2F, 0.2F, 0.2F};
  testing::internal::CaptureStdout();
  snap_points_to_atoms(0, g.grid, nullptr, 0, point.data(), 1, atoms.data(), &radius, 1, nullptr, 0, nullptr, 0.0F, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "zero dist encountered\n");
  EXPECT_EQ(point, (std::vector<float>{0.2F, 0.2F, 0.2F}));
}

// The candidates an item may be snapped to: its node's label and, for an
// interior node, every label of the 3 x 3 x 3 block around it.
std::set<int> candidate_labels(LabelGrid& g, P3 p, int keep_node) {
  int node[3];
  float fraction[3];
  for (int a = 0; a < 3; ++a) {
    // Position in grid units, measured from the first node.
    const float u = (p[static_cast<std::size_t>(a)] - (g.grid.centre[a] - g.grid.spacing * (g.grid.nx - 1) / 2.0F)) *
                    g.grid.inverse_spacing;
    // The 0.01 puts a point just short of a node onto that node: u = 2.995 becomes node 3 with
    // fraction -0.005. The node must lie in the grid, because at does no range check.
    node[a] = static_cast<int>(u + 0.01F);
    fraction[a] = u - static_cast<float>(node[a]);
  }
  if (keep_node == 0 && g.at(node[0], node[1], node[2]) == 0) {
    int axis = 0;
    // Strict comparisons leave a tie with the earlier axis, x before y before z.
    if (fraction[1] > fraction[axis]) axis = 1;
    if (fraction[2] > fraction[axis]) axis = 2;
    ++node[axis];
  }
  std::set<int> labels = {g.at(node[0], node[1], node[2])};
  bool interior = true;
  // Interior means that a full block of neighbours exists, so no index below leaves the grid.
  for (const int n : node) interior = interior && n >= 1 && n <= g.grid.nx - 2;
  if (interior)
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) labels.insert(g.at(node[0] + dx, node[1] + dy, node[2] + dz));
  // Unlabelled nodes put 0 in the set, which names no atom.
  labels.erase(0);
  return labels;
}

TEST_F(SphereSnappingTest, AtomsMatchBruteForceOverTheCandidates) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-3.0F, 3.0F);
  std::uniform_real_distribution<float> radius(1.2F, 2.0F);
  std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
  constexpr float kProbe = 0.5F;
  constexpr int kAtoms = 12;
  std::vector<pdb_atom_record> atoms;
  std::vector<float> radii;
  for (int a = 0; a < kAtoms; ++a) {
    // Values in a braced list are evaluated from left to right, so the coordinates are drawn in a
    // fixed order.
    atoms.push_back(atom_at({place(random), place(random), place(random)}));
    radii.push_back(radius(random));
  }
  // The grid spans -8 to 8. Atoms lie within 3 of the origin on each axis and items within 1.1 *
  // 2.5 = 2.75 of an atom, so no item leaves the grid.
  LabelGrid g(33, 0.5F);
  label_grid_by_spheres(nullptr, nullptr, atoms.data(), radii.data(), g.grid, kProbe, 0, 0, 0, kAtoms, 1.0F);
  std::vector<mesh_vertex> vertices;
  for (int i = 0; i < 400; ++i) {
    const pdb_atom_record& a = atoms[static_cast<std::size_t>(i % kAtoms)];
    P3 dir = {unit(random), unit(random), unit(random)};
    // The small addition prevents a division by zero for a very short direction.
    const float length = std::hypot(dir[0], dir[1], dir[2]) + 1e-3F;
    const float sphere = radii[static_cast<std::size_t>(i % kAtoms)] + kProbe;
    // Items start within about a tenth of the radius inside or outside the enlarged sphere, where
    // several atoms may compete.
    const float reach = sphere * (1.0F + 0.1F * unit(random));
    vertices.push_back(vertex_at({a.x + dir[0] / length * reach, a.y + dir[1] / length * reach,
                                  a.z + dir[2] / length * reach}));
  }
  const std::vector<mesh_vertex> before = vertices;
  std::vector<std::int32_t> targets(vertices.size(), -1);
  const int handle = vq_make_molecule();
  snap_points_to_atoms(handle, g.grid, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0, atoms.data(),
                       radii.data(), kAtoms, nullptr, 0, targets.data(), kProbe, 0);
  // No array named "check" may remain on the molecule after the call.
  EXPECT_EQ(get_named_array("check", handle), nullptr);
  int moved = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const P3 item = position(before[i]);
    // The starting position is used, since the item has already been moved.
    const std::set<int> labels = candidate_labels(g, item, 0);
    if (labels.empty()) {
      EXPECT_EQ(targets[i], -1);
      continue;
    }
    float best = -1e9F;
    for (const int label : labels) {
      const pdb_atom_record& a = atoms[static_cast<std::size_t>(label - 1)];
      best = std::max(best, radii[static_cast<std::size_t>(label - 1)] + kProbe - distance(item, {a.x, a.y, a.z}));
    }
    ASSERT_GE(targets[i], 0) << "item " << i;
    ASSERT_TRUE(labels.count(targets[i] + 1)) << "item " << i;
    const pdb_atom_record& chosen = atoms[static_cast<std::size_t>(targets[i])];
    const P3 centre = {chosen.x, chosen.y, chosen.z};
    // Scores are compared rather than atom indices, so either of two equally good atoms is
    // accepted.
    EXPECT_NEAR(radii[static_cast<std::size_t>(targets[i])] + kProbe - distance(item, centre), best, 1e-5F);
    EXPECT_NEAR(distance(position(vertices[i]), centre), radii[static_cast<std::size_t>(targets[i])] + kProbe, 1e-4F);
    ++moved;
  }
  // Items without candidates are skipped above, so this makes sure that the comparison ran for
  // most of the 400.
  EXPECT_GT(moved, 300);
  vq_delete_molecule(handle);
}

TEST_F(SphereSnappingTest, SpherePointTargetsPickTheNearestPoint) {
  LabelGrid g(5, 1.0F);
  g.at(2, 2, 2) = 1;
  g.at(2, 3, 2) = 2;
  // These targets are bare triples without a radius, so the probe of 1.5 alone sets the landing
  // distance. The item is about 1.105 from the first point and 0.707 from the second, which
  // therefore wins although the item's node carries label 1.
  const std::vector<float> sphere_points = {-1.0F, 0.0F, 0.0F, 0.0F, 0.8F, 0.0F};
  std::vector<float> point = {0.1F, 0.1F, 0.0F};
  std::int32_t target = -1;
  snap_points_to_atoms(0, g.grid, nullptr, 0, point.data(), 1, nullptr, nullptr, 0, sphere_points.data(), 2, &target,
                       1.5F, 1);
  EXPECT_EQ(target, 1);
  const P3 moved = {point[0], point[1], point[2]};
  EXPECT_NEAR(distance(moved, {0.0F, 0.8F, 0.0F}), 1.5F, 1e-5F);
}

// An item midway along the x edge from node (0 0 0) to (1 0 0).
TEST_F(SphereSnappingTest, EdgeSnappingLandsOnTheOutermostCrossing) {
  struct Case {
    std::int32_t low_label, high_label, neighbour_label;
    float expected_x;
  };
  // Sphere 1 crosses at 0.4 upward (its own label: no interval test),
  // sphere 2 at 2.4 (outside the half spacing), sphere 3 at 0.8, sphere 4
  // downward at 0.3.
  const std::vector<float> spheres = {-1.5F, 0.0F, 0.0F, 1.9F, 0.5F, 0.0F, 0.0F, 1.9F,
                                      -1.0F, 0.0F, 0.0F, 1.8F, 2.0F, 0.0F, 0.0F, 1.7F};
  // In the first case sphere 2 is dropped and 0.4 remains; in the second, 0.8 lies farther out
  // than 0.4 and wins. In the third only the high node is labelled, so the search runs downward
  // from it and meets sphere 4 at 2 - 1.7 = 0.3.
  for (const Case& c : {Case{1, 0, 2, 0.4F}, Case{1, 0, 3, 0.8F}, Case{0, 4, 0, 0.3F}}) {
    LabelGrid g(7, 1.0F);
    g.at(3, 3, 3) = c.low_label;
    g.at(4, 3, 3) = c.high_label;
    // This node is off the edge, next to its low end, so its label takes part only through the
    // neighbour search.
    g.at(3, 4, 3) = c.neighbour_label;
    std::vector<mesh_vertex> item = {vertex_at({0.5F, 0.0F, 0.0F})};
    testing::internal::CaptureStdout();
    snap_points_to_spheres(0, g.grid, item.data(), 1, nullptr, 0, spheres.data(), 4, nullptr, 0, 0.0F);
    testing::internal::GetCapturedStdout();
    expect_at(item[0], {c.expected_x, 0.0F, 0.0F});
  }
}

TEST_F(SphereSnappingTest, EdgeMissingItsLabelledSphereLeavesTheItem) {
  LabelGrid g(7, 1.0F);
  g.at(3, 3, 3) = 1;
  // The sphere is centred three units off the edge. Even enlarged by 0.5 it comes no nearer than y
  // = 1.5, so there is no crossing to land on.
  const std::vector<float> sphere = {0.0F, 3.0F, 0.0F, 1.0F};
  std::vector<float> point = {0.5F, 0.0F, 0.0F};
  snap_points_to_spheres(0, g.grid, nullptr, 0, point.data(), 1, sphere.data(), 1, nullptr, 0, 0.5F);
  EXPECT_EQ(point, (std::vector<float>{0.5F, 0.0F, 0.0F}));
}

TEST_F(SphereSnappingTest, ItemsOutsideTheGridStay) {
  LabelGrid g(5, 1.0F);
  // Each node is labelled, so an item can only stay put because it lies outside, not for want of a
  // label.
  std::fill(g.labels.begin(), g.labels.end(), 1);
  const std::vector<pdb_atom_record> atoms = {atom_at({0.0F, 0.0F, 0.0F})};
  const float radius = 1.0F;
  // Each item leaves the grid, which spans -2 to 2, along a different axis. -2.5 is -0.5 in grid
  // units, which plain truncation would turn into node 0, and 2.6 is 4.6, which would become the
  // last node.
  const std::vector<float> start = {9.0F, 0.0F, 0.0F, 0.0F, -2.5F, 0.0F, 0.0F, 0.0F, 2.6F};
  std::vector<float> points = start;
  const int handle = vq_make_molecule();
  vq_set_verbosity("standard", handle);
  testing::internal::CaptureStdout();
  snap_points_to_atoms(handle, g.grid, nullptr, 0, points.data(), 3, atoms.data(), &radius, 1, nullptr, 0, nullptr,
                       0.0F, 0);
  snap_points_to_spheres(handle, g.grid, nullptr, 0, points.data(), 3, nullptr, 0, start.data(), 1, 0.0F);
  // Both calls print into one capture, so their order matters, as do the trailing spaces.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "repositioning 3 points being scaled to 1 atoms\n0 scaled 0 \n"
            "repositioning 3 points being scaled to 1 points\n0 scaled \n");
  EXPECT_EQ(points, start);
  vq_delete_molecule(handle);
}

TEST_F(SphereSnappingTest, AssignmentMatchesBruteForceNearestPoint) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-4.0F, 4.0F);
  std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
  constexpr float kRadius = 1.4F;
  std::vector<float> points;
  for (int p = 0; p < 30; ++p) points.insert(points.end(), {place(random), place(random), place(random)});
  std::vector<mesh_vertex> vertices;
  for (int i = 0; i < 300; ++i) {
    const std::size_t p = 3 * static_cast<std::size_t>(i % 30);
    const P3 dir = {unit(random), unit(random), unit(random)};
    // Starts each vertex between 1.2 and 1.6 from its point, just under that for short directions.
    // Another of the 30 points may be nearer, which is why the expected one is searched for below.
    const float scale = (kRadius + 0.2F * unit(random)) / (std::hypot(dir[0], dir[1], dir[2]) + 1e-3F);
    vertices.push_back(
        vertex_at({points[p] + dir[0] * scale, points[p + 1] + dir[1] * scale, points[p + 2] + dir[2] * scale}));
  }
  vertices.push_back(vertex_at({40.0F, 40.0F, 40.0F}));  // far from every point
  const std::vector<mesh_vertex> before = vertices;
  std::vector<std::int32_t> map(vertices.size(), -1);
  testing::internal::CaptureStdout();
  assign_vertices_to_atoms(vertices.data(), static_cast<int>(vertices.size()), points.data(), 30, 0.5F, kRadius,
                           map.data());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("vertex 300 has no point near it"), std::string::npos) << out;
  EXPECT_NE(out.find(" checks performed against 301 points\n"), std::string::npos) << out;
  // Leaves out the last vertex, the distant one, which is checked separately.
  for (std::size_t v = 0; v + 1 < vertices.size(); ++v) {
    int nearest = 0;
    float best = 1e30F;
    for (int p = 0; p < 30; ++p) {
      const float d = distance(position(before[v]), {points[3 * p], points[3 * p + 1], points[3 * p + 2]});
      if (d < best) {
        best = d;
        nearest = p;
      }
    }
    ASSERT_EQ(map[v], nearest) << "vertex " << v;
    const P3 centre = {points[3 * static_cast<std::size_t>(nearest)], points[3 * static_cast<std::size_t>(nearest) + 1],
                       points[3 * static_cast<std::size_t>(nearest) + 2]};
    EXPECT_NEAR(distance(position(vertices[v]), centre), kRadius, 1e-4F);
  }
  // A vertex with no point near it ends with map entry 0 in place of the initial -1, and it is not
  // moved.
  EXPECT_EQ(map.back(), 0);
  expect_at(vertices.back(), {40.0F, 40.0F, 40.0F});
}

// One triangle: vertices 0 and 2 are neighbours, vertex 1 has none.
TEST_F(SphereSnappingTest, ScalingMovesOnlyVerticesCloseToTheirOwnAtom) {
  const std::vector<mesh_triangle> triangle(1, mesh_triangle{{0, 1, 2}, 1});
  const std::vector<pdb_atom_record> atoms = {atom_at({0.0F, 0.0F, 0.0F}), atom_at({5.0F, 0.0F, 0.0F})};
  const std::vector<float> radii = {1.7F, 1.7F};
  struct Case {
    float d0, d1, d2;
    std::vector<std::int32_t> atoms;
    const char* line;
    std::vector<float> expected;
  };
  // Vertex 0 starts 1.85 from its atom in both cases but moves only in the first, where its
  // neighbour, vertex 2, belongs to the same atom. Vertex 1 has no neighbour: it stays at 1.95,
  // which is 0.25 off the radius, and moves from 1.8, which is 0.1 off. In the second case vertex
  // 2 is over 5 from its own atom and stays.
  const std::vector<Case> cases = {
      {1.85F, 1.95F, 1.6F, {0, 0, 0}, "atom scaled 2 vertices\n", {1.7F, 1.95F, 1.7F}},
      {1.85F, 1.8F, 1.85F, {0, 0, 1}, "atom scaled 1 vertices\n", {1.85F, 1.7F, 1.85F}},
  };
  for (const Case& c : cases) {
    // Each vertex lies on its own axis, so one coordinate gives its distance from atom 0.
    std::vector<mesh_vertex> vertices = {vertex_at({c.d0, 0.0F, 0.0F}), vertex_at({0.0F, c.d1, 0.0F}),
                                         vertex_at({0.0F, 0.0F, c.d2})};
    testing::internal::CaptureStdout();
    scale_vertices_to_atoms(triangle.data(), 1, vertices.data(), 3, atoms.data(), radii.data(), c.atoms.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_NEAR(vertices[0].x, c.expected[0], 1e-5F);
    EXPECT_NEAR(vertices[1].y, c.expected[1], 1e-5F);
    EXPECT_NEAR(vertices[2].z, c.expected[2], 1e-5F);
  }
}

// A chain of reference vertices 0 .. 4 along x with a far apex 5; every
// node is labelled with reference vertex 1 (number 1 is vertex 0).
TEST_F(SphereSnappingTest, DescentWalksToTheNearestReferenceVertex) {
  std::vector<mesh_vertex> reference;
  for (int i = 0; i < 5; ++i) reference.push_back(vertex_at({static_cast<float>(i), 0.0F, 0.0F}));
  // The apex closes the triangles without competing: it is more than 5 away from each item.
  reference.push_back(vertex_at({2.0F, 6.0F, 0.0F}));
  std::vector<mesh_triangle> triangles;
  // Consecutive chain vertices share a triangle, and these shared edges are the paths that the
  // descent can follow.
  for (int i = 0; i < 4; ++i) triangles.push_back(mesh_triangle{{i + 1, i, 5}, 1});
  struct Case {
    P3 item;
    std::int32_t label;
    std::int32_t nearest;
  };
  // The first item starts at vertex 0 and has to walk the whole chain to vertex 4, about 1.005
  // away. The second starts at its nearest vertex and takes no step, and the third does the same
  // from vertex 1.
  for (const Case& c :
       {Case{{3.9F, 1.0F, 0.0F}, 1, 4}, Case{{0.1F, 0.5F, 0.0F}, 1, 0}, Case{{1.1F, 0.3F, 0.0F}, 2, 1}}) {
    // Centred on the middle of the chain, the grid runs from -3 to 7 in x and holds all three
    // items.
    LabelGrid g(11, 1.0F, {2.0F, 0.0F, 0.0F});
    std::fill(g.labels.begin(), g.labels.end(), c.label);
    std::vector<mesh_vertex> item = {vertex_at(c.item)};
    std::int32_t target = -1;
    snap_points_by_descent(0, g.grid, item.data(), 1, nullptr, 0, reference.data(), 6, triangles.data(), 4, &target,
                           2.0F, 1);
    EXPECT_EQ(target, c.nearest);
    const P3 centre = position(reference[static_cast<std::size_t>(c.nearest)]);
    EXPECT_NEAR(distance(position(item[0]), centre), 2.0F, 1e-5F);
    // Radially: the direction from the reference vertex is kept.
    const P3 moved = position(item[0]);
    // The cross product of the offsets before and after is zero when they lie on one line. Both
    // have z = 0, so x and y are enough.
    EXPECT_NEAR((moved[1] - centre[1]) * (c.item[0] - centre[0]), (moved[0] - centre[0]) * (c.item[1] - centre[1]),
                1e-5F);
  }
}

}  // namespace
