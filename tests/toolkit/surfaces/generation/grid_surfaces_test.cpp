#include "toolkit/surfaces/generation/grid_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/surfaces/mesher/marching_cubes.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::Atom;
using surfaces_testing::make_test_molecule;
using surfaces_testing::SurfacesTest;

using GridSurfaces = SurfacesTest;

constexpr int kSide = 21;  // nodes per axis, spacing 0.5, centre at the origin

// A cubic grid object whose node values are given by the function.
template <class F>
int make_grid_object(F value_at) {
  const int grid = vq_make_grid();
  vq_set_grid_spacing(0.5F, grid);
  vq_set_grid_x_dimension(kSide, grid);
  vq_set_grid_y_dimension(kSide, grid);
  vq_set_grid_z_dimension(kSide, grid);
  vq_set_grid_x_midpoint(0.0F, grid);
  vq_set_grid_y_midpoint(0.0F, grid);
  vq_set_grid_z_midpoint(0.0F, grid);
  std::vector<float> values;
  for (int k = 0; k < kSide; ++k) {
    for (int j = 0; j < kSide; ++j) {
      for (int i = 0; i < kSide; ++i) values.push_back(value_at(0.5F * (i - 10), 0.5F * (j - 10), 0.5F * (k - 10)));
    }
  }
  vq_set_grid_floats(values.data(), grid);
  return grid;
}

float radius_of(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Every vertex normal points away from the origin.
bool faces_out_of_the_origin(int surface) {
  int vertex_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  const float* p = vq_get_surface_vertices_pointer(surface);
  const float* n = vq_get_surface_normals_pointer(surface);
  if (vertex_count < 1 || p == nullptr || n == nullptr) return false;
  for (int v = 0; v < 3 * vertex_count; v += 3) {
    if (!(p[v] * n[v] + p[v + 1] * n[v + 1] + p[v + 2] * n[v + 2] > 0.0F)) return false;
  }
  return true;
}

std::string surface_name(int surface) {
  char name[64] = {};
  vq_get_surface_name(name, surface);
  return name;
}

TEST_F(GridSurfaces, BothSidesOfTheLevelGiveAnOutwardSurface) {
  // Distances to the centre: the set side (at or below the level) is the
  // inside, so the raw mesh faces in and is turned; 1 inside and 0 outside:
  // the raw mesh already faces out. The level 3.1 passes through no node,
  // so no triangle degenerates.
  const int distance = make_grid_object(radius_of);
  const int inside =
      make_grid_object([](float x, float y, float z) { return radius_of(x, y, z) < 3.0F ? 1.0F : 0.0F; });
  struct Case {
    int grid;
    float level;
    double radius;
  };
  for (const Case& c : {Case{distance, 3.1F, 3.1}, Case{inside, 0.5F, 3.0}}) {
    SCOPED_TRACE(c.level);
    const int grid = c.grid;
    const float level = c.level;
    int surface = 0;
    ASSERT_EQ(vq_make_grid_surface(grid, level, &surface), 1);
    EXPECT_EQ(surface_name(surface), "grid");
    int source = 0;
    vq_get_surface_molecule(&source, surface);
    EXPECT_EQ(source, grid);
    float resolution = 0.0F;
    vq_get_surface_resolution(&resolution, surface);
    EXPECT_EQ(resolution, 0.5F);
    EXPECT_NEAR(vq_get_surface_volume(surface) / (4.0 / 3.0 * std::numbers::pi * std::pow(c.radius, 3)), 1.0, 0.06);
    EXPECT_TRUE(faces_out_of_the_origin(surface));
    vq_delete_surface(surface);
  }
  // The 1/0 grid's surface keeps the mesher's own winding.
  plain_grid view;
  ASSERT_EQ(grid_from_handle(inside, &view), 1);
  mesh_vertex* vertices = nullptr;
  mesh_triangle* triangles = nullptr;
  int vertex_count = 0;
  int triangle_count = 0;
  marching_cubes(0.5F, 0, view, &vertices, &vertex_count, &triangles, &triangle_count);
  int surface = 0;
  ASSERT_EQ(vq_make_grid_surface(inside, 0.5F, &surface), 1);
  const int* stored = vq_get_surface_triangles_pointer(surface);
  ASSERT_NE(stored, nullptr);
  for (int t = 0; t < triangle_count; ++t) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(stored[3 * t + c], triangles[t].vertex[c]);
  }
  for (void* block : {static_cast<void*>(vertices), static_cast<void*>(triangles), static_cast<void*>(view.values)}) {
    vq_memory_free(block);
  }
}

TEST_F(GridSurfaces, MappedSurfaceIsTheGridsAccessibleSurface) {
  const int molecule = make_test_molecule({{0.2F, 0, 0, 1.6F}});
  int surface = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_make_mapped_surface(molecule, &surface, 0.5F), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("mapped\n"), printed.rfind("mapped\n"));
  EXPECT_NE(printed.find("mapped\n"), std::string::npos);
  EXPECT_EQ(surface_name(surface), "grid");
  EXPECT_EQ(vq_surface_molecule_is_set(surface), 0);
  // Radius 3.0 about the atom, to within a node.
  int vertex_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  const float* p = vq_get_surface_vertices_pointer(surface);
  ASSERT_GT(vertex_count, 0);
  for (int v = 0; v < 3 * vertex_count; v += 3) EXPECT_NEAR(radius_of(p[v] - 0.2F, p[v + 1], p[v + 2]), 3.0F, 0.5F);
  EXPECT_GT(vq_get_surface_volume(surface), 0.0F);
}

TEST_F(GridSurfaces, MoleculesWithoutAtomsOrRadiiAreRefused) {
  const int empty = vq_make_molecule();
  vq_set_molecule_atom_number(0, empty);
  const int bare = make_test_molecule({{0, 0, 0, 1.6F}}, false);
  const int atom = make_test_molecule({{0, 0, 0, 1.6F}});
  int handle = -7;
  EXPECT_EQ(vq_make_mapped_surface(empty, &handle, 0.5F), 0);
  EXPECT_EQ(vq_make_interface_grid(atom, empty, &handle, 0.5F), 0);
  EXPECT_EQ(handle, -7);
  const int errors = error_count();
  EXPECT_EQ(vq_make_mapped_surface(bare, &handle, 0.5F), 0);
  EXPECT_EQ(vq_make_clique_surface(atom, bare, &handle, 0.5F), 0);
  EXPECT_EQ(handle, 0);
  handle = -7;
  EXPECT_EQ(vq_make_interface_grid(bare, atom, &handle, 0.5F), 0);
  EXPECT_EQ(handle, -7);
  EXPECT_EQ(error_count(), errors + 3);
  EXPECT_EQ(vq_has_molecule_radii(bare), 0);
}

// Atoms 2 apart on the faces of a cube of half-size 6, split into the half
// below z = -1 and the rest: together they close a cavity, apart neither does.
int half_shell(bool lower) {
  std::vector<Atom> atoms;
  for (int i = -3; i <= 3; ++i) {
    for (int j = -3; j <= 3; ++j) {
      for (int k = -3; k <= 3; ++k) {
        if (std::max({std::abs(i), std::abs(j), std::abs(k)}) != 3 || (k < 0) != lower) continue;
        atoms.push_back({2.0F * i, 2.0F * j, 2.0F * k, 1.6F});
      }
    }
  }
  return make_test_molecule(atoms);
}

TEST_F(GridSurfaces, CliqueSurfaceWrapsOnlyThePocketsTheComplexCloses) {
  const int far_a = make_test_molecule({{0, 0, 0, 1.6F}, {2, 0, 0, 1.6F}});
  const int far_b = make_test_molecule({{30, 0, 0, 1.6F}, {32, 0, 0, 1.6F}});
  int surface = -7;
  EXPECT_EQ(vq_make_clique_surface(far_a, far_b, &surface, 0.5F), 0);
  EXPECT_EQ(surface, 0);

  const int lower = half_shell(true);
  const int upper = half_shell(false);
  const int components = vq_make_clique_surface(lower, upper, &surface, 0.5F);
  EXPECT_GE(components, 1);
  ASSERT_GT(surface, 0);
  EXPECT_EQ(surface_name(surface), "accessible");
  // A shell one probe radius about the lining of the cavity at the centre.
  int vertex_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  const float* p = vq_get_surface_vertices_pointer(surface);
  ASSERT_GT(vertex_count, 0);
  for (int v = 0; v < 3 * vertex_count; v += 3) {
    EXPECT_LT(std::max({std::abs(p[v]), std::abs(p[v + 1]), std::abs(p[v + 2])}), 6.0F);
  }
}

int marked_nodes(int grid) {
  const float* values = vq_get_grid_floats_pointer(grid);
  const int nodes = vq_get_grid_node_count(grid);
  int marked = 0;
  for (int i = 0; i < nodes; ++i) {
    EXPECT_TRUE(values[i] == 0.0F || values[i] == 1.0F) << values[i];
    if (values[i] != 0.0F) ++marked;
  }
  return marked;
}

TEST_F(GridSurfaces, InterfaceGridMarksOnlyWhatTheComplexEncloses) {
  const int far_a = make_test_molecule({{0, 0, 0, 1.6F}, {2, 0, 0, 1.6F}});
  const int far_b = make_test_molecule({{30, 0, 0, 1.6F}, {32, 0, 0, 1.6F}});
  int grid = 0;
  ASSERT_EQ(vq_make_interface_grid(far_a, far_b, &grid, 0.5F), 1);
  ASSERT_GT(vq_get_grid_node_count(grid), 0);
  EXPECT_EQ(marked_nodes(grid), 0);
  // Two atoms 4.4 apart leave a crevice the probe enters only from outside
  // the pair: alone each is a sphere, together a neck joins them.
  const int left = make_test_molecule({{0, 0, 0, 1.6F}});
  const int right = make_test_molecule({{4.4F, 0, 0, 1.6F}});
  int joined = 0;
  ASSERT_EQ(vq_make_interface_grid(left, right, &joined, 0.5F), 1);
  EXPECT_GT(marked_nodes(joined), 0);
}

TEST_F(GridSurfaces, DistanceGridAroundASurface) {
  const int surface = vq_make_surface();
  vq_set_surface_vertex_count(2, surface);
  const float vertices[] = {0, 0, 0, 10, 0, 0};
  const float normals[] = {-1, 0, 0, -1, 0, 0};
  vq_set_surface_vertices(vertices, surface);
  const int warnings = warning_count();
  int grid = 0;
  EXPECT_EQ(vq_make_distance_grid(surface, 1.0F, 2.0F, &grid), 0);
  EXPECT_EQ(warning_count(), warnings + 1);
  EXPECT_EQ(grid, 0);
  vq_set_surface_normals(normals, surface);

  ASSERT_EQ(vq_make_distance_grid(surface, 1.0F, 2.0F, &grid), 1);
  ASSERT_GT(grid, 0);
  int nx = 0;
  int ny = 0;
  ASSERT_EQ(vq_get_grid_x_dimension(&nx, grid), 1);
  vq_get_grid_y_dimension(&ny, grid);
  EXPECT_EQ(nx, 15);
  EXPECT_EQ(ny, 5);
  float mid_x = 0.0F;
  vq_get_grid_x_midpoint(&mid_x, grid);
  EXPECT_FLOAT_EQ(mid_x - 7.0F, -2.0F);  // the first node at min x - margin
  // Along the axis row (j = k = 2): x = -2 .. 12. In front of vertex 0
  // (x < 0) positive; behind its tangent plane by a unit or more negative;
  // x = 5 ties and vertex 0 wins; in front of vertex 1 (x < 10) positive.
  const float* values = vq_get_grid_floats_pointer(grid);
  const float expected[15] = {2, 1, 0, -1, -2, -3, -4, -5, 4, 3, 2, 1, 0, -1, -2};
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(values[i + 15 * (2 + 5 * 2)], expected[i]) << i;

  // A given grid keeps its own nodes: spacing 1 about the origin.
  const int given = vq_make_grid();
  vq_set_grid_spacing(1.0F, given);
  vq_set_grid_x_dimension(3, given);
  vq_set_grid_y_dimension(1, given);
  vq_set_grid_z_dimension(1, given);
  vq_set_grid_x_midpoint(0.0F, given);
  vq_set_grid_y_midpoint(0.0F, given);
  vq_set_grid_z_midpoint(0.0F, given);
  int handle = given;
  ASSERT_EQ(vq_make_distance_grid(surface, 7.0F, 2.0F, &handle), 1);
  EXPECT_EQ(handle, given);
  const float* row = vq_get_grid_floats_pointer(given);
  EXPECT_FLOAT_EQ(row[0], 1.0F);
  EXPECT_FLOAT_EQ(row[1], 0.0F);
  EXPECT_FLOAT_EQ(row[2], -1.0F);
}

}  // namespace
