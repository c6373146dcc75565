/*
 * Runs marching_cubes on small grids filled by the tests and judges the meshes by their geometry
 * and counts. TestGrid owns the node arrays that the grid record points into, mesh() passes that
 * record on, and Mesh takes ownership of the arrays that come back. A node is set when its value
 * is at or below the level, and triangles face the set side, so a single low node is enclosed
 * inside out with negative volume. The analytic shapes are positive inside, which turns their
 * meshes outward. Tests of errors and warnings compare the message counts before and after a call.
 */
#include "toolkit/surfaces/mesher/marching_cubes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "mesh_checks.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

// A grid of n[0] x n[1] x n[2] nodes that owns its arrays.
struct TestGrid {
  // The grid holds raw pointers into these two vectors, so resizing them, or copying a TestGrid,
  // would leave a grid that does not point at its own arrays.
  std::vector<float> values;
  std::vector<std::int32_t> mask;
  plain_grid grid;

  // The mask takes its length from values, so values must stay declared before it. A zero
  // dimension gives empty arrays.
  TestGrid(int nx, int ny, int nz, float fill, float spacing = 1.0F, std::array<float, 3> centre = {0, 0, 0})
      : values(static_cast<std::size_t>(nx) * ny * nz, fill), mask(values.size(), 0) {
    grid.values = values.data();
    grid.integers = mask.data();
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = spacing;
    grid.inverse_spacing = 1.0F / spacing;
    std::copy(centre.begin(), centre.end(), grid.centre);
  }
  // x runs fastest, then y, then z: node (2, 2, 2) of a 5 x 5 x 5 grid is 2 + 5 * (2 + 5 * 2) =
  // 62.
  std::size_t index(int i, int j, int k) const { return static_cast<std::size_t>(i + grid.nx * (j + grid.ny * k)); }
  float& at(int i, int j, int k) { return values[index(i, j, k)]; }
  // The grid centre lies midway between the first and last node. With 6 nodes, spacing 2 and
  // centre 1, node 3 is at 1 + 2 * (3 - 2.5) = 2.
  float world(int axis, int i) const {
    const int n[3] = {grid.nx, grid.ny, grid.nz};
    return grid.centre[axis] + grid.spacing * (static_cast<float>(i) - 0.5F * static_cast<float>(n[axis] - 1));
  }
};

// The mesher's output, freed through the tracked allocator.
struct Mesh {
  // Null asks the mesher for new arrays. A test may instead put tracked allocations here, which
  // the mesher can replace with larger ones.
  mesh_vertex* vertices = nullptr;
  mesh_triangle* triangles = nullptr;
  // Starting at -1 lets the tests for empty results tell a count written as 0 from one that was
  // never written.
  int vertex_count = -1;
  int triangle_count = -1;
  Mesh() = default;
  // A copy would free the same arrays a second time.
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh() {
    if (vertices != nullptr) vq_memory_free(vertices);
    if (triangles != nullptr) vq_memory_free(triangles);
  }
  // Valid only once the counts have been written, since -1 would become a huge span length.
  std::span<const mesh_vertex> v() const { return {vertices, static_cast<std::size_t>(vertex_count)}; }
  std::span<const mesh_triangle> t() const { return {triangles, static_cast<std::size_t>(triangle_count)}; }
};

// Mode 0 compares the values with the level; mode 1 works from the integer mask.
void mesh(const TestGrid& g, float level, int mode, Mesh& out) {
  marching_cubes(level, mode, g.grid, &out.vertices, &out.vertex_count, &out.triangles, &out.triangle_count);
}

// Not normalised: its length is twice the triangle's area, which is enough for the sign tests that
// use it.
mesh_checks::Vec triangle_normal(const Mesh& m, int t) {
  const mesh_triangle& tri = m.triangles[t];
  const auto a = mesh_checks::position(m.vertices[tri.vertex[0]]);
  const auto b = mesh_checks::position(m.vertices[tri.vertex[1]]);
  const auto c = mesh_checks::position(m.vertices[tri.vertex[2]]);
  return mesh_checks::cross(mesh_checks::minus(b, a), mesh_checks::minus(c, a));
}

mesh_checks::Vec triangle_centroid(const Mesh& m, int t) {
  mesh_checks::Vec c;
  for (const int v : m.triangles[t].vertex) {
    c.x += m.vertices[v].x / 3.0;
    c.y += m.vertices[v].y / 3.0;
    c.z += m.vertices[v].z / 3.0;
  }
  return c;
}

// The geometry helpers index the vertex array without checks, so this is the test that detects a
// stray or negative index.
bool indices_in_range(const Mesh& m) {
  for (const mesh_triangle& t : m.t()) {
    if (t.one != 1) return false;
    for (const int v : t.vertex) {
      if (v < 0 || v >= m.vertex_count) return false;
    }
  }
  return true;
}

// The octahedron around one set node (value `inside` in a field of
// `outside`), seen from the node: every face and vertex normal points at it.
void expect_octahedron_toward(const Mesh& m, const mesh_checks::Vec& node) {
  // Six grid edges leave the node, giving one vertex each, and the eight cubes around it give one
  // triangle each. A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(m.vertex_count, 6);
  ASSERT_EQ(m.triangle_count, 8);
  EXPECT_TRUE(indices_in_range(m));
  EXPECT_TRUE(mesh_checks::is_closed(m.t()));
  for (int t = 0; t < m.triangle_count; ++t) {
    // Positive when the normal and the direction from the triangle's centre to the node agree; a
    // flipped winding makes it negative.
    EXPECT_GT(mesh_checks::dot(triangle_normal(m, t), mesh_checks::minus(node, triangle_centroid(m, t))), 0.0);
  }
  for (const mesh_vertex& v : m.v()) {
    const mesh_checks::Vec normal{v.normal[0], v.normal[1], v.normal[2]};
    EXPECT_GT(mesh_checks::dot(normal, mesh_checks::minus(node, mesh_checks::position(v))), 0.0);
  }
}

TEST(MarchingCubes, SingleSetNodeGivesAClosedOctahedronFacingTheNode) {
  TestGrid g(5, 5, 5, 1.0F);
  g.at(2, 2, 2) = 0.0F;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  expect_octahedron_toward(m, {0, 0, 0});
  // Midpoints: half a node step from the node along each axis.
  EXPECT_NEAR(mesh_checks::max_distance_from(m.v(), 0, 0, 0), 0.5, 1e-6);
  // All points of an octahedron with its corners 0.5 along the axes satisfy |x| + |y| + |z| = 0.5.
  for (const mesh_vertex& v : m.v()) {
    EXPECT_NEAR(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 0.5, 1e-6);
  }
  // Facing the set side, the octahedron (volume 4/3 * 0.5^3) is enclosed inside out.
  EXPECT_NEAR(mesh_checks::signed_volume(m.v(), m.t()), -1.0 / 6.0, 1e-6);
  // Eight equilateral triangles of side sqrt(0.5), each with area sqrt(3) / 8.
  EXPECT_NEAR(mesh_checks::total_area(m.v(), m.t()), 8 * std::sqrt(3.0) / 8.0, 1e-6);
}

TEST(MarchingCubes, VertexPositionsInterpolateTheLevel) {
  // Ends 0.0 and 2.0 at level 0.5: a quarter of the way from the 0.0 end;
  // ends 0.0 and 1.0 (the +x neighbour): the midpoint.
  TestGrid g(5, 5, 5, 2.0F);
  g.at(2, 2, 2) = 0.0F;
  g.at(3, 2, 2) = 1.0F;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  ASSERT_EQ(m.vertex_count, 6);
  int at_half = 0;
  for (const mesh_vertex& v : m.v()) {
    const double r = std::abs(v.x) + std::abs(v.y) + std::abs(v.z);
    // The +x vertex is at x = 0.5 while the others have x = 0 or -0.25, so 0.1 separates them.
    if (v.x > 0.1F) {
      EXPECT_NEAR(r, 0.5, 1e-6);
      ++at_half;
    } else {
      EXPECT_NEAR(r, 0.25, 1e-6);
    }
  }
  EXPECT_EQ(at_half, 1);
}

// Comparisons with NaN are false, so the node counts as unset like its neighbours and adds no
// crossings of its own. Plain interpolation towards it would give a NaN position, which
// EXPECT_NEAR would reject.
TEST(MarchingCubes, NanNodeIsUnsetWithItsCrossingAtTheMidpoint) {
  TestGrid g(5, 5, 5, 1.0F);
  g.at(2, 2, 2) = 0.0F;
  g.at(2, 3, 2) = std::numeric_limits<float>::quiet_NaN();
  Mesh m;
  mesh(g, 0.5F, 0, m);
  ASSERT_EQ(m.vertex_count, 6);
  EXPECT_TRUE(mesh_checks::is_closed(m.t()));
  for (const mesh_vertex& v : m.v()) {
    EXPECT_NEAR(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 0.5, 1e-6);
  }
}

TEST(MarchingCubes, ValueEqualToTheLevelIsSet) {
  TestGrid g(5, 5, 5, 1.0F);
  // Linear interpolation puts all the crossings at the node itself, so the triangles have no area
  // and only the counts are checked.
  g.at(2, 2, 2) = 0.5F;
  Mesh equal;
  mesh(g, 0.5F, 0, equal);
  EXPECT_EQ(equal.vertex_count, 6);
  EXPECT_EQ(equal.triangle_count, 8);
  Mesh below;
  mesh(g, 0.49F, 0, below);
  EXPECT_EQ(below.vertex_count, 0);
  EXPECT_EQ(below.triangle_count, 0);
}

TEST(MarchingCubes, NodeUnitsMapToWorldCoordinates) {
  {
    TestGrid g(11, 11, 11, 1.0F);
    g.at(5, 5, 5) = 0.0F;
    Mesh m;
    mesh(g, 0.5F, 0, m);
    EXPECT_NEAR(mesh_checks::max_distance_from(m.v(), 0, 0, 0), 0.5, 1e-6);
  }
  // Node (3, 1, 2) of a 6 x 4 x 5 grid of spacing 2 about (1, 2, 3).
  TestGrid g(6, 4, 5, 1.0F, 2.0F, {1.0F, 2.0F, 3.0F});
  g.at(3, 1, 2) = 0.0F;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  const double cx = g.world(0, 3);
  const double cy = g.world(1, 1);
  const double cz = g.world(2, 2);
  EXPECT_DOUBLE_EQ(cx, 2.0);
  EXPECT_DOUBLE_EQ(cy, 1.0);
  EXPECT_DOUBLE_EQ(cz, 3.0);
  expect_octahedron_toward(m, {cx, cy, cz});
  for (const mesh_vertex& v : m.v()) {
    // Half of the spacing of 2, so the offset from the node has to be scaled as well as shifted.
    EXPECT_NEAR(std::abs(v.x - cx) + std::abs(v.y - cy) + std::abs(v.z - cz), 1.0, 1e-6);
  }
}

TEST(MarchingCubes, MaskModeMeshesAtEdgeMidpointsWithZeroNormals) {
  TestGrid g(5, 5, 5, 0.0F);
  // The other mask entries are 0. A mask has no slope between nodes, hence midpoint vertices and
  // zero normals.
  g.mask[g.index(2, 2, 2)] = 7;
  g.grid.values = nullptr;  // mode 1 needs no values
  Mesh m;
  mesh(g, 0.5F, 1, m);
  ASSERT_EQ(m.vertex_count, 6);
  ASSERT_EQ(m.triangle_count, 8);
  EXPECT_TRUE(mesh_checks::is_closed(m.t()));
  EXPECT_NEAR(mesh_checks::signed_volume(m.v(), m.t()), -1.0 / 6.0, 1e-6);
  for (const mesh_vertex& v : m.v()) {
    EXPECT_NEAR(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 0.5, 1e-6);
    EXPECT_EQ(v.normal[0], 0.0F);
    EXPECT_EQ(v.normal[1], 0.0F);
    EXPECT_EQ(v.normal[2], 0.0F);
  }
}

TEST(MarchingCubes, UniformOrTooSmallGridsGiveNoMesh) {
  struct Case {
    int nx, ny, nz;
    float fill;
    bool one_set_node;  // a crossing that a grid too small for cubes must not mesh
  };
  const std::array<Case, 5> cases = {{{6, 6, 6, 0.0F, false},
                                      {6, 6, 6, 1.0F, false},
                                      {1, 6, 6, 1.0F, true},
                                      {6, 1, 6, 1.0F, true},
                                      {6, 6, 0, 1.0F, false}}};
  for (const Case& c : cases) {
    TestGrid g(c.nx, c.ny, c.nz, c.fill);
    // For the 1 x 6 x 6 and 6 x 1 x 6 grids this is element 18, node (0, 0, 3), whose neighbours
    // stay at 1.0. The grid with no nodes must keep one_set_node false, as it has no element to
    // write.
    if (c.one_set_node) g.values[g.values.size() / 2] = 0.0F;
    Mesh m;
    mesh(g, 0.5F, 0, m);
    EXPECT_EQ(m.vertex_count, 0) << c.nx << " " << c.ny << " " << c.nz;
    EXPECT_EQ(m.triangle_count, 0) << c.nx << " " << c.ny << " " << c.nz;
  }
}

TEST(MarchingCubes, GridWithoutItsFieldIsAnError) {
  // The count is compared with its earlier value because other tests may already have added
  // messages.
  const int errors = vlt::toolkit::message_queues().errors.count;
  TestGrid g(5, 5, 5, 1.0F);
  g.grid.values = nullptr;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  EXPECT_EQ(m.vertex_count, 0);
  EXPECT_EQ(m.triangle_count, 0);
  EXPECT_GT(vlt::toolkit::message_queues().errors.count, errors);
}

TEST(MarchingCubes, CallerTrackedArraysAreGrownToFit) {
  TestGrid g(5, 5, 5, 1.0F);
  g.at(2, 2, 2) = 0.0F;
  Mesh m;
  // Room for one element only, so both arrays must grow. They have to come from the tracked
  // allocator because Mesh frees them through it.
  m.vertices = static_cast<mesh_vertex*>(vq_memory_alloc(sizeof(mesh_vertex)));
  m.triangles = static_cast<mesh_triangle*>(vq_memory_alloc(sizeof(mesh_triangle)));
  mesh(g, 0.5F, 0, m);
  ASSERT_EQ(m.vertex_count, 6);
  ASSERT_EQ(m.triangle_count, 8);
  // At least the needed size is enough here; the exact size is checked only for arrays the mesher
  // allocates from null.
  EXPECT_GE(vq_memory_allocated_to_pointer(m.vertices), 6 * sizeof(mesh_vertex));
  EXPECT_GE(vq_memory_allocated_to_pointer(m.triangles), 8 * sizeof(mesh_triangle));
  EXPECT_TRUE(mesh_checks::is_closed(m.t()));
}

TEST(MarchingCubes, NewArraysHaveExactlyTheNeededSize) {
  TestGrid g(5, 5, 5, 1.0F);
  g.at(2, 2, 2) = 0.0F;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  EXPECT_EQ(vq_memory_allocated_to_pointer(m.vertices), 6 * sizeof(mesh_vertex));
  EXPECT_EQ(vq_memory_allocated_to_pointer(m.triangles), 8 * sizeof(mesh_triangle));
}

TEST(MarchingCubes, SetNodeNextToAFaceKeepsItsStencilInsideTheGrid) {
  TestGrid g(4, 5, 5, 1.0F);
  // The crossing towards -x ends at node 0 on the grid face, where a difference over both
  // neighbours would need node -1. The normals checked below depend on that end too.
  g.at(1, 2, 2) = 0.0F;
  Mesh m;
  mesh(g, 0.5F, 0, m);
  expect_octahedron_toward(m, {g.world(0, 1), 0, 0});
}

TEST(MarchingCubes, CrossingsOnGridFacesLeaveNoDanglingIndex) {
  const int warnings = vlt::toolkit::message_queues().warnings.count;
  TestGrid g(5, 5, 5, 1.0F);
  g.at(0, 2, 2) = 0.0F;  // its edges in the plane x = 0 have no owning cube
  Mesh m;
  mesh(g, 0.5F, 0, m);
  EXPECT_TRUE(indices_in_range(m));
  // Only four cubes touch a node on a face, so the full eight triangles cannot appear.
  EXPECT_LT(m.triangle_count, 8);
  EXPECT_GT(vlt::toolkit::message_queues().warnings.count, warnings);
}

TEST(MarchingCubes, RandomInteriorFieldsGiveClosedMeshes) {
  // A fixed seed makes the generator produce the same sequence on every run, so a reported trial
  // number can be reproduced.
  std::mt19937 random(29);
  for (int trial = 0; trial < 20; ++trial) {
    TestGrid g(10, 9, 8, 1.0F);
    // The random block leaves two layers of unset nodes on each side, so no crossing reaches a
    // grid face and the surface can close.
    for (int k = 2; k < 6; ++k) {
      for (int j = 2; j < 7; ++j) {
        for (int i = 2; i < 8; ++i) g.at(i, j, k) = (random() & 1U) != 0 ? 0.0F : 1.0F;
      }
    }
    Mesh m;
    mesh(g, 0.5F, 0, m);
    // An empty mesh has volume 0 and would fail the strict test below.
    if (m.triangle_count == 0) continue;
    EXPECT_TRUE(indices_in_range(m)) << trial;
    EXPECT_TRUE(mesh_checks::is_closed(m.t())) << trial;
    // Facing the set (0.0) nodes, the mesh encloses them inside out.
    EXPECT_LT(mesh_checks::signed_volume(m.v(), m.t()), 0.0) << trial;
  }
}

// Analytic shapes as fields that are positive inside and fall off like a
// signed distance, meshed at level 0, so that the set side is the outside
// and the mesh faces outward, as on the callers' sphere grids.
struct Shape {
  const char* name;
  std::function<double(double, double, double)> field;
  // Half the size of a box about the origin that holds the shape; mesh_errors sizes the grid from
  // it.
  std::array<double, 3> half_extent;
  double volume;
  double area;
};

double sphere_field(double x, double y, double z, double cx, double r) {
  return r - std::sqrt((x - cx) * (x - cx) + y * y + z * z);
}

std::vector<Shape> analytic_shapes() {
  constexpr double kPi = std::numbers::pi;
  const double r = 2.0;
  const double d = 2.0;  // two spheres of radius r, centres d apart
  // Volume common to both spheres. With r = 2 and d = 2 it is 10 pi / 3, so the union has 64 pi /
  // 3 - 10 pi / 3 = 18 pi.
  const double lens = kPi * (4 * r + d) * (2 * r - d) * (2 * r - d) / 12.0;
  // Area of the cap of height r - d / 2 = 1 that each sphere loses inside the other: 4 pi, leaving
  // 2 * (16 pi - 4 pi) = 24 pi.
  const double cap = 2 * kPi * r * (r - d / 2);
  const double big = 3.0;
  const double tube = 1.0;
  return {
      {"sphere",
       [](double x, double y, double z) { return sphere_field(x, y, z, 0.0, 3.0); },
       {3, 3, 3},
       4.0 / 3.0 * kPi * 27.0,
       4.0 * kPi * 9.0},
      {"two spheres",
       [=](double x, double y, double z) {
         // The larger field is positive wherever either sphere's is, which makes this the union.
         // Capturing by value matters because the function objects outlive the locals of
         // analytic_shapes.
         return std::max(sphere_field(x, y, z, -d / 2, r), sphere_field(x, y, z, d / 2, r));
       },
       {r + d / 2, r, r},
       2 * (4.0 / 3.0 * kPi * r * r * r) - lens,
       2 * (4 * kPi * r * r - cap)},
      {"torus",
       [=](double x, double y, double z) {
         // Signed distance, within the xy plane, from the circle of radius big that runs through
         // the middle of the tube.
         const double ring = std::sqrt(x * x + y * y) - big;
         return tube - std::sqrt(ring * ring + z * z);
       },
       {big + tube, big + tube, tube},
       2 * kPi * kPi * big * tube * tube,
       4 * kPi * kPi * big * tube},
  };
}

// Both are relative errors, as fractions of the exact value, so one bound serves all shapes.
struct Errors {
  double volume;
  double area;
};

Errors mesh_errors(const Shape& shape, float spacing) {
  std::array<int, 3> n{};
  // The odd count puts a node at the centre and leaves three more steps beyond the rounded-up half
  // extent. The sphere at spacing 0.4 gets 2 * 8 + 7 = 23 nodes, reaching 4.4 for a radius of 3.
  for (std::size_t a = 0; a < 3; ++a) n[a] = 2 * static_cast<int>(std::ceil(shape.half_extent[a] / spacing)) + 7;
  TestGrid g(n[0], n[1], n[2], 0.0F, spacing);
  for (int k = 0; k < n[2]; ++k) {
    for (int j = 0; j < n[1]; ++j) {
      for (int i = 0; i < n[0]; ++i) {
        g.at(i, j, k) = static_cast<float>(shape.field(g.world(0, i), g.world(1, j), g.world(2, k)));
      }
    }
  }
  Mesh m;
  mesh(g, 0.0F, 0, m);
  EXPECT_TRUE(indices_in_range(m)) << shape.name;
  EXPECT_TRUE(mesh_checks::is_closed(m.t())) << shape.name << " at " << spacing;
  // Vertex normals face out: down the field's slope, as the triangles do.
  int inward = 0;
  const double e = 1e-3;
  for (const mesh_vertex& v : m.v()) {
    // Central differences of the exact field, taken as lower side minus upper side, so the vector
    // points where the field falls. A zero normal also counts as inward below.
    const double down[3] = {shape.field(v.x - e, v.y, v.z) - shape.field(v.x + e, v.y, v.z),
                            shape.field(v.x, v.y - e, v.z) - shape.field(v.x, v.y + e, v.z),
                            shape.field(v.x, v.y, v.z - e) - shape.field(v.x, v.y, v.z + e)};
    if (v.normal[0] * down[0] + v.normal[1] * down[1] + v.normal[2] * down[2] <= 0.0) ++inward;
  }
  EXPECT_EQ(inward, 0) << shape.name << " at " << spacing;
  const double volume = mesh_checks::signed_volume(m.v(), m.t());
  const double area = mesh_checks::total_area(m.v(), m.t());
  // The volume keeps its sign, so an inside-out mesh would give an error near 2 rather than near
  // 0.
  return {std::abs(volume - shape.volume) / shape.volume, std::abs(area - shape.area) / shape.area};
}

// The vertices lie on the surface to second order and the flat triangles cut
// inside it by about h^2 / (8 R), so quartering the spacing divides both
// errors by about 16; a first-order fault would divide them by 4 only. The
// signed volume near +V (not -V) also shows that the triangles face out.
TEST(MarchingCubes, AnalyticShapesConvergeAsTheGridIsRefined) {
  for (const Shape& shape : analytic_shapes()) {
    const Errors coarse = mesh_errors(shape, 0.4F);
    const Errors fine = mesh_errors(shape, 0.1F);
    EXPECT_LT(coarse.volume, 0.05) << shape.name;
    EXPECT_LT(coarse.area, 0.05) << shape.name;
    // A factor of 8 lies between the 4 of first-order convergence and the expected 16, leaving
    // room for rounding and for effects such as the crease between the two spheres.
    EXPECT_LT(fine.volume, coarse.volume / 8) << shape.name;
    EXPECT_LT(fine.area, coarse.area / 8) << shape.name;
    EXPECT_LT(fine.volume, 0.003) << shape.name;
    EXPECT_LT(fine.area, 0.002) << shape.name;
  }
}

}  // namespace
