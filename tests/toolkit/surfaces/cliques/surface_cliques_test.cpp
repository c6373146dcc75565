/*
 * Builds small closed meshes, labels their vertices and triangles with clique numbers, and checks
 * the labels, flood rings, totals, printed lines and last warning that result. The calls share
 * state held on the surface: a label and a ring per vertex and per triangle, plus a separate
 * clique total for each kind. Flooding from a seed triangle writes both labels and rings, and
 * other tests derive labels from those rings, from a vertex property or from the other kind of
 * label. Moving a patch needs an order of calls: grow it, free it, migrate it by way of its rings,
 * then settle it. Expected values are worked out by hand from the mesh numbering, so reordering a
 * mesh's vertices or triangles would break them.
 */
#include "toolkit/surfaces/cliques/surface_cliques.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "surface_clique_testing.h"
#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::last_warning;
using surfaces_testing::stdout_of;
using surfaces_testing::triangle_cliques;
using surfaces_testing::triangle_rings;
using surfaces_testing::vertex_cliques;
using surfaces_testing::vertex_rings;

class SurfaceCliquesTest : public surfaces_testing::SurfacesTest {
 protected:
  // Standard verbosity is set on the new surface because tests that use this helper compare the
  // lines which the search and the flood print.
  static int speaking(const surfaces_testing::Mesh& mesh) {
    const int h = surfaces_testing::make_surface_from_mesh(mesh);
    vq_set_verbosity("standard", h);
    return h;
  }
};

// Parts are numbered in mesh order. The first sphere holds vertices 0 to 41 and triangles 0 to 79,
// so those carry 1 and what follows carries 2.
TEST_F(SurfaceCliquesTest, ConnectedPartsSeparateTheTwoSpheres) {
  const int h = speaking(surfaces_testing::two_spheres());
  int parts = 0;
  const std::string out = stdout_of([&] { parts = vq_find_connected_surfaces(h); });
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(out, "2 connected surfaces found\n");
  const std::vector<int> vertices = vertex_cliques(h);
  const std::vector<int> triangles = triangle_cliques(h);
  for (std::size_t v = 0; v < vertices.size(); ++v) EXPECT_EQ(vertices[v], v < 42 ? 1 : 2) << "vertex " << v;
  for (std::size_t t = 0; t < triangles.size(); ++t) EXPECT_EQ(triangles[t], t < 80 ? 1 : 2) << "triangle " << t;
  // A second search starts over rather than adding parts.
  EXPECT_EQ(stdout_of([&] { EXPECT_EQ(vq_find_connected_surfaces(h), 2); }), out);
}

// Seed triangle 80 is the first triangle of the second sphere. The flood must report that sphere's
// own 42 vertices and 80 triangles, not the 84 and 160 of both.
TEST_F(SurfaceCliquesTest, GrowingAndMovingAPatchStayOnOneSphere) {
  const int h = speaking(surfaces_testing::two_spheres());
  const std::string out = stdout_of([&] { EXPECT_EQ(vq_grow_surface_clique(80, h), 1); });
  EXPECT_NE(out.find("total vertices touched for clique 1 = 42,"), std::string::npos);
  EXPECT_NE(out.find("total triangles touched for clique 1 = 80\n"), std::string::npos);
  // Passing 0 releases clique 1 here, the one clique the surface has; without this call the
  // migration below would be refused.
  vq_free_clique_patch_to_migrate(0, h);
  const int radius = 3;
  const std::array<float, 3> toward_first{-1.0F, 0.0F, 0.0F};
  // Pushed toward the first sphere until it stalls at the second's near pole.
  EXPECT_EQ(vq_migrate_clique_patch(toward_first.data(), 1, &radius, h), 1);
  // The results of these moves are ignored because a stalled patch may report no move. What counts
  // is that no label or ring has leaked onto the first sphere.
  for (int step = 0; step < 4; ++step) vq_migrate_clique_patch(toward_first.data(), 1, &radius, h);
  const std::vector<int> cliques = vertex_cliques(h);
  const std::vector<int> rings = triangle_rings(h);
  for (std::size_t v = 0; v < cliques.size(); ++v) EXPECT_EQ(cliques[v], v < 42 ? 0 : 1) << "vertex " << v;
  for (std::size_t t = 0; t < 80; ++t) EXPECT_EQ(rings[t], 0) << "triangle " << t;
}

// Rings spread through shared corners, not just shared edges. Triangle 0 has three edge
// neighbours, yet six triangles get ring 2, since each of them touches at least one of its corners
// 0, 2 and 4. Only the opposite face, triangle 6, shares no corner and gets ring 3.
TEST_F(SurfaceCliquesTest, GrowingFromOneTriangleRingsTheOctahedronByHand) {
  const int h = speaking(surfaces_testing::octahedron());
  int total = 0;
  const std::string out = stdout_of([&] { total = vq_grow_surface_clique(0, h); });
  EXPECT_EQ(total, 1);
  EXPECT_EQ(out,
            "total vertices touched for clique 1 = 6, in 4 rounds\n"
            "total triangles touched for clique 1 = 8\n");
  EXPECT_EQ(vertex_cliques(h), std::vector<int>(6, 1));
  EXPECT_EQ(triangle_cliques(h), std::vector<int>(8, 1));
  // Triangle 0 is (+x, +y, +z); triangle 6 the opposite face (-x, -y, -z).
  EXPECT_EQ(vertex_rings(h), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(triangle_rings(h), (std::vector<int>{1, 2, 2, 2, 2, 2, 3, 2}));
}

// The octahedron has triangles 0 to 7, so 8 is the first index past the end and -1 the first
// before the start. A refused start returns 0 and must leave the vertex clique total at 0 and the
// flood unset.
TEST_F(SurfaceCliquesTest, FloodsRefuseStartsThatAreNotThere) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  EXPECT_EQ(vq_grow_surface_clique(8, h), 0);
  EXPECT_EQ(vq_grow_surface_clique(-1, h), 0);
  EXPECT_EQ(vq_regrow_surface_clique(1, h), 0);  // no triangle cliques yet
  EXPECT_EQ(flood_surface_clique(0, 3, h), 0);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 0);
  EXPECT_EQ(vq_surface_vertex_flood_is_set(h), 0);
  // A handle that names no surface gives -1, which callers can tell apart from the 0 of a bad
  // start.
  EXPECT_EQ(vq_grow_surface_clique(0, 123456), -1);
  // A surface of no triangles has no connected part.
  const int empty = vq_make_surface();
  EXPECT_EQ(vq_find_connected_surfaces(empty), 0);
}

// Regrowing does not reuse the old number. With two cliques present, clique 2 becomes 3, while the
// first sphere keeps 1. The indices checked sit on either side of the boundary between the
// spheres, such as triangles 79 and 80.
TEST_F(SurfaceCliquesTest, RegrowRenumbersTheCliqueAndSpreadsOverItsPart) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::two_spheres());
  ASSERT_EQ(vq_find_connected_surfaces(h), 2);
  EXPECT_EQ(vq_regrow_surface_clique(2, h), 3);
  const std::vector<int> vertices = vertex_cliques(h);
  const std::vector<int> triangles = triangle_cliques(h);
  EXPECT_EQ(vertices[0], 1);
  EXPECT_EQ(vertices[42], 3);
  EXPECT_EQ(triangles[79], 1);
  EXPECT_EQ(triangles[80], 3);
  EXPECT_EQ(triangles.back(), 3);
}

// The property clique labels vertex 0 alone and takes number 1, without a flood having run. The
// growth that follows therefore gets number 2, must supply the rings itself, and writes over the
// label that vertex 0 already had.
TEST_F(SurfaceCliquesTest, FloodAfterACliqueByPropertyMakesItsRings) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  const std::vector<int> colours{1, 0, 0, 0, 0, 0};
  vq_set_surface_color(colours.data(), h);
  ASSERT_EQ(vq_make_surface_clique_by_property("color", "equal", 1.0F, h), 1);
  EXPECT_EQ(vq_grow_surface_clique(0, h), 2);
  EXPECT_EQ(vertex_rings(h), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(vertex_cliques(h), std::vector<int>(6, 2));
}

// Lowering the vertex count leaves the eight triangles as they were, so some corners now lie
// outside the range 0 to 3. The flood is refused as a whole: it returns 0, warns, and adds no
// clique.
TEST_F(SurfaceCliquesTest, TrianglesThatNameMissingVerticesAreRefused) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  vq_set_surface_vertex_count(4, h);  // the triangles still name vertices 4 and 5
  EXPECT_EQ(vq_grow_surface_clique(0, h), 0);
  EXPECT_NE(last_warning().find("refused"), std::string::npos);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 0);
}

// The first argument is the highest ring to take. Ring 1 holds vertices 0, 2 and 4, and triangle 0
// is the only one with all its corners among them, so it alone joins clique 2. The rest keep
// clique 1 from the growth.
TEST_F(SurfaceCliquesTest, CliqueFromFloodTakesTheInnerRings) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  vq_grow_surface_clique(0, h);
  EXPECT_EQ(vq_make_clique_from_flood(1, h), 2);
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(triangle_cliques(h), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(vq_get_surface_triangle_clique_total(h), 2);
  // Rings 1 and 2 are every vertex, so every triangle joins clique 3.
  EXPECT_EQ(vq_make_clique_from_flood(2, h), 3);
  // Triangle 6 has ring 3 and still joins, so triangles are taken by their corners and not by
  // their own ring.
  EXPECT_EQ(triangle_cliques(h), std::vector<int>(8, 3));
}

// Each direction needs the other kind of label as its source. When that is absent, the call
// returns 0 and the warning names what is missing.
TEST_F(SurfaceCliquesTest, DerivingOneKindOfLabelFromTheOther) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  EXPECT_EQ(vertex_cliques_from_triangle_cliques(0, h), 0);
  EXPECT_EQ(last_warning(), "no triangle cliques\n");
  EXPECT_EQ(triangle_cliques_from_vertex_cliques(0, h), 0);
  EXPECT_EQ(last_warning(), "no vertex cliques\n");
  const std::vector<int> corners{2, 2, 2, 0};  // vertex 3 left out
  ASSERT_EQ(vq_set_surface_vertex_clique(corners.data(), h), 1);
  EXPECT_EQ(triangle_cliques_from_vertex_cliques(2, h), 1);
  // Only triangle 0 (0, 1, 2) has all three corners in clique 2.
  EXPECT_EQ(triangle_cliques(h), (std::vector<int>{2, 0, 0, 0}));
  EXPECT_EQ(triangle_cliques_from_vertex_cliques(0, h), 1);  // the largest corner number
  // Every face of a tetrahedron leaves out just one vertex, so each has at least one corner
  // labelled 2, and the largest corner number is 2 throughout.
  EXPECT_EQ(triangle_cliques(h), (std::vector<int>{2, 2, 2, 2}));
  // Zeroing the labels first makes the next result depend on the single labelled face alone;
  // vertex 0 had label 2 until here.
  vq_clear_surface_cliques(h);
  const std::vector<int> one_face{0, 0, 0, 5};
  vq_set_surface_triangle_clique(one_face.data(), h);
  EXPECT_EQ(vertex_cliques_from_triangle_cliques(5, h), 1);
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{0, 5, 5, 5}));  // triangle 3 is (1, 3, 2)
}

TEST_F(SurfaceCliquesTest, ClearKeepsTheArraysAndZeroesLabels) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  vq_grow_surface_clique(0, h);
  // The address is taken before the clear and compared afterwards, which shows that the storage is
  // kept and not replaced. Code holding this pointer then sees zeros.
  const int* kept = vq_get_surface_vertex_clique_pointer(h);
  EXPECT_EQ(vq_clear_surface_cliques(h), 1);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 0);
  EXPECT_EQ(vq_surface_vertex_flood_is_set(h), 0);
  const vlt::toolkit::surface_record* s = vlt::toolkit::surface_record_of(h);
  EXPECT_EQ(s->vertex_clique, kept);
  EXPECT_EQ(std::vector<int>(s->vertex_clique, s->vertex_clique + 6), std::vector<int>(6, 0));
  EXPECT_EQ(std::vector<int>(s->triangle_flood, s->triangle_flood + 8), std::vector<int>(8, 0));
}

// The triangle total is checked first, then the vertex total, and a new number above either one is
// refused. A tetrahedron has four vertices and four triangles, so one list of labels serves for
// both kinds.
TEST_F(SurfaceCliquesTest, RenumberChecksBothTotals) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  const std::vector<int> labels{1, 1, 2, 3};
  vq_set_surface_vertex_clique(labels.data(), h);
  vq_set_surface_triangle_clique(labels.data(), h);
  vlt::toolkit::surface_record* s = vlt::toolkit::surface_record_of(h);
  // The totals are written straight into the record so that the two limits can be made to differ.
  s->vertex_clique_total = 3;
  s->triangle_clique_total = 3;
  EXPECT_EQ(vq_renumber_surface_clique(1, 5, h), 0);
  EXPECT_EQ(last_warning(), "attempting to set a clique beyond triangle clique total!\n");
  EXPECT_EQ(triangle_cliques(h), labels);
  s->triangle_clique_total = 5;
  EXPECT_EQ(vq_renumber_surface_clique(1, 5, h), 0);
  EXPECT_EQ(last_warning(), "attempting to set a clique beyond vertex clique total!\n");
  // A return of 0 does not mean that nothing changed. With a triangle total of 5 and a vertex
  // total of 3, the triangles are renumbered before the vertex total stops the call.
  EXPECT_EQ(triangle_cliques(h), (std::vector<int>{5, 5, 2, 3}));
  EXPECT_EQ(vertex_cliques(h), labels);
  // Renumbering to a number already in use merges the two cliques: vertex 2 joins vertex 3 in
  // clique 3.
  EXPECT_EQ(vq_renumber_surface_clique(2, 3, h), 1);
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{1, 1, 3, 3}));
}

TEST_F(SurfaceCliquesTest, CliqueByPropertyNamesWhatItRefuses) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  std::string out = stdout_of([&] { EXPECT_EQ(vq_make_surface_clique_by_property("heat", "less", 1.0F, h), 0); });
  EXPECT_EQ(out, "no surface property named heat\n");
  EXPECT_EQ(last_warning(), out);
  out = stdout_of([&] { EXPECT_EQ(vq_make_surface_clique_by_property("color", "above", 1.0F, h), 0); });
  EXPECT_EQ(out, "no conditional named above\n");
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 0);
  EXPECT_EQ(vq_make_surface_clique_by_property("distance", "less", 1.0F, h), 0);
  EXPECT_EQ(last_warning(), "surface does not have a distance array in vq_make_surface_clique_by_property\n");
  // An unknown property or conditional leaves the total at 0, but here, with both names valid and
  // the array absent, it reads 1 although the call returned 0.
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 1);
}

TEST_F(SurfaceCliquesTest, CliqueByPropertyComparesEachVertex) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  const std::vector<int> colours{2, 3, 2, -2};
  const std::vector<float> potential{-1.0F, 0.5F, 2.0F, 0.5F};
  vq_set_surface_color(colours.data(), h);
  vq_set_surface_potential(potential.data(), h);
  // The threshold is truncated toward zero for colours: 2.9 takes colour 2.
  EXPECT_EQ(vq_make_surface_clique_by_property("color", "equal", 2.9F, h), 1);
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{1, 0, 1, 0}));
  // Vertex 3 has colour -2, which is less than -1. Rounding the threshold down to -2 would select
  // nothing, so this case tells truncation from flooring.
  EXPECT_EQ(vq_make_surface_clique_by_property("color", "less", -1.5F, h), 2);  // -1.5 becomes -1
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{1, 0, 1, 2}));
  // The comparison is strict: vertices 1 and 3 hold exactly 0.5 and stay out. Vertex 2 moves from
  // clique 1 to 3, as a later clique takes over the vertices it selects.
  EXPECT_EQ(vq_make_surface_clique_by_property("potential", "greater", 0.5F, h), 3);
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{1, 0, 3, 2}));
  // An empty selection still uses up a clique number, so the call returns 4 while the labels stay
  // as they were.
  EXPECT_EQ(vq_make_surface_clique_by_property("color", "greater", 3.0e9F, h), 4);  // beyond any int: none
  EXPECT_EQ(vertex_cliques(h), (std::vector<int>{1, 0, 3, 2}));
}

// A triangle's corners are three consecutive entries starting at 3 * t; adding a third of each
// corner gives their mean.
std::array<float, 3> centroid(const surfaces_testing::Mesh& mesh, int t) {
  std::array<float, 3> c{};
  for (int k = 0; k < 3; ++k) {
    const surfaces_testing::Point p =
        surfaces_testing::vertex_of(mesh, mesh.triangles[static_cast<std::size_t>(3 * t + k)]);
    for (std::size_t a = 0; a < 3; ++a) c[a] += p[a] / 3.0F;
  }
  return c;
}

// The seed of a patch is its ring 1 triangle. The result is -1 when there is none, and the highest
// index if several had ring 1.
int seed_triangle(int h) {
  const std::vector<int> rings = triangle_rings(h);
  int seed = -1;
  for (std::size_t t = 0; t < rings.size(); ++t)
    if (rings[t] == 1) seed = static_cast<int>(t);
  return seed;
}

TEST_F(SurfaceCliquesTest, PatchMovesTowardTheDirectionAndSettles) {
  const surfaces_testing::Mesh mesh = surfaces_testing::icosphere(1.0F, 2);
  const int h = surfaces_testing::make_surface_from_mesh(mesh);
  vq_grow_surface_clique(0, h);
  // Aim at one ring-2 neighbour of the seed: it must become the new seed.
  const std::vector<int> before = triangle_rings(h);
  int target = -1;
  // The search starts at 1 because triangle 0 is the seed, and it stops at the first match. The
  // assertion after it keeps -1 from being used as an index.
  for (std::size_t t = 1; t < before.size() && target < 0; ++t)
    if (before[t] == 2) target = static_cast<int>(t);
  ASSERT_GT(target, 0);
  const std::array<float, 3> from = centroid(mesh, 0);
  const std::array<float, 3> to = centroid(mesh, target);
  const std::array<float, 3> direction{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const int radius = 2;
  // A patch that has not been freed must not move; the warning names the call that is needed
  // first.
  EXPECT_EQ(vq_migrate_clique_patch(direction.data(), 1, &radius, h), 0);
  EXPECT_EQ(last_warning(), "clique 1 of " + std::to_string(h) +
                                " is not currently mobile, call vq_free_clique_patch_to_migrate first.\n");
  ASSERT_EQ(vq_free_clique_patch_to_migrate(0, h), 1);
  EXPECT_EQ(vq_migrate_clique_patch(direction.data(), 1, &radius, h), 1);
  EXPECT_EQ(seed_triangle(h), target);
  const std::vector<int> rings = triangle_rings(h);
  EXPECT_EQ(rings[static_cast<std::size_t>(target)], 1);
  EXPECT_EQ(rings[0], 2);  // the old seed touches the new one
  // Settling ends the mobile state and brings the patch back as clique 1, covering the whole
  // sphere. A second settle therefore finds nothing mobile and is refused.
  EXPECT_EQ(vq_settle_clique_patch(1, h), 1);
  EXPECT_EQ(vq_get_surface_triangle_clique_total(h), 1);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(h), 1);
  EXPECT_EQ(triangle_cliques(h), std::vector<int>(rings.size(), 1));
  EXPECT_EQ(vq_settle_clique_patch(1, h), 0);
  EXPECT_EQ(last_warning(), "clique 1 of " + std::to_string(h) + " is not currently mobile\n");
}

TEST_F(SurfaceCliquesTest, PatchWithNowhereToGoStaysReleased) {
  const int h = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  vq_grow_surface_clique(0, h);
  vq_free_clique_patch_to_migrate(0, h);
  const int radius = 1;
  // Triangle 0 is (+x, +y, +z): every ring-2 triangle lies away from +(1, 1, 1).
  const std::array<float, 3> outward{1.0F, 1.0F, 1.0F};
  EXPECT_EQ(vq_migrate_clique_patch(outward.data(), 1, &radius, h), 0);
  EXPECT_EQ(last_warning(), "could not find new seed in migrate clique\n");
  // Released: the old seed and every ring-2 candidate now have ring R + 1.
  const std::vector<int> rings = triangle_rings(h);
  EXPECT_EQ(rings[0], 2);
  EXPECT_EQ(rings[6], 3);
  // The failed move is not undone. No triangle has ring 1 any longer, so this call stops earlier
  // than the first, at the search for the old seed, and gives a different warning.
  EXPECT_EQ(vq_migrate_clique_patch(outward.data(), 1, &radius, h), 0);
  EXPECT_EQ(last_warning(), "could not find a seed triangle on clique 1\n");
}

}  // namespace
