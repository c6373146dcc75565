/*
 * Checks generated spheres and ellipsoids, then the per-triangle measures and the winding flip.
 * Generated shapes are read back as flat arrays and tested against their equations, so the checks
 * hold for each vertex whatever the vertex order, apart from vertex 0, which is expected at the +x
 * pole. The measures run on small meshes whose answers can be worked out by hand. Winding links
 * the two halves: it decides the sign of the volume and the direction of triangle normals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "surface_algorithms_testing.h"
#include "surface_meshes.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace surfaces_testing {
namespace {

using ShapeSurfaces = SurfaceAlgorithms;

// Point i of a flat x, y, z array; i must be below a third of its length, as nothing is checked
// here.
Point at(const std::vector<float>& xyz, int i) {
  const auto k = 3 * static_cast<std::size_t>(i);
  return {xyz[k], xyz[k + 1], xyz[k + 2]};
}

TEST_F(ShapeSurfaces, SphereOfLevelOneIsClosedAndWoundOutwards) {
  const float centre[3] = {1.0F, 0.0F, 0.0F};
  int surface = 0;
  ASSERT_EQ(vq_make_sphere_surface(centre, 2.0F, 1, &surface), 1);
  ASSERT_GT(surface, 0);
  ASSERT_EQ(vertex_count_of(surface), 10);
  // A closed triangle mesh of this shape has 2V - 4 triangles: 2 * 10 - 4 = 16.
  ASSERT_EQ(triangle_count_of(surface), 16);
  const std::vector<float> v = vertices_of(surface);
  const std::vector<float> n = normals_of(surface);
  EXPECT_FLOAT_EQ(v[0], 3.0F);
  EXPECT_FLOAT_EQ(v[1], 0.0F);
  EXPECT_FLOAT_EQ(v[2], 0.0F);
  for (int i = 0; i < 10; ++i) {
    const Point p = at(v, i);
    const Point normal = at(n, i);
    EXPECT_NEAR(std::hypot(p[0] - 1.0F, p[1], p[2]), 2.0F, 1e-5F);
    // The normals are the unit directions from the centre.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(normal[axis], (p[axis] - centre[axis]) / 2.0F, 1e-5F);
  }
  const std::vector<int> t = triangles_of(surface);
  for (std::size_t i = 0; i < t.size(); i += 3) {
    const Point a = at(v, t[i]), b = at(v, t[i + 1]), c = at(v, t[i + 2]);
    const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point cross{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    // Sum of the corners less three times the centre (1, 0, 0), which is three times the vector
    // from the centre to the triangle's centroid. A positive dot product with the edge cross
    // product means the corners run anticlockwise seen from outside.
    const Point out{a[0] + b[0] + c[0] - 3.0F, a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
    EXPECT_GT(cross[0] * out[0] + cross[1] * out[1] + cross[2] * out[2], 0.0F) << "triangle " << i / 3;
  }
  // Outward winding makes the enclosed volume positive.
  EXPECT_GT(vq_get_surface_volume(surface), 0.0F);
}

TEST_F(ShapeSurfaces, SphereIntoAnExistingSurfaceAndBadLevels) {
  // A nonzero handle is filled in place and kept, while a handle of 0 asks for a new surface.
  int surface = vq_make_surface();
  const int given = surface;
  EXPECT_EQ(vq_make_sphere_surface(nullptr, 1.0F, 2, &surface), 1);
  EXPECT_EQ(surface, given);
  EXPECT_EQ(vertex_count_of(surface), 4 * 6 + 2);
  // A null centre stands for the origin, so vertex 0 lies at x = radius = 1.
  EXPECT_EQ(vertices_of(surface)[0], 1.0F);
  int fresh = 0;
  EXPECT_EQ(vq_make_sphere_surface(nullptr, 1.0F, 0, &fresh), 0);
  EXPECT_EQ(fresh, 0);
  EXPECT_NE(last_warning().find("level 0"), std::string::npos);
  // A handle that names no surface gives -1, distinct from the 0 of a refused level.
  int stale = 999999;
  EXPECT_EQ(vq_make_sphere_surface(nullptr, 1.0F, 1, &stale), -1);
}

TEST_F(ShapeSurfaces, EllipsoidHasItsAxesAlongTheFrame) {
  const float centre[3] = {1.0F, 2.0F, 3.0F};
  // The frame turns x onto y, y onto z and z onto x.
  const float axis1[3] = {0, 0, 1}, axis2[3] = {1, 0, 0}, axis3[3] = {0, 1, 0};
  int surface = 0;
  // The axes act as the rows of the turn: each coordinate of a turned point is its dot product
  // with one axis. The scaled pole (3, 0, 0) gives 0 with axis1, 3 with axis2 and 0 with axis3, so
  // it lands on +y.
  ASSERT_EQ(vq_make_ellipsoid_surface(centre, 3.0F, 2.0F, 1.0F, axis1, axis2, axis3, 3, &surface), 1);
  const std::vector<float> v = vertices_of(surface);
  const std::vector<float> n = normals_of(surface);
  Point extent{0, 0, 0};
  for (int i = 0; i < vertex_count_of(surface); ++i) {
    const Point p = at(v, i);
    const Point d{p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    for (int axis = 0; axis < 3; ++axis) extent[axis] = std::fmax(extent[axis], std::fabs(d[axis]));
    // On the surface (y/3)^2 + (z/2)^2 + x^2 = 1, the normal along its gradient.
    EXPECT_NEAR(d[1] * d[1] / 9 + d[2] * d[2] / 4 + d[0] * d[0], 1.0F, 1e-4F);
    // Gradient of the ellipsoid's equation. Scaling a sphere's normals like its points would give
    // the wrong direction wherever the half-axes differ.
    const Point gradient{2 * d[0], 2 * d[1] / 9, 2 * d[2] / 4};
    const float length = std::sqrt(gradient[0] * gradient[0] + gradient[1] * gradient[1] + gradient[2] * gradient[2]);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(at(n, i)[axis], gradient[axis] / length, 1e-4F);
  }
  // Vertex 0 is the pole (1, 0, 0) of the unit sphere: along axis2 after the turn.
  EXPECT_NEAR(at(v, 0)[1], centre[1] + 3.0F, 1e-5F);
  // The y extent is tested exactly because the pole is a vertex; the other two are only bounded
  // from above, so no vertex is required at those tips.
  EXPECT_NEAR(extent[1], 3.0F, 1e-5F);
  EXPECT_LE(extent[2], 2.0F + 1e-5F);
  EXPECT_LE(extent[0], 1.0F + 1e-5F);
  int flat = 0;
  EXPECT_EQ(vq_make_ellipsoid_surface(nullptr, 1.0F, 0.0F, 1.0F, nullptr, nullptr, nullptr, 2, &flat), 0);
  EXPECT_EQ(flat, 0);
}

// Two triangles by hand: a right triangle with legs 3 and 4 in z = 0, and
// one in the plane x = 1.
Mesh hand_mesh() { return {{0, 0, 0, 3, 0, 0, 0, 4, 0, 1, 0, 0, 1, 2, 0, 1, 0, 2}, {0, 1, 2, 3, 4, 5}}; }

TEST_F(ShapeSurfaces, TriangleAreasNormalsAndCentroidsByHand) {
  const int surface = make_surface_from_mesh(hand_mesh());
  std::vector<float> areas(2), normals(6), centroids(6);
  ASSERT_EQ(vq_get_triangle_areas(areas.data(), surface), 1);
  ASSERT_EQ(vq_get_triangle_normals(normals.data(), surface), 1);
  ASSERT_EQ(vq_get_triangle_centroids(centroids.data(), surface), 1);
  // Half the product of the legs: 3 * 4 / 2 = 6 and 2 * 2 / 2 = 2. The normals follow the winding:
  // the edges (3, 0, 0) and (0, 4, 0) have the cross product (0, 0, 12), hence +z.
  EXPECT_FLOAT_EQ(areas[0], 6.0F);
  EXPECT_FLOAT_EQ(areas[1], 2.0F);
  const std::vector<float> expected_normals{0, 0, 1, 1, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(normals[i], expected_normals[i]);
  const std::vector<float> expected_centroids{1, 4.0F / 3, 0, 1, 2.0F / 3, 2.0F / 3};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(centroids[i], expected_centroids[i], 1e-5F);

  // A degenerate triangle has the zero normal.
  const int line = make_surface_from_mesh({{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1, 2}});
  // Filled with 9 so that the zeros must have been written by the call.
  std::vector<float> zero(3, 9.0F);
  ASSERT_EQ(vq_get_triangle_normals(zero.data(), line), 1);
  EXPECT_EQ(zero, std::vector<float>(3, 0.0F));
}

// Missing triangles or a null output give 0, and an unknown handle gives -1.
TEST_F(ShapeSurfaces, PerTriangleMeasuresRefuseWhatIsMissing) {
  std::vector<float> out(6);
  const int empty = vq_make_surface();
  EXPECT_EQ(vq_get_triangle_areas(out.data(), empty), 0);
  EXPECT_EQ(vq_get_triangle_normals(out.data(), empty), 0);
  EXPECT_EQ(vq_get_triangle_centroids(out.data(), empty), 0);
  EXPECT_EQ(vq_flip_surface_triangles(empty), 0);
  const int surface = make_surface_from_mesh(hand_mesh());
  EXPECT_EQ(vq_get_triangle_areas(nullptr, surface), 0);
  EXPECT_EQ(vq_get_triangle_areas(out.data(), 999999), -1);
}

TEST_F(ShapeSurfaces, FlipSwapsFirstAndThirdAndTwiceRestores) {
  const Mesh mesh = octahedron();
  const int surface = make_surface_from_mesh(mesh);
  // Copied before the flip to show that only the triangle indices change: the volume turns
  // negative while the stored vertex normals stay as they were.
  const std::vector<float> normals = normals_of(surface);
  ASSERT_EQ(vq_flip_surface_triangles(surface), 1);
  const std::vector<int> flipped = triangles_of(surface);
  for (std::size_t i = 0; i < flipped.size(); i += 3) {
    EXPECT_EQ(flipped[i], mesh.triangles[i + 2]);
    EXPECT_EQ(flipped[i + 1], mesh.triangles[i + 1]);
    EXPECT_EQ(flipped[i + 2], mesh.triangles[i]);
  }
  EXPECT_LT(vq_get_surface_volume(surface), 0.0F);
  EXPECT_EQ(normals_of(surface), normals);
  ASSERT_EQ(vq_flip_surface_triangles(surface), 1);
  EXPECT_EQ(triangles_of(surface), mesh.triangles);
}

}  // namespace
}  // namespace surfaces_testing
