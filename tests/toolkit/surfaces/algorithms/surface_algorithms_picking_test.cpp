#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "surface_algorithms_testing.h"
#include "surface_meshes.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"

namespace surfaces_testing {
namespace {

using SurfacePicking = SurfaceAlgorithms;

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr float kNoShift[3] = {0, 0, 0};

// Two copies of the triangle (0,0)-(2,0)-(0,2), at z = 1 and z = 5, the
// upper one listed first and wound the other way.
Mesh stacked_triangles() {
  return {{0, 0, 5, 0, 2, 5, 2, 0, 5, 0, 0, 1, 2, 0, 1, 0, 2, 1}, {0, 1, 2, 3, 4, 5}};
}

int pick(int surface, std::array<float, 2> point, const float* M = kIdentity, const float* t = kNoShift) {
  int triangle = -7;
  EXPECT_EQ(vq_pick_surface_triangle(&triangle, surface, point.data(), M, t), 1);
  return triangle;
}

TEST_F(SurfacePicking, LowestOrHighestTriangleUnderThePoint) {
  const int surface = make_surface_from_mesh(stacked_triangles());
  const std::vector<float> before = vertices_of(surface);
  EXPECT_EQ(pick(surface, {0.5F, 0.5F}), 1);
  vq_set_surface_pick_highest();
  EXPECT_EQ(pick(surface, {0.5F, 0.5F}), 0);
  // Outside every projection.
  EXPECT_EQ(pick(surface, {3.0F, 3.0F}), -1);
  EXPECT_EQ(pick(surface, {-0.1F, 0.5F}), -1);
  EXPECT_EQ(vertices_of(surface), before);
  vq_set_surface_pick_lowest();
  // A point on the hypotenuse counts as inside.
  EXPECT_EQ(pick(surface, {1.0F, 1.0F}), 1);
}

TEST_F(SurfacePicking, TheTransformOrderDecidesWhereTheVerticesGo) {
  const int surface = make_surface_from_mesh(stacked_triangles());
  const std::vector<float> before = vertices_of(surface);
  // A quarter turn about z, (x, y) -> (-y, x), and a shift of (1, 0, 0): translate first puts the
  // triangles on (0, 1), (0, 3), (-2, 1); rotate first on (-1, 0), (-1, 2), (-3, 0).
  const float quarter_turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const float shift[3] = {1, 0, 0};
  EXPECT_EQ(pick(surface, {-0.5F, 1.2F}, quarter_turn, shift), 1);
  EXPECT_EQ(pick(surface, {-1.5F, 0.2F}, quarter_turn, shift), -1);
  vq_set_surface_transform_rotate_first();
  EXPECT_EQ(pick(surface, {-0.5F, 1.2F}, quarter_turn, shift), -1);
  EXPECT_EQ(pick(surface, {-1.5F, 0.2F}, quarter_turn, shift), 1);
  // A matrix that is not a rotation still leaves the surface as it was.
  const float stretch[9] = {2, 0, 0, 0, 3, 0, 0, 0, 1};
  EXPECT_EQ(pick(surface, {3.0F, 1.0F}, stretch, kNoShift), 1);
  EXPECT_EQ(vertices_of(surface), before);
}

TEST_F(SurfacePicking, PickingNeedsVerticesAndTriangles) {
  const int surface = vq_make_surface();
  int triangle = 5;
  const float point[2] = {0, 0};
  EXPECT_EQ(vq_pick_surface_triangle(&triangle, surface, point, kIdentity, kNoShift), 0);
  EXPECT_EQ(last_warning(), "could not extract vertices or triangles from object\n");
  EXPECT_EQ(triangle, 5);
}

// Every vertex lies in the box: along each of its three edge directions
// from corner 0, between 0 and the edge's length.
TEST_F(SurfacePicking, RandomBoxHoldsEveryVertex) {
  const Mesh mesh = icosphere(1.5F, 1, {2, -1, 4});
  const int surface = make_surface_from_mesh(mesh);
  std::array<float, 24> box{};
  ASSERT_EQ(vq_box_to_surface_using_random(surface, box.data()), 1);
  const Point c0{box[0], box[1], box[2]};
  // Corners 1 (max z), 3 (max y) and 7 (max x) each differ from corner 0 on one box axis.
  float volume = 1.0F;
  for (const int corner : {1, 3, 7}) {
    const auto k = 3 * static_cast<std::size_t>(corner);
    const Point edge{box[k] - c0[0], box[k + 1] - c0[1], box[k + 2] - c0[2]};
    const float length = std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]);
    volume *= length;
    for (int v = 0; v < mesh.vertex_count(); ++v) {
      const Point p = vertex_of(mesh, v);
      const float along = ((p[0] - c0[0]) * edge[0] + (p[1] - c0[1]) * edge[1] + (p[2] - c0[2]) * edge[2]) / length;
      EXPECT_GE(along, -1e-4F);
      EXPECT_LE(along, length + 1e-4F);
    }
  }
  // No box around a sphere of radius 1.5 is smaller than its cube of side 2 x 1.5 * 0.85.
  EXPECT_GT(volume, 2.5F * 2.5F * 2.5F);
  EXPECT_LE(volume, 27.0F * 1.8F);

  const int empty = vq_make_surface();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_box_to_surface_using_random(empty, box.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no vertices found in vq_box_to_surface_using_random!\n");
  EXPECT_EQ(last_warning(), "no vertices found in vq_box_to_surface_using_random!\n");
}

std::vector<int> cliques_of(int surface) {
  std::vector<int> out(static_cast<std::size_t>(vertex_count_of(surface)));
  vq_get_surface_vertex_clique(out.data(), surface);
  return out;
}

TEST_F(SurfacePicking, NearSelectionMarksTheVerticesWithinTheDistance) {
  const int sphere = make_surface_from_mesh(icosphere(1.0F, 1));
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_select_surface_points_near(0.1F, sphere, sphere), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "42 out of 42 selected\n");
  EXPECT_EQ(cliques_of(sphere), std::vector<int>(42, 1));

  // The pair of spheres 5 apart against the sphere at the origin: within
  // 0.1 only the first sphere's vertices; within 3.5 the near cap of the second too.
  const int pair = make_surface_from_mesh(two_spheres());
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_select_surface_points_near(0.1F, sphere, pair), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "42 out of 84 selected\n");
  const std::vector<int> marks = cliques_of(pair);
  for (std::size_t v = 0; v < marks.size(); ++v) EXPECT_EQ(marks[v], v < 42 ? 1 : 0) << v;
  testing::internal::CaptureStdout();
  vq_select_surface_points_near(3.5F, sphere, pair);
  testing::internal::GetCapturedStdout();
  const Mesh mesh = two_spheres();
  const std::vector<int> wide = cliques_of(pair);
  for (int v = 42; v < 84; ++v) {
    // The nearest vertex of the first sphere is (1, 0, 0) or close to it.
    const bool near = vertex_of(mesh, v)[0] < 4.5F - 1e-3F;
    if (vertex_of(mesh, v)[0] < 4.4F || vertex_of(mesh, v)[0] > 4.6F) {
      EXPECT_EQ(wide[static_cast<std::size_t>(v)] == 1, near) << v;
    }
  }
}

TEST_F(SurfacePicking, ProximityGridOverTheVertices) {
  const int surface = make_surface_from_mesh(octahedron());
  plain_grid grid;
  grid.spacing = 0.5F;
  grid.integers = reinterpret_cast<std::int32_t*>(&grid);  // a stale pointer the call must clear
  ASSERT_EQ(make_surface_proximity_grid(surface, 0.2F, &grid), 1);
  ASSERT_NE(grid.integers, nullptr);
  const auto* list = static_cast<const std::int32_t*>(get_named_array("prox_list", surface));
  ASSERT_NE(list, nullptr);
  // The node nearest the vertex (0, 0, 1) lists it: sphere number 5.
  const float top[3] = {0, 0, 1};
  std::int32_t head = 0;
  ASSERT_EQ(proximity_lookup(top, 1, &grid, 2, &head), 1);
  ASSERT_GT(head, 0);
  bool listed = false;
  for (const std::int32_t* entry = list + head; *entry != 0; ++entry) listed = listed || *entry == 5;
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace surfaces_testing
