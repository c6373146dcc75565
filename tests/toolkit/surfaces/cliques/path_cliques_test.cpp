#include "toolkit/surfaces/cliques/path_cliques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::make_surface_from_mesh;
using surfaces_testing::Mesh;

class PathCliquesTest : public surfaces_testing::SurfacesTest {};

std::vector<int> vertex_values(int* (*pointer)(int), int handle, int count) {
  const int* values = pointer(handle);
  return values == nullptr ? std::vector<int>{} : std::vector<int>(values, values + count);
}

// Edge distance between the nearest corners of two triangles, by breadth-first search.
int corner_distance(const Mesh& mesh, int t1, int t2) {
  std::vector<std::set<int>> neighbours(static_cast<std::size_t>(mesh.vertex_count()));
  for (int t = 0; t < mesh.triangle_count(); ++t)
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 3; ++m)
        if (k != m)
          neighbours[static_cast<std::size_t>(mesh.triangles[3 * t + k])].insert(mesh.triangles[3 * t + m]);
  std::vector<int> distance(neighbours.size(), -1);
  std::queue<int> queue;
  for (int k = 0; k < 3; ++k) {
    distance[static_cast<std::size_t>(mesh.triangles[3 * t1 + k])] = 0;
    queue.push(mesh.triangles[3 * t1 + k]);
  }
  while (!queue.empty()) {
    const int v = queue.front();
    queue.pop();
    for (const int w : neighbours[static_cast<std::size_t>(v)])
      if (distance[static_cast<std::size_t>(w)] < 0) {
        distance[static_cast<std::size_t>(w)] = distance[static_cast<std::size_t>(v)] + 1;
        queue.push(w);
      }
  }
  int nearest = -1;
  for (int k = 0; k < 3; ++k) {
    const int d = distance[static_cast<std::size_t>(mesh.triangles[3 * t2 + k])];
    if (nearest < 0 || d < nearest) nearest = d;
  }
  return nearest;
}

TEST_F(PathCliquesTest, OctahedronPathMeetsInFirstRing) {
  // Triangles (0, 2, 4) and (3, 1, 5) share no corner; the edge 0-3 joins
  // them, so the path is 0, 3 and the band is the triangles of those two.
  const int h = make_surface_from_mesh(surfaces_testing::octahedron());
  EXPECT_EQ(vq_make_path_clique(0, 6, h), 2);  // the flood arrays were made first, raising both totals once
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 2);
  EXPECT_EQ(vq_get_surface_triangle_clique_total(h), 2);
  EXPECT_EQ(vertex_values(vq_get_surface_vertex_flood_pointer, h, 6), (std::vector<int>{2, 2, 1, 2, 2, 2}));
  EXPECT_EQ(vertex_values(vq_get_surface_triangle_flood_pointer, h, 8), (std::vector<int>{1, 0, 2, 2, 1, 0, 2, 2}));
  EXPECT_EQ(vertex_values(vq_get_surface_triangle_clique_pointer, h, 8), (std::vector<int>{2, 0, 2, 2, 2, 0, 2, 2}));
  EXPECT_EQ(vertex_values(vq_get_surface_vertex_clique_pointer, h, 6), (std::vector<int>(6, 2)));
}

TEST_F(PathCliquesTest, BandFollowsAShortestPath) {
  const Mesh mesh = surfaces_testing::icosphere(1.0F, 2);
  const int h = make_surface_from_mesh(mesh);
  ASSERT_EQ(vq_grow_surface_clique(0, h), 1);
  ASSERT_EQ(vq_clear_surface_cliques(h), 1);
  const int far = 200;
  const int length = corner_distance(mesh, 0, far) + 1;
  ASSERT_GT(length, 3);
  // The cleared surface has no flood arrays in use: both totals rise once before the band's.
  const int clique = vq_make_path_clique(0, far, h);
  ASSERT_EQ(clique, 2);
  const std::vector<int> ring = vertex_values(vq_get_surface_vertex_flood_pointer, h, mesh.vertex_count());
  const std::vector<int> member = vertex_values(vq_get_surface_vertex_clique_pointer, h, mesh.vertex_count());
  EXPECT_EQ(*std::ranges::max_element(ring), length);
  for (std::size_t v = 0; v < ring.size(); ++v) EXPECT_EQ(ring[v] != 0, member[v] == 2) << v;
  const std::vector<int> triangle_ring =
      vertex_values(vq_get_surface_triangle_flood_pointer, h, mesh.triangle_count());
  const std::vector<int> triangle_member =
      vertex_values(vq_get_surface_triangle_clique_pointer, h, mesh.triangle_count());
  for (std::size_t t = 0; t < triangle_ring.size(); ++t) EXPECT_EQ(triangle_ring[t] != 0, triangle_member[t] == 2);
  // Rings count up from the first triangle's end to the second's.
  EXPECT_LE(triangle_ring[0], 2);
  EXPECT_GE(triangle_ring[far], length - 1);
  EXPECT_LT(std::ranges::count(member, 2), mesh.vertex_count() / 2);
}

TEST_F(PathCliquesTest, PathsThatCannotBeMade) {
  const int spheres = make_surface_from_mesh(surfaces_testing::two_spheres());
  EXPECT_EQ(vq_make_path_clique(0, 80, spheres), 0);  // separate parts: the fronts never meet
  const int h = make_surface_from_mesh(surfaces_testing::tetrahedron());
  EXPECT_EQ(vq_make_path_clique(0, 4, h), 0);
  EXPECT_EQ(vq_make_path_clique(-1, 0, h), 0);
  EXPECT_EQ(vq_make_path_clique(1, 1, h), 0);  // the same triangle twice has no path
  // Triangles that share corners: the path runs through a shared one.
  EXPECT_EQ(vq_make_path_clique(0, 1, h), 2);
  const std::vector<int> ring = vertex_values(vq_get_surface_vertex_flood_pointer, h, 4);
  EXPECT_EQ(*std::ranges::max_element(ring), 2);
  const int gone = vq_make_surface();
  ASSERT_EQ(vq_delete_surface(gone), 1);
  EXPECT_EQ(vq_make_path_clique(0, 1, gone), -1);
  EXPECT_EQ(vq_fill_clique_holes(1, gone), -1);
  EXPECT_EQ(vq_make_clique_from_flood_filled(2, gone), -1);
}

// Clique 1 = the cube's four sides, every vertex with it: two holes, bottom and top.
int cube_with_side_band(const Mesh& mesh, int first_side_triangle) {
  const int h = make_surface_from_mesh(mesh);
  std::vector<int> triangles(static_cast<std::size_t>(mesh.triangle_count()), 0);
  std::fill(triangles.begin() + first_side_triangle, triangles.begin() + first_side_triangle + 8, 1);
  const std::vector<int> vertices(8, 1);
  vq_set_surface_vertex_clique(vertices.data(), h);
  vq_set_surface_triangle_clique(triangles.data(), h);
  return h;
}

TEST_F(PathCliquesTest, FillingClosesTheCubesTopHole) {
  const int h = cube_with_side_band(surfaces_testing::unit_cube(), 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_fill_clique_holes(1, h), 1);
  // Both holes touch 3 vertices; the bottom, found first, stays outside.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "new seed 1, 2, number touched= 3\nnew seed 3, 3, number touched= 3\n");
  EXPECT_EQ(vertex_values(vq_get_surface_triangle_clique_pointer, h, 12),
            (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

  // On the cube whose top is missing, the bottom is the only hole and the largest: it stays.
  const int open = cube_with_side_band(surfaces_testing::cube_with_hole(), 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_fill_clique_holes(1, open), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "new seed 1, 2, number touched= 3\n");
  EXPECT_EQ(vertex_values(vq_get_surface_triangle_clique_pointer, open, 10),
            (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(PathCliquesTest, FillingTakesTheSmallerCapOfABelt) {
  const Mesh mesh = surfaces_testing::icosphere(1.0F, 2);
  const int h = make_surface_from_mesh(mesh);
  // A belt of the vertices with -0.3 < z < 0.5 and the triangles inside it,
  // some edges wide, leaves a small cap above and a large one below.
  const auto z = [&](int v) { return mesh.vertices[static_cast<std::size_t>(3 * v + 2)]; };
  const auto in_belt = [&](int v) { return z(v) > -0.3F && z(v) < 0.5F; };
  std::vector<int> vertices(static_cast<std::size_t>(mesh.vertex_count()), 0);
  std::vector<int> triangles(static_cast<std::size_t>(mesh.triangle_count()), 0);
  for (int v = 0; v < mesh.vertex_count(); ++v) vertices[static_cast<std::size_t>(v)] = in_belt(v) ? 1 : 0;
  for (int t = 0; t < mesh.triangle_count(); ++t) {
    const int* c = &mesh.triangles[static_cast<std::size_t>(3 * t)];
    triangles[static_cast<std::size_t>(t)] = in_belt(c[0]) && in_belt(c[1]) && in_belt(c[2]) ? 1 : 0;
  }
  vq_set_surface_vertex_clique(vertices.data(), h);
  vq_set_surface_triangle_clique(triangles.data(), h);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_fill_clique_holes(1, h), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::ranges::count(printed, '\n'), 2) << printed;  // one line per cap
  const std::vector<int> after = vertex_values(vq_get_surface_triangle_clique_pointer, h, mesh.triangle_count());
  for (int t = 0; t < mesh.triangle_count(); ++t) {
    const int* c = &mesh.triangles[static_cast<std::size_t>(3 * t)];
    const float lowest = std::min({z(c[0]), z(c[1]), z(c[2])});
    const float highest = std::max({z(c[0]), z(c[1]), z(c[2])});
    if (highest >= 0.5F) {
      EXPECT_EQ(after[static_cast<std::size_t>(t)], 1) << t;  // the small cap joins
    }
    if (lowest <= -0.3F) {
      EXPECT_EQ(after[static_cast<std::size_t>(t)], 0) << t;  // the large one stays out
    }
  }
}

TEST_F(PathCliquesTest, FloodFilledCliqueAndBadCliques) {
  const int h = make_surface_from_mesh(surfaces_testing::octahedron());
  EXPECT_EQ(vq_fill_clique_holes(1, h), 0);  // no cliques yet
  ASSERT_EQ(vq_grow_surface_clique(0, h), 1);
  testing::internal::CaptureStdout();
  // Rings 1 and 2 cover the whole octahedron; nothing is left to fill.
  EXPECT_EQ(vq_make_clique_from_flood_filled(2, h), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(vertex_values(vq_get_surface_vertex_clique_pointer, h, 6), (std::vector<int>(6, 2)));
  EXPECT_EQ(vq_fill_clique_holes(0, h), 0);
}

}  // namespace
