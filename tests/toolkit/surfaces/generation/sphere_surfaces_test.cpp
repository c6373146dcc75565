#include "toolkit/surfaces/generation/sphere_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/mesh_checks.h"
#include "tests/toolkit/surfaces/surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::Atom;
using surfaces_testing::make_test_molecule;
using surfaces_testing::SurfacesTest;

constexpr double kPi = std::numbers::pi;

// The arrays of one generated surface, in the mesher's records so the
// shared mesh checks apply.
struct Generated {
  std::vector<mesh_vertex> vertices;
  std::vector<mesh_triangle> triangles;
  std::vector<std::int32_t> atoms;

  double area() const { return mesh_checks::total_area(vertices, triangles); }
  double volume() const { return mesh_checks::signed_volume(vertices, triangles); }
  bool closed() const { return mesh_checks::is_closed(triangles); }
};

Generated generate(const char* kind, const std::vector<float>& centres, const std::vector<float>& radii,
                   float resolution) {
  int vertex_count = 0;
  int triangle_count = 0;
  float* positions = nullptr;
  float* normals = nullptr;
  std::int32_t* triangles = nullptr;
  std::int32_t* atoms = nullptr;
  Generated out;
  const int done = make_surface_from_spheres(kind, centres.data(), radii.data(), static_cast<int>(radii.size()),
                                             resolution, &vertex_count, &positions, &normals, &triangle_count,
                                             &triangles, &atoms);
  EXPECT_EQ(done, 1);
  if (done != 1) return out;
  for (int i = 0; i < vertex_count; ++i) {
    mesh_vertex v;
    v.x = positions[3 * i];
    v.y = positions[3 * i + 1];
    v.z = positions[3 * i + 2];
    for (int k = 0; k < 3; ++k) v.normal[k] = normals[3 * i + k];
    out.vertices.push_back(v);
    out.atoms.push_back(atoms[i]);
  }
  for (int t = 0; t < triangle_count; ++t) {
    mesh_triangle tri;
    for (int k = 0; k < 3; ++k) tri.vertex[k] = triangles[3 * t + k];
    out.triangles.push_back(tri);
  }
  for (void* block : {static_cast<void*>(positions), static_cast<void*>(normals), static_cast<void*>(triangles),
                      static_cast<void*>(atoms)}) {
    vq_memory_free(block);
  }
  return out;
}

double distance(const mesh_vertex& v, const float* c) {
  return std::sqrt((v.x - c[0]) * (v.x - c[0]) + (v.y - c[1]) * (v.y - c[1]) + (v.z - c[2]) * (v.z - c[2]));
}

double outward(const mesh_vertex& v, const float* c) {
  return v.normal[0] * (v.x - c[0]) + v.normal[1] * (v.y - c[1]) + v.normal[2] * (v.z - c[2]);
}

// Two spheres of radius r, centres d apart, probe p. The accessible
// surface is the union of two balls of radius R = r + p. The molecular
// surface is the two atomic spheres up to the circles where the probe, its
// centre on the ring of radius rho = sqrt(R^2 - d^2/4) in the middle plane,
// touches both, joined by the re-entrant patch the probe sweeps: an arc of
// half-angle phi (sin phi = d / 2R) of the probe circle turned about the axis.
struct TwoSpheres {
  double r, d, p;
  double big() const { return r + p; }
  double cap_height() const { return big() - d / 2.0; }
  double accessible_area() const { return 2.0 * (4.0 * kPi * big() * big() - 2.0 * kPi * big() * cap_height()); }
  double accessible_volume() const {
    const double h = cap_height();
    return 2.0 * (4.0 / 3.0 * kPi * std::pow(big(), 3) - kPi * h * h * (3.0 * big() - h) / 3.0);
  }
  double phi() const { return std::asin(d / (2.0 * big())); }
  double rho() const { return std::sqrt(big() * big() - d * d / 4.0); }
  double molecular_area() const {
    // Spherical parts: each atom's sphere on the far side of the plane
    // through its contact circle, x0 = r d / 2R from its centre (Archimedes).
    const double spheres = 2.0 * 2.0 * kPi * r * (r + r * d / (2.0 * big()));
    // Pappus: arc length 2 phi p times the path of its centroid, which lies
    // p sin(phi) / phi nearer the axis than the probe centre.
    const double torus = 2.0 * kPi * (rho() - p * std::sin(phi()) / phi()) * 2.0 * phi() * p;
    return spheres + torus;
  }
  double molecular_volume() const {
    const double x0 = r * d / (2.0 * big());
    const double h = r - x0;
    const double atom_parts = 2.0 * (4.0 / 3.0 * kPi * r * r * r - kPi * h * h * (3.0 * r - h) / 3.0);
    // Between the two contact planes, |u| <= a from the middle plane, the
    // solid under y(u) = rho - sqrt(p^2 - u^2) turned about the axis.
    const double a = p * std::sin(phi());
    const double under_arc = a * std::sqrt(p * p - a * a) + p * p * phi();
    const double middle = kPi * (2.0 * a * rho() * rho() - 2.0 * rho() * under_arc + 2.0 * a * p * p -
                                 2.0 * a * a * a / 3.0);
    return atom_parts + middle;
  }
};

using SphereSurfaces = SurfacesTest;

TEST_F(SphereSurfaces, AccessibleSphereLiesOnTheInflatedSphereAndFacesOut) {
  const float centre[3] = {0.3F, -0.2F, 0.1F};
  const Generated s = generate("accessible", {centre[0], centre[1], centre[2]}, {1.6F}, 0.5F);
  ASSERT_GT(s.vertices.size(), 100U);
  EXPECT_TRUE(s.closed());
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    EXPECT_NEAR(distance(s.vertices[i], centre), 3.0, 1e-5);
    EXPECT_EQ(s.atoms[i], 0);
    EXPECT_GT(outward(s.vertices[i], centre), 0.0);
  }
  EXPECT_GT(s.volume(), 0.0);
}

TEST_F(SphereSurfaces, MolecularSphereLiesNearTheAtomOnProbeSpheres) {
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  const Generated accessible = generate("accessible", {0.0F, 0.0F, 0.0F}, {1.6F}, 0.5F);
  const Generated s = generate("molecular", {0.0F, 0.0F, 0.0F}, {1.6F}, 0.5F);
  ASSERT_GT(s.vertices.size(), 50U);
  EXPECT_TRUE(s.closed());
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    EXPECT_NEAR(distance(s.vertices[i], centre), 1.6, 0.05);
    EXPECT_EQ(s.atoms[i], 0);
    EXPECT_GT(outward(s.vertices[i], centre), 0.0);
    // On the probe sphere about one of the accessible vertices.
    double off_probe_sphere = 1e9;
    for (const mesh_vertex& probe : accessible.vertices) {
      const float c[3] = {probe.x, probe.y, probe.z};
      off_probe_sphere = std::min(off_probe_sphere, std::abs(distance(s.vertices[i], c) - 1.4));
    }
    EXPECT_LT(off_probe_sphere, 1e-4);
  }
}

TEST_F(SphereSurfaces, AreasAndVolumesApproachTheAnalyticOnesAsTheGridIsRefined) {
  struct Case {
    const char* kind;
    std::vector<float> centres;
    std::vector<float> radii;
    double area;
    double volume;
  };
  const TwoSpheres pair{1.6, 2.0, 1.4};
  const double r1 = 1.6;
  const double r3 = 3.0;
  const Case cases[] = {
      {"accessible", {0, 0, 0}, {1.6F}, 4 * kPi * r3 * r3, 4.0 / 3.0 * kPi * r3 * r3 * r3},
      {"molecular", {0, 0, 0}, {1.6F}, 4 * kPi * r1 * r1, 4.0 / 3.0 * kPi * r1 * r1 * r1},
      {"accessible", {0, 0, 0, 2, 0, 0}, {1.6F, 1.6F}, pair.accessible_area(), pair.accessible_volume()},
      {"molecular", {0, 0, 0, 2, 0, 0}, {1.6F, 1.6F}, pair.molecular_area(), pair.molecular_volume()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " of " + std::to_string(c.radii.size()) + " spheres");
    double last_area_error = 1e9;
    double last_volume_error = 1e9;
    for (const float resolution : {0.5F, 0.25F}) {
      const Generated s = generate(c.kind, c.centres, c.radii, resolution);
      EXPECT_TRUE(s.closed());
      const double area_error = std::abs(s.area() / c.area - 1.0);
      const double volume_error = std::abs(s.volume() / c.volume - 1.0);
      // The vertices lie on the true surfaces; what is lost is the chords
      // the flat triangles cut off and, in the molecular case, where the
      // carving of the grid places the re-entrant part: both shrink with
      // the node spacing.
      EXPECT_LT(area_error, 0.06 * resolution);
      EXPECT_LT(volume_error, 0.06 * resolution);
      EXPECT_LT(area_error, last_area_error);
      EXPECT_LT(volume_error, last_volume_error);
      last_area_error = area_error;
      last_volume_error = volume_error;
    }
  }
}

TEST_F(SphereSurfaces, FarSpheresGiveOneComponentAroundEach) {
  const std::vector<float> centres = {0, 0, 0, 20, 0, 0};
  for (const char* kind : {"accessible", "molecular"}) {
    SCOPED_TRACE(kind);
    const Generated s = generate(kind, centres, {1.5F, 1.5F}, 0.5F);
    ASSERT_FALSE(s.vertices.empty());
    EXPECT_TRUE(s.closed());
    for (std::size_t i = 0; i < s.vertices.size(); ++i) EXPECT_EQ(s.atoms[i], s.vertices[i].x < 10.0F ? 0 : 1);
    int surface = 0;
    ASSERT_EQ(make_accessible_surface_from_arrays(centres.data(), std::vector<float>{1.5F, 1.5F}.data(), 2, 0.5F,
                                                  &surface),
              1);
    EXPECT_EQ(vq_find_connected_surfaces(surface), 2);
    vq_delete_surface(surface);
  }
}

TEST_F(SphereSurfaces, AnyKindButAccessibleBuildsTheMolecularSurface) {
  const std::vector<float> centres = {0, 0, 0, 2, 0, 0};
  const Generated molecular = generate("molecular", centres, {1.6F, 1.6F}, 0.5F);
  for (const char* kind : {"acessible", "accessible ", "access", ""}) {
    SCOPED_TRACE(kind);
    const Generated s = generate(kind, centres, {1.6F, 1.6F}, 0.5F);
    ASSERT_EQ(s.vertices.size(), molecular.vertices.size());
    EXPECT_EQ(s.triangles.size(), molecular.triangles.size());
    EXPECT_DOUBLE_EQ(s.volume(), molecular.volume());
  }
}

TEST_F(SphereSurfaces, TheProbeRadiusSettingActsOnBothGenerators) {
  EXPECT_FLOAT_EQ(vq_get_surface_probe_radius(), 1.4F);
  vq_set_surface_probe_radius(0.6F);
  EXPECT_FLOAT_EQ(vq_get_surface_probe_radius(), 0.6F);
  const float centre[3] = {0, 0, 0};
  const Generated accessible = generate("accessible", {0, 0, 0}, {1.6F}, 0.5F);
  ASSERT_FALSE(accessible.vertices.empty());
  for (const mesh_vertex& v : accessible.vertices) EXPECT_NEAR(distance(v, centre), 2.2, 1e-5);
  // Atoms 4.0 apart: the necks the two probes sweep differ. The default
  // probe's neck is 0.84 thick, too thin for a grid of 0.5.
  const std::vector<float> apart = {0, 0, 0, 4, 0, 0};
  const Generated small_probe = generate("molecular", apart, {1.6F, 1.6F}, 0.5F);
  vq_set_surface_probe_radius(1.4F);
  const Generated default_probe = generate("molecular", apart, {1.6F, 1.6F}, 0.25F);
  EXPECT_NEAR(small_probe.volume() / (TwoSpheres{1.6, 4.0, 0.6}.molecular_volume()), 1.0, 0.03);
  EXPECT_NEAR(default_probe.volume() / (TwoSpheres{1.6, 4.0, 1.4}.molecular_volume()), 1.0, 0.03);
  EXPECT_GT(default_probe.volume(), 1.02 * small_probe.volume());
  vq_set_surface_probe_radius(NAN);
  EXPECT_FLOAT_EQ(vq_get_surface_probe_radius(), 1.4F);
}

// Atoms 2 apart on the faces of a cube of half-size 6: a closed shell
// around an empty centre.
std::vector<float> hollow_cube_shell() {
  std::vector<float> centres;
  for (int i = -3; i <= 3; ++i) {
    for (int j = -3; j <= 3; ++j) {
      for (int k = -3; k <= 3; ++k) {
        if (std::max({std::abs(i), std::abs(j), std::abs(k)}) != 3) continue;
        centres.insert(centres.end(), {2.0F * i, 2.0F * j, 2.0F * k});
      }
    }
  }
  return centres;
}

TEST_F(SphereSurfaces, ACavityIsLinedWithNormalsIntoIt) {
  const std::vector<float> centres = hollow_cube_shell();
  const std::vector<float> radii(centres.size() / 3, 1.6F);
  for (const char* kind : {"accessible", "molecular"}) {
    SCOPED_TRACE(kind);
    int surface = 0;
    const int made = std::string(kind) == "accessible"
                         ? make_accessible_surface_from_arrays(centres.data(), radii.data(),
                                                               static_cast<int>(radii.size()), 0.5F, &surface)
                         : make_molecular_surface_from_arrays(centres.data(), radii.data(),
                                                              static_cast<int>(radii.size()), 0.5F, &surface);
    ASSERT_EQ(made, 1);
    ASSERT_EQ(vq_find_connected_surfaces(surface), 2);
    EXPECT_GT(vq_get_surface_volume(surface), 0.0F);
    // The lining is the component nearer the centre.
    const int lining = std::abs(vq_get_clique_volume(1, surface)) < std::abs(vq_get_clique_volume(2, surface)) ? 1 : 2;
    EXPECT_LE(vq_get_clique_volume(lining, surface), 0.0F);
    EXPECT_GT(vq_get_clique_volume(3 - lining, surface), 0.0F);
    int vertex_count = 0;
    vq_get_surface_vertex_count(&vertex_count, surface);
    const float* vertices = vq_get_surface_vertices_pointer(surface);
    const float* normals = vq_get_surface_normals_pointer(surface);
    const int* cliques = vq_get_surface_vertex_clique_pointer(surface);
    int lining_vertices = 0;
    for (int v = 0; v < vertex_count; ++v) {
      if (cliques[v] != lining) continue;
      ++lining_vertices;
      const float* p = vertices + 3 * v;
      const float* n = normals + 3 * v;
      EXPECT_LT(std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])}), 6.0F);
      EXPECT_LT(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 0.0F);
    }
    EXPECT_GT(lining_vertices, 0);
    vq_delete_surface(surface);
  }
}

TEST_F(SphereSurfaces, NormalsOfAnOctahedronAreTheAxes) {
  const float positions[] = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
  // Each face (+-x, +-y, +-z) wound counter-clockwise seen from outside.
  const std::int32_t triangles[] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
  float normals[18];
  ASSERT_EQ(vertex_normals_from_faces(positions, 6, triangles, 8, normals), 1);
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(normals[i], positions[i], 1e-6) << i;
  const std::int32_t beyond[] = {0, 2, 6};
  const int errors = error_count();
  EXPECT_EQ(vertex_normals_from_faces(positions, 6, beyond, 1, normals), 0);
  EXPECT_EQ(error_count(), errors + 1);
}

TEST_F(SphereSurfaces, EveryTriangleCountsTheSameAtAVertexWhateverItsArea) {
  // Vertex 0 is shared by a triangle of area 8 facing +z and one of area
  // 0.5 facing +y: its normal halves the right angle between them, where
  // weighting by area would leave it within 4 degrees of +z.
  const float positions[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 1, 0, 0};
  const std::int32_t triangles[] = {0, 1, 2, 0, 3, 4};
  float normals[15];
  ASSERT_EQ(vertex_normals_from_faces(positions, 5, triangles, 2, normals), 1);
  const float half = std::sqrt(0.5F);
  const float expected[] = {0, half, half, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0};
  for (int i = 0; i < 15; ++i) EXPECT_NEAR(normals[i], expected[i], 1e-6) << i;
}

TEST_F(SphereSurfaces, AVertexOfOnlyDegenerateTrianglesKeepsAZeroNormal) {
  const float positions[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  const std::int32_t triangles[] = {0, 1, 2};
  float normals[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  ASSERT_EQ(vertex_normals_from_faces(positions, 3, triangles, 1, normals), 1);
  for (const float n : normals) EXPECT_EQ(n, 0.0F);
}

TEST_F(SphereSurfaces, RefusedInputsQueueAnErrorAndHandNothingOut) {
  const float centres[] = {0, 0, 0};
  const float radii[] = {1.6F};
  struct Case {
    const char* what;
    int n;
    float resolution;
  };
  for (const Case& c : {Case{"resolution 0", 1, 0.0F}, Case{"negative resolution", 1, -0.5F},
                        Case{"no spheres", 0, 0.5F}, Case{"negative count", -2, 0.5F}}) {
    SCOPED_TRACE(c.what);
    int vertex_count = -7;
    float* positions = nullptr;
    float* normals = nullptr;
    int triangle_count = -7;
    std::int32_t* triangles = nullptr;
    std::int32_t* atoms = nullptr;
    const int errors = error_count();
    EXPECT_EQ(make_surface_from_spheres("accessible", centres, radii, c.n, c.resolution, &vertex_count, &positions,
                                        &normals, &triangle_count, &triangles, &atoms),
              0);
    EXPECT_EQ(error_count(), errors + 1);
    EXPECT_EQ(positions, nullptr);
    EXPECT_EQ(atoms, nullptr);
    EXPECT_EQ(vertex_count, -7);
    int surface = -7;
    EXPECT_EQ(make_molecular_surface_from_arrays(centres, radii, c.n, c.resolution, &surface), 0);
    EXPECT_EQ(surface, -7);
  }
  const int empty = vq_make_molecule();
  vq_set_molecule_atom_number(0, empty);
  int surface = -7;
  EXPECT_EQ(vq_make_molecular_surface(0.5F, empty, &surface), 0);
  EXPECT_EQ(surface, -7);
}

TEST_F(SphereSurfaces, MoleculeSurfacesAreStoredWithTheirSource) {
  // No radii: carbon radii by element are set on the molecule first.
  const int molecule = make_test_molecule({{0, 0, 0, 0, "C"}, {1.5F, 0, 0, 0, "C"}}, false);
  int surface = 0;
  ASSERT_EQ(vq_make_accessible_surface(0.5F, molecule, &surface), 1);
  EXPECT_EQ(vq_has_molecule_radii(molecule), 1);
  char name[32] = {};
  vq_get_surface_name(name, surface);
  EXPECT_STREQ(name, "accessible");
  int source = 0;
  ASSERT_EQ(vq_get_surface_molecule(&source, surface), 1);
  EXPECT_EQ(source, molecule);
  float resolution = 0.0F;
  vq_get_surface_resolution(&resolution, surface);
  EXPECT_EQ(resolution, 0.5F);
  int vertex_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  ASSERT_GT(vertex_count, 0);
  ASSERT_NE(vq_get_surface_atoms_pointer(surface), nullptr);

  int molecular = 0;
  ASSERT_EQ(vq_make_molecular_surface(0.5F, molecule, &molecular), 1);
  vq_get_surface_name(name, molecular);
  EXPECT_STREQ(name, "molecular");
  EXPECT_GT(vq_get_surface_volume(surface), vq_get_surface_volume(molecular));

  // Recalculated normals of the stored triangles are the stored ones.
  std::vector<float> stored(3 * static_cast<std::size_t>(vertex_count));
  vq_get_surface_normals(stored.data(), surface);
  vq_set_surface_normals(std::vector<float>(stored.size(), 0.0F).data(), surface);
  ASSERT_EQ(vq_recalculate_surface_normals(surface), 1);
  const float* recalculated = vq_get_surface_normals_pointer(surface);
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_FLOAT_EQ(recalculated[i], stored[i]);
}

}  // namespace
