#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "surface_algorithms_testing.h"
#include "surface_meshes.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace surfaces_testing {
namespace {

using SurfaceProperties = SurfaceAlgorithms;

// A surface of loose vertices with the given normals and no triangles.
int point_surface(const std::vector<float>& vertices, const std::vector<float>& normals) {
  const int surface = vq_make_surface();
  vq_set_surface_vertex_count(static_cast<int>(vertices.size() / 3), surface);
  vq_set_surface_vertices(vertices.data(), surface);
  if (!normals.empty()) vq_set_surface_normals(normals.data(), surface);
  return surface;
}

TEST_F(SurfaceProperties, DistanceToTheNearestAtomSphere) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.0F}, {5, 0, 0, 2.0F}});
  const int surface = point_surface({3, 0, 0, 0, 0, 4, 0, 0, -0.5F}, {});
  vq_set_verbosity("standard", surface);
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_surface_to_molecule_distance(surface, molecule), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "maximum distance is 3.000000\n");
  std::vector<float> distances(3);
  ASSERT_EQ(vq_get_surface_distance(distances.data(), surface), 1);
  EXPECT_FLOAT_EQ(distances[0], 0.0F);
  EXPECT_FLOAT_EQ(distances[1], 3.0F);
  EXPECT_FLOAT_EQ(distances[2], -0.5F);

  // Every vertex inside: the largest reported is 0.
  const int inside = point_surface({0, 0, 0.5F}, {});
  vq_set_verbosity("standard", inside);
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_surface_to_molecule_distance(inside, molecule), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "maximum distance is 0.000000\n");

  const int bare = vq_make_molecule();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_surface_to_molecule_distance(surface, bare), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "problems loading up surface and molecule in vq_surface_to_molecule_distance\n");
}

float curvature_at(int molecule, float probe, std::vector<float> vertex, std::vector<float> normal) {
  const int surface = point_surface(vertex, normal);
  EXPECT_EQ(vq_surface_curvature(surface, molecule, probe), 1);
  return potentials_of(surface)[0];
}

TEST_F(SurfaceProperties, ProbeCurvatureFromOutsideToInside) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.5F}});
  // A probe that touches nothing, one wholly inside, and one resting on the
  // sphere of radius 1.5: the part of its shell of radius 1.4 inside the ball
  // of radius 2.9 about the atom is (1 - 1.4 / 5.8) / 2.
  EXPECT_FLOAT_EQ(curvature_at(molecule, 1.4F, {9, 0, 0}, {1, 0, 0}), 100.0F);
  EXPECT_FLOAT_EQ(curvature_at(molecule, 0.5F, {0.2F, 0, 0}, {1, 0, 0}), -100.0F);
  const float inside_fraction = (1.0F - 1.4F / 5.8F) / 2.0F;
  EXPECT_NEAR(curvature_at(molecule, 1.4F, {1.5F, 0, 0}, {1, 0, 0}), (1.0F - 2.0F * inside_fraction) * 100.0F, 6.0F);
  // A probe centre far beyond the grid reads nothing outside it.
  EXPECT_FLOAT_EQ(curvature_at(molecule, 2.5F, {40, -40, 0}, {0, -1, 0}), 100.0F);
}

TEST_F(SurfaceProperties, CurvatureNeedsAMoleculeAndTheSurfaceArrays) {
  const int surface = point_surface({9, 0, 0}, {1, 0, 0});
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_surface_curvature(surface, 0, 1.4F), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "zero molecule handle: get from surface\nno molecule found for curvature calculation\n");
  const int molecule = make_test_molecule({{0, 0, 0, 1.5F}});
  vq_set_surface_molecule(molecule, surface);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_surface_curvature(surface, 0, 1.4F), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "zero molecule handle: get from surface\n");

  const int no_radii = make_test_molecule({{0, 0, 0, 1.5F}}, false);
  EXPECT_EQ(vq_surface_curvature(surface, no_radii, 1.4F), 0);
  EXPECT_EQ(last_warning(), "no radii!\n");
  EXPECT_EQ(vq_surface_curvature(point_surface({9, 0, 0}, {}), molecule, 1.4F), 0);
  EXPECT_EQ(last_warning(), "no surface normals!\n");
  EXPECT_EQ(vq_surface_curvature(vq_make_surface(), molecule, 1.4F), 0);
  EXPECT_EQ(last_warning(), "no vertices!\n");
}

// A sphere of radius 2 with its z coordinate as the curvature property:
// every contour point of a level lies at z = level exactly, since the
// property is linear along every edge.
int sphere_with_height(int level) {
  int surface = 0;
  EXPECT_EQ(vq_make_sphere_surface(nullptr, 2.0F, level, &surface), 1);
  const std::vector<float> v = vertices_of(surface);
  std::vector<float> heights;
  for (std::size_t i = 2; i < v.size(); i += 3) heights.push_back(v[i]);
  vq_set_surface_curvature(heights.data(), surface);
  return surface;
}

TEST_F(SurfaceProperties, ContoursOfALinearPropertyLieAtTheLevel) {
  const int surface = sphere_with_height(4);
  for (const float level : {-1.3F, 0.25F, 1.7F}) {
    const ContourResult c = contours_from([&](float** p, int** e, int* n) {
      return vq_surface_contours(surface, level, p, e, n);
    });
    ASSERT_EQ(c.result, 1);
    // One closed ring about the z axis.
    ASSERT_EQ(c.ends.size(), 1U) << level;
    ASSERT_GE(c.points.size(), 9U);
    const float ring = std::sqrt(4.0F - level * level);
    for (std::size_t i = 0; i < c.points.size(); i += 3) {
      EXPECT_NEAR(c.points[i + 2], level, 1e-5F);
      // Chords of the ring lie a little inside the circle.
      const float r = std::hypot(c.points[i], c.points[i + 1]);
      EXPECT_LE(r, ring + 1e-4F);
      EXPECT_GT(r, ring * 0.8F);
    }
  }
  // Above every vertex there is no contour.
  const ContourResult none = contours_from([&](float** p, int** e, int* n) {
    return vq_surface_contours(surface, 5.0F, p, e, n);
  });
  EXPECT_EQ(none.result, 1);
  EXPECT_TRUE(none.ends.empty());
}

TEST_F(SurfaceProperties, ContoursStopAtAnOpenEdge) {
  // The unit cube without its top, heights as the property: the level 0.5
  // crosses the four walls and runs off the mesh nowhere, but a level on a
  // cube missing a wall must end where the wall is missing.
  Mesh open = unit_cube();
  open.triangles.erase(open.triangles.begin() + 30, open.triangles.end());  // drop the face x = 1
  const int surface = make_surface_from_mesh(open);
  std::vector<float> heights;
  for (int v = 0; v < open.vertex_count(); ++v) heights.push_back(vertex_of(open, v)[2]);
  vq_set_surface_curvature(heights.data(), surface);
  const ContourResult c = contours_from([&](float** p, int** e, int* n) {
    return vq_surface_contours(surface, 0.5F, p, e, n);
  });
  ASSERT_EQ(c.result, 1);
  ASSERT_FALSE(c.ends.empty());
  EXPECT_LE(c.ends.back(), 12);
  for (std::size_t i = 2; i < c.points.size(); i += 3) EXPECT_FLOAT_EQ(c.points[i], 0.5F);
  EXPECT_EQ(vq_surface_contours(vq_make_surface(), 0.5F, nullptr, nullptr, nullptr), 0);
}

TEST_F(SurfaceProperties, FloodRingsContouredAndCounted) {
  const int surface = sphere_with_height(3);
  const std::vector<float> v = vertices_of(surface);
  // Rings by height: 1 below z = 0, 2 above.
  std::vector<int> rings;
  for (std::size_t i = 2; i < v.size(); i += 3) rings.push_back(v[i] < 0.0F ? 1 : 2);
  vq_set_surface_vertex_flood(rings.data(), surface);
  std::vector<float> kept(rings.size(), 7.0F);
  vq_set_surface_curvature(kept.data(), surface);
  const ContourResult c = contours_from([&](float** p, int** e, int* n) {
    return vq_flood_contours(surface, 1, p, e, n);
  });
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.ends.size(), 1U);
  std::vector<float> after(rings.size());
  vq_get_surface_curvature(after.data(), surface);
  EXPECT_EQ(after, kept);

  int above = 0;
  for (const int ring : rings) above += ring == 2 ? 1 : 0;
  testing::internal::CaptureStdout();
  const ContourResult counted = contours_from([&](float** p, int** e, int* n) {
    return vq_count_flood(surface, 2, p, e, n);
  });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "number at flood value of 2= " + std::to_string(above) + "\n");
  ASSERT_EQ(counted.ends, std::vector<int>{above});
  for (std::size_t i = 2; i < counted.points.size(); i += 3) EXPECT_GE(counted.points[i], 0.0F);

  const int no_curvature = sphere_with_height(3);
  int fresh = 0;
  vq_make_sphere_surface(nullptr, 2.0F, 3, &fresh);
  vq_set_surface_vertex_flood(rings.data(), fresh);
  testing::internal::CaptureStdout();
  const ContourResult set = contours_from([&](float** p, int** e, int* n) {
    return vq_flood_contours(fresh, 1, p, e, n);
  });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "setting curvature from flood\n");
  EXPECT_EQ(set.result, 1);
  EXPECT_EQ(vq_surface_curvature_is_set(fresh), 1);
  EXPECT_EQ(vq_flood_contours(no_curvature, 1, nullptr, nullptr, nullptr), 0);
}

TEST_F(SurfaceProperties, PotentialsInterpolatedFromAGrid) {
  // A 5 x 5 x 5 grid of spacing 1 about the origin holding 2x - y + 3z.
  plain_grid plain;
  std::vector<float> values(125);
  plain.nx = plain.ny = plain.nz = 5;
  plain.spacing = 1.0F;
  plain.inverse_spacing = 1.0F;
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i)
        values[static_cast<std::size_t>(i + 5 * (j + 5 * k))] = 2.0F * (i - 2) - (j - 2) + 3.0F * (k - 2);
  plain.values = values.data();
  int grid = 0;
  ASSERT_EQ(grid_to_handle(&plain, &grid), 1);
  const int surface = point_surface({0.5F, -0.25F, 1.0F, -1.2F, 0.7F, 0.1F}, {});
  ASSERT_EQ(vq_set_surface_potentials_from_grid(surface, grid), 1);
  const std::vector<float> potentials = potentials_of(surface);
  EXPECT_NEAR(potentials[0], 1.0F + 0.25F + 3.0F, 1e-5F);
  EXPECT_NEAR(potentials[1], -2.4F - 0.7F + 0.3F, 1e-5F);
  EXPECT_EQ(vq_set_surface_potentials_from_grid(surface, 999999), -1);
}

}  // namespace
}  // namespace surfaces_testing
