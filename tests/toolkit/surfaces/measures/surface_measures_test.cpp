/*
 * Checks volumes, areas, centres, distances and pocket depths of triangulated surfaces against
 * solids whose values can be worked out by hand. Most tests store a small mesh as a surface, call
 * a measure through the returned handle and compare the result within a tolerance. Volumes are
 * signed by the winding of the triangles, so the winding of the shared meshes is itself put to the
 * test. Clique and flood measures need labels stored on the surface beforehand, and without them
 * they return a neutral result and queue a warning. The warning queue is shared state: some tests
 * read its latest text, others compare its count before and after.
 */
#include "toolkit/surfaces/measures/surface_measures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace surfaces_testing {
namespace {

class SurfaceMeasures : public SurfacesTest {
 protected:
  // Text of the newest queued warning, read from the queue's character buffer at the offset where
  // that message starts. An empty queue gives an empty string, so a check for a given text fails
  // cleanly when nothing was queued.
  static std::string last_warning() {
    const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().warnings;
    return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
  }
};

// Swapping the last two corners of each triangle turns its normal round without moving a vertex:
// the area stays and the signed volume changes sign. The mesh is taken by value, so the caller's
// copy keeps its winding.
Mesh reversed(Mesh mesh) {
  for (std::size_t i = 0; i < mesh.triangles.size(); i += 3) std::swap(mesh.triangles[i + 1], mesh.triangles[i + 2]);
  return mesh;
}

// Dot product. It is a length along the axis only when the axis is a unit vector; elsewhere in the
// tests just its sign is used, or the squared length of a vector with itself.
float along(const Point& p, const Point& axis) { return p[0] * axis[0] + p[1] * axis[1] + p[2] * axis[2]; }

// A unit icosphere whose cap beyond the plane at `height` along the axis of
// vertex 0 is mirrored through that plane: a dish-shaped dent around vertex 0.
Mesh dented_sphere(float height, int level) {
  Mesh mesh = icosphere(1.0F, level);
  // Copied before the loop, because vertex 0 lies beyond the plane and is itself moved.
  const Point axis = vertex_of(mesh, 0);
  for (int v = 0; v < mesh.vertex_count(); ++v) {
    const float depth = along(vertex_of(mesh, v), axis) - height;
    if (depth <= 0.0F) continue;
    // Taking away twice the depth puts a vertex as far below the plane as it was above. With
    // height 0.7, vertex 0 goes from 1.0 along the axis to 1.0 - 2 * 0.3 = 0.4. The triangles are
    // left alone, so the dent has the same neighbours and winding as the cap had.
    for (std::size_t k = 0; k < 3; ++k) mesh.vertices[3 * static_cast<std::size_t>(v) + k] -= 2.0F * depth * axis[k];
  }
  return mesh;
}

// The shared meshes are wound outward: every face normal points away from
// the solid's centre, and the stored vertex normals are unit and outward.
TEST_F(SurfaceMeasures, SharedMeshesAreWoundOutward) {
  // Each mesh is paired with a point inside it that sees every face from within. The check runs
  // triangle by triangle, so the open cube can stand among the closed solids.
  const std::vector<std::pair<Mesh, Point>> closed = {
      {tetrahedron(), {0, 0, 0}}, {octahedron(), {0, 0, 0}}, {unit_cube(), {0.5F, 0.5F, 0.5F}},
      {cube_with_hole(), {0.5F, 0.5F, 0.5F}}, {icosphere(2.0F, 2, {1, 2, 3}), {1, 2, 3}}};
  for (const auto& [mesh, centre] : closed) {
    const std::vector<float> normals = vertex_normals(mesh);
    for (int t = 0; t < mesh.triangle_count(); ++t) {
      const int* c = &mesh.triangles[3 * static_cast<std::size_t>(t)];
      const Point a = vertex_of(mesh, c[0]), b = vertex_of(mesh, c[1]), d = vertex_of(mesh, c[2]);
      const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{d[0] - b[0], d[1] - b[1], d[2] - b[2]};
      // Cross product of two successive edges, which follows the winding. Its length is twice the
      // triangle's area, but only the direction matters here, so it is not normalised.
      const Point n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      // Any corner would do: all points of the triangle's plane have the same product with its
      // normal.
      const Point out{a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]};
      EXPECT_GT(along(n, out), 0.0F) << "triangle " << t << " of a mesh with " << mesh.vertex_count() << " vertices";
    }
    for (int v = 0; v < mesh.vertex_count(); ++v) {
      const Point n{normals[3 * static_cast<std::size_t>(v)], normals[3 * static_cast<std::size_t>(v) + 1],
                    normals[3 * static_cast<std::size_t>(v) + 2]};
      const Point p = vertex_of(mesh, v);
      EXPECT_NEAR(along(n, n), 1.0F, 1e-5F);
      EXPECT_GT(along(n, {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]}), 0.0F);
    }
  }
  // Every level splits each triangle into four: 12 vertices and 20 triangles at level 0, 42 and 80
  // at level 1, 642 and 1280 at level 3.
  for (int level = 0; level <= 3; ++level) {
    const Mesh sphere = icosphere(1.0F, level);
    EXPECT_EQ(sphere.vertex_count(), 10 * (1 << (2 * level)) + 2);
    EXPECT_EQ(sphere.triangle_count(), 20 * (1 << (2 * level)));
  }
  const int h = make_surface_from_mesh(two_spheres());
  int count = 0;
  EXPECT_EQ(vq_get_surface_vertex_count(&count, h), 1);
  // Two level 1 spheres: 2 * 42 vertices and 2 * 80 triangles. The clique tests split their label
  // arrays at 42 and 80 on the strength of this.
  EXPECT_EQ(count, 84);
  EXPECT_EQ(vq_get_surface_triangle_count(&count, h), 1);
  EXPECT_EQ(count, 160);
  EXPECT_EQ(vq_surface_normals_is_set(h), 1);
}

TEST_F(SurfaceMeasures, VolumesAndAreasOfHandMadeMeshes) {
  const float root3 = std::sqrt(3.0F);
  struct Case {
    const char* name;
    Mesh mesh;
    float volume, area;
  };
  // The tetrahedron has edge 2 * sqrt(2), so four faces of 2 * sqrt(3) each and a volume of 8/3;
  // the octahedron has edge sqrt(2), so eight faces of sqrt(3)/2 each. The reversed cube shows
  // that volume carries a sign and area does not.
  const std::vector<Case> cases = {
      {"unit cube", unit_cube(), 1.0F, 6.0F},
      {"reversed cube", reversed(unit_cube()), -1.0F, 6.0F},
      {"tetrahedron", tetrahedron(), 8.0F / 3.0F, 8.0F * root3},
      {"octahedron", octahedron(), 4.0F / 3.0F, 4.0F * root3},
      // Seen from the origin the faces through it add nothing: x = 1 and
      // y = 1 give 1/3 each, and the missing top face its third.
      {"cube with hole", cube_with_hole(), 2.0F / 3.0F, 5.0F},
      {"empty", Mesh{}, 0.0F, 0.0F},
  };
  for (const Case& c : cases) {
    const int h = make_surface_from_mesh(c.mesh);
    EXPECT_NEAR(vq_get_surface_volume(h), c.volume, 1e-5F) << c.name;
    EXPECT_NEAR(vq_get_surface_area(h), c.area, 1e-5F) << c.name;
  }
}

TEST_F(SurfaceMeasures, IcosphereApproachesTheSphereAsItIsRefined) {
  const double r = 2.0;
  const double volume = 4.0 / 3.0 * std::numbers::pi * r * r * r;
  const double area = 4.0 * std::numbers::pi * r * r;
  // Starting from 1.0 makes the first pass an absolute bound: the plain icosahedron must already
  // be within 40 percent. The centre is off the origin, which must not matter for a closed mesh.
  double last_volume_error = 1.0, last_area_error = 1.0;
  for (int level = 0; level <= 4; ++level) {
    const int h = make_surface_from_mesh(icosphere(static_cast<float>(r), level, {3.0F, -1.0F, 0.5F}));
    const double volume_error = std::abs(vq_get_surface_volume(h) - volume) / volume;
    const double area_error = std::abs(vq_get_surface_area(h) - area) / area;
    // Inscribed: the error roughly quarters with every level.
    EXPECT_LT(volume_error, 0.4 * last_volume_error) << level;
    EXPECT_LT(area_error, 0.4 * last_area_error) << level;
    last_volume_error = volume_error;
    last_area_error = area_error;
  }
  EXPECT_LT(last_volume_error, 3e-3);
  EXPECT_LT(last_area_error, 3e-3);
}

TEST_F(SurfaceMeasures, CliqueMeasuresTakeOneSphereOfTwo) {
  const int h = make_surface_from_mesh(two_spheres());
  const int single = make_surface_from_mesh(icosphere(1.0F, 1));
  // No cliques are stored yet, so the measure has nothing to select by and returns 0 with a
  // warning.
  EXPECT_EQ(vq_get_clique_volume(1, h), 0.0F);
  EXPECT_EQ(last_warning(), "no clique to subset on\n");
  EXPECT_EQ(vq_get_clique_area(1, h), 0.0F);
  EXPECT_EQ(last_warning(), "no clique to subset on\n");

  // Vertex cliques only: the triangle cliques of the clique are derived first.
  std::vector<int> cliques(84, 1);
  // The second sphere owns vertices 42 to 83.
  std::fill(cliques.begin() + 42, cliques.end(), 2);
  ASSERT_EQ(vq_set_surface_vertex_clique(cliques.data(), h), 1);
  EXPECT_NEAR(vq_get_clique_volume(2, h), vq_get_surface_volume(single), 1e-5F);
  // Asking for the volume stored the derived triangle cliques on the surface, so a measure can
  // change the surface it reads.
  EXPECT_NE(vq_get_surface_triangle_clique_total(h), 0);
  EXPECT_NEAR(vq_get_clique_area(2, h), vq_get_surface_area(single), 1e-5F);
  // A clique number that no triangle carries sums to nothing once cliques exist.
  EXPECT_EQ(vq_get_clique_volume(7, h), 0.0F);
}

TEST_F(SurfaceMeasures, CentresOfSurfacesAndCliques) {
  const int cube = make_surface_from_mesh(unit_cube());
  std::array<float, 3> out{-1, -1, -1};
  EXPECT_EQ(vq_get_surface_center(out.data(), cube), 1);
  EXPECT_EQ(out, (std::array<float, 3>{0.5F, 0.5F, 0.5F}));

  const int empty = vq_make_surface();
  // A surface without vertices still reports 1 but leaves the output as it was, hence the marker
  // values.
  out = {-1, -1, -1};
  EXPECT_EQ(vq_get_surface_center(out.data(), empty), 1);
  EXPECT_EQ(out, (std::array<float, 3>{-1, -1, -1}));

  const int h = make_surface_from_mesh(two_spheres());
  EXPECT_EQ(vq_get_surface_center(out.data(), h), 1);
  // Midway between the spheres, whose centres are at x = 0 and x = 5.
  EXPECT_NEAR(out[0], 2.5F, 1e-5F);
  EXPECT_NEAR(out[1], 0.0F, 1e-5F);
  EXPECT_NEAR(out[2], 0.0F, 1e-5F);
  EXPECT_EQ(vq_get_clique_center(out.data(), 1, h), 0);
  EXPECT_EQ(last_warning(), "no clique to subset on\n");

  // Triangle cliques only: the vertex cliques of the clique are derived first.
  std::vector<int> cliques(160, 1);
  std::fill(cliques.begin() + 80, cliques.end(), 2);
  ASSERT_EQ(vq_set_surface_triangle_clique(cliques.data(), h), 1);
  EXPECT_EQ(vq_get_clique_center(out.data(), 2, h), 1);
  EXPECT_NEAR(out[0], 5.0F, 1e-5F);
  EXPECT_NEAR(out[1], 0.0F, 1e-5F);
  EXPECT_NEAR(out[2], 0.0F, 1e-5F);

  out = {7, 8, 9};
  // This message goes to standard output and not to the warning queue. As with the empty surface,
  // the call returns 1 and keeps the caller's values.
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_get_clique_center(out.data(), 9, h), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no vertices!\n");
  EXPECT_EQ(out, (std::array<float, 3>{7, 8, 9}));
}

TEST_F(SurfaceMeasures, DistancesToPointsAreCappedAtAThousand) {
  const int h = make_surface_from_mesh(unit_cube());
  const float root2 = std::sqrt(2.0F), root3 = std::sqrt(3.0F);
  struct Case {
    std::vector<float> points;
    std::vector<float> expected;
  };
  // The squared distance of vertex v from the origin is the number of set bits in v: vertex 3
  // gives sqrt(2), vertex 7 sqrt(3). Adding the opposite corner shows that the nearest point wins.
  // No points at all leave every vertex at the cap, as does a point farther off than the cap.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 1, 1, root2, 1, root2, root2, root3}},
      {{0, 0, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 0}},
      {{}, std::vector<float>(8, 1000.0F)},
      {{2000.0F, 0.5F, 0.5F}, std::vector<float>(8, 1000.0F)},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.points.size() / 3);
    ASSERT_EQ(vq_set_surface_distance_to_points(c.points.data(), n, h), 1);
    std::vector<float> distances(8, -1.0F);
    ASSERT_EQ(vq_get_surface_distance(distances.data(), h), 1);
    for (std::size_t v = 0; v < 8; ++v) EXPECT_NEAR(distances[v], c.expected[v], 1e-5F) << "vertex " << v;
  }
  const std::array<float, 3> origin{0, 0, 0};
  EXPECT_EQ(vq_set_surface_distance_to_points(origin.data(), 1, vq_make_surface()), 0);
}

TEST_F(SurfaceMeasures, TriangleValuesAreAveragedOntoTheirCorners) {
  // Two triangles sharing the edge 1-2; vertex 4 belongs to none.
  const int h = make_surface_from_mesh({{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 5, 5, 5}, {0, 1, 2, 2, 1, 3}});
  const std::array<float, 2> values{3.0F, 5.0F};
  std::vector<float> out(5, -1.0F);
  EXPECT_EQ(triangle_values_to_vertices(values.data(), out.data(), h), 1);
  // Vertices 1 and 2 touch both triangles and get (3 + 5) / 2 = 4; vertices 0 and 3 take the value
  // of their one triangle. The unused vertex 4 is set to 0 and does not keep the -1 it started
  // with.
  EXPECT_EQ(out, (std::vector<float>{3, 4, 4, 5, 0}));
  EXPECT_EQ(triangle_values_to_vertices(values.data(), out.data(), vq_make_surface()), 0);
}

TEST_F(SurfaceMeasures, ConeVolumeOfListedTriangles) {
  const Mesh cube = unit_cube();
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<int> top = {2, 3};
  // A pointer to the index list, so the lists must outlive the cases.
  struct Case {
    const std::vector<int>* list;
    std::array<float, 3> apex;
    float volume;
  };
  // A closed surface encloses the same volume from any apex; the top face
  // from the centre is a pyramid of height 1/2 over a unit square.
  const std::vector<Case> cases = {{&all, {0.3F, 0.2F, 0.9F}, 1.0F},
                                   {&all, {5.0F, -4.0F, 3.0F}, 1.0F},
                                   {&top, {0.5F, 0.5F, 0.5F}, 1.0F / 6.0F},
                                   {&top, {0.5F, 0.5F, 2.0F}, -1.0F / 3.0F}};
  // Each triangle adds the signed volume of the tetrahedron it forms with the apex. Seen from z =
  // 2 the top face lies at height 1 and is looked at from outside, which gives -1/3.
  for (const Case& c : cases)
    EXPECT_NEAR(cone_volume(cube.vertices.data(), cube.triangles.data(), c.list->data(),
                            static_cast<int>(c.list->size()), c.apex.data()),
                c.volume, 1e-5F);
  EXPECT_EQ(cone_volume(cube.vertices.data(), cube.triangles.data(), all.data(), 0, cases[0].apex.data()), 0.0F);
}

TEST_F(SurfaceMeasures, FloodVolumeIsSeenFromTheCentreOfTheRim) {
  const int h = make_surface_from_mesh(unit_cube());
  EXPECT_EQ(vq_get_flood_volume(2, h), 0.0F);
  EXPECT_EQ(last_warning(), "no flood to subset on\n");
  // Ring 1 the bottom, ring 2 the four sides, the top outside the flood.
  const std::vector<int> rings = {1, 1, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2};
  // Asking for ring 2 takes in ring 1 as well: the bottom and four sides, each 1/3 * 1 * 1/2. Ring
  // 2 alone would give only 4/6.
  ASSERT_EQ(vq_set_surface_triangle_flood(rings.data(), h), 1);
  // The rim's corners average to the cube's centre: five pyramids of 1/6.
  EXPECT_NEAR(vq_get_flood_volume(2, h), 5.0F / 6.0F, 1e-5F);
  // No triangle carries ring 3, so the result is 0 and does not fall back on the rings inside it.
  EXPECT_EQ(vq_get_flood_volume(3, h), 0.0F);
  EXPECT_EQ(last_warning(), "no triangles in flood for volume calc\n");
}

TEST_F(SurfaceMeasures, PocketsAreFoundInADentAndNowhereOnASphere) {
  for (const bool dented : {false, true}) {
    const Mesh mesh = dented ? dented_sphere(0.7F, 3) : icosphere(1.0F, 3);
    const int h = make_surface_from_mesh(mesh);
    const auto n = static_cast<std::size_t>(mesh.vertex_count());
    // Triangle pockets are reported per vertex too, so all four buffers have one entry per vertex.
    // The triangle rings start at 0 and not at -1, so a zero found there later means only that no
    // ring was recorded.
    std::vector<float> vertex_volumes(n, -1.0F), triangle_volumes(n, -1.0F);
    std::vector<int> vertex_rings(n, -1), triangle_rings(n, 0);
    EXPECT_EQ(vq_surface_vertex_pockets(vertex_volumes.data(), vertex_rings.data(), h), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_surface_triangle_pockets(triangle_volumes.data(), triangle_rings.data(), h), 1);
    // The printed lines are part of the expected behaviour, and the comparison is exact.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "in here\nin here\n");
    if (!dented) {
      EXPECT_EQ(vertex_volumes, std::vector<float>(n, 0.0F));
      EXPECT_EQ(vertex_rings, std::vector<int>(n, 0));
      EXPECT_EQ(triangle_volumes, std::vector<float>(n, 0.0F));
      EXPECT_EQ(triangle_rings, std::vector<int>(n, 0));
      continue;
    }
    // Vertex 0 is the bottom of the dent, and a pocket's volume comes out negative. The rim lies
    // several rings of triangles away, so the flood must grow past ring 2.
    EXPECT_LT(vertex_volumes[0], 0.0F);
    EXPECT_GT(vertex_rings[0], 2);
    EXPECT_LT(triangle_volumes[0], 0.0F);
    EXPECT_GT(triangle_rings[0], 2);
    // Vertex 3 is the antipode of the dent; only the dent's side has pockets.
    const Point axis = vertex_of(icosphere(1.0F, 0), 0);
    for (std::size_t v = 0; v < n; ++v) {
      // Only the half facing away from the dent must be zero. The lowest point of the dent is
      // still 0.4 along the axis, so the whole dent falls in the skipped half.
      if (along(vertex_of(mesh, static_cast<int>(v)), axis) > 0.0F) continue;
      EXPECT_EQ(vertex_volumes[v], 0.0F) << v;
      EXPECT_EQ(vertex_rings[v], 0) << v;
      EXPECT_EQ(triangle_volumes[v], 0.0F) << v;
      EXPECT_EQ(triangle_rings[v], 0) << v;
    }
  }
}

TEST_F(SurfaceMeasures, PocketsOfVerticesWithoutTrianglesAreZero) {
  const int h = make_surface_from_mesh({{0, 0, 0, 1, 0, 0}, {}});
  std::vector<float> volumes(2, -1.0F);
  std::vector<int> rings(2, -1);
  // With no triangles to flood, the call succeeds and overwrites the markers with zeros.
  EXPECT_EQ(vq_surface_vertex_pockets(volumes.data(), rings.data(), h), 1);
  EXPECT_EQ(volumes, std::vector<float>(2, 0.0F));
  EXPECT_EQ(rings, std::vector<int>(2, 0));
  volumes.assign(2, -1.0F);
  rings.assign(2, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_surface_triangle_pockets(volumes.data(), rings.data(), h), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "in here\nin here\n");
  EXPECT_EQ(volumes, std::vector<float>(2, 0.0F));
  EXPECT_EQ(rings, std::vector<int>(2, 0));
}

TEST_F(SurfaceMeasures, BadHandlesAndBadSurfacesAreRefused) {
  std::array<float, 3> out{};
  // A handle this test never created. Measures returning a float answer 0 for it, while calls
  // returning a status answer -1, which sets a bad handle apart from the 0 for an unusable
  // surface.
  const int none = 999;
  EXPECT_EQ(vq_get_surface_volume(none), 0.0F);
  EXPECT_EQ(vq_get_surface_area(none), 0.0F);
  EXPECT_EQ(vq_get_clique_volume(1, none), 0.0F);
  EXPECT_EQ(vq_get_flood_volume(1, none), 0.0F);
  EXPECT_EQ(vq_get_surface_center(out.data(), none), -1);
  EXPECT_EQ(vq_get_clique_center(out.data(), 1, none), -1);
  EXPECT_EQ(vq_set_surface_distance_to_points(out.data(), 1, none), -1);
  EXPECT_EQ(triangle_values_to_vertices(out.data(), out.data(), none), -1);
  // Null buffers go with the bad handle, so the handle has to be checked before any output is
  // written.
  EXPECT_EQ(vq_surface_triangle_pockets(nullptr, nullptr, none), -1);
  EXPECT_EQ(vq_surface_vertex_pockets(nullptr, nullptr, none), -1);

  // Fewer vertices than the triangles name: refused, never indexed.
  const int h = make_surface_from_mesh(unit_cube());
  // The triangles still name corners up to 7 while only vertices 0 to 3 count now.
  ASSERT_EQ(vq_set_surface_vertex_count(4, h), 1);
  const int warnings = warning_count();
  EXPECT_EQ(vq_get_surface_volume(h), 0.0F);
  EXPECT_EQ(vq_get_surface_area(h), 0.0F);
  EXPECT_EQ(vq_set_surface_distance_to_points(out.data(), 1, h), 0);
  std::vector<float> volumes(8, 0.0F);
  EXPECT_EQ(vq_surface_vertex_pockets(volumes.data(), nullptr, h), 0);
  // One warning for each of the four refused calls.
  EXPECT_EQ(warning_count(), warnings + 4);
}

}  // namespace
}  // namespace surfaces_testing
