/*
 * Checks how cutting a part out of a surface, or merging two surfaces, carries over vertices,
 * triangles and the values attached to them. The tests build small meshes, mark parts of them as
 * cliques or flood rings, and read the resulting surface back through the accessors. Where
 * vertices are labelled, the label is derived from the source vertex number, so a wrong
 * renumbering shows up as a wrong potential or atom. The marking has to come before the cut that
 * selects by it.
 */
#include "toolkit/surfaces/subsets/surface_subsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface_clique_testing.h"
#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::last_warning;
using surfaces_testing::Mesh;
using surfaces_testing::stdout_of;
using surfaces_testing::triangle_cliques;
using surfaces_testing::vertex_cliques;

// The getter receives no length, so n has to cover everything it writes, for example 3 * 42 floats
// for the coordinates of 42 vertices. Slots it leaves alone stay at -99 and fail the caller's
// comparison.
std::vector<float> floats_of(int (*get)(float*, int), int h, std::size_t n) {
  std::vector<float> out(n, -99.0F);
  EXPECT_EQ(get(out.data(), h), 1);
  return out;
}
std::vector<int> ints_of(int (*get)(int*, int), int h, std::size_t n) {
  std::vector<int> out(n, -99);
  EXPECT_EQ(get(out.data(), h), 1);
  return out;
}

// Every per-vertex property tells its vertex: the value names the source vertex.
void label_vertices(int h, int vertex_count) {
  std::vector<float> potential, distance, curvature;
  std::vector<int> colour, atoms;
  // Vertex 44 gets potential 44, distance 144, curvature -44, colour 2 and atom 1044, so arrays
  // swapped with one another are noticed too.
  for (int v = 0; v < vertex_count; ++v) {
    potential.push_back(static_cast<float>(v));
    distance.push_back(100.0F + static_cast<float>(v));
    curvature.push_back(-static_cast<float>(v));
    colour.push_back(v % 7);
    atoms.push_back(1000 + v);
  }
  vq_set_surface_potential(potential.data(), h);
  vq_set_surface_distance(distance.data(), h);
  vq_set_surface_curvature(curvature.data(), h);
  vq_set_surface_color(colour.data(), h);
  vq_set_surface_atoms(atoms.data(), h);
}

class SurfaceSubsetsTest : public surfaces_testing::SurfacesTest {};

TEST_F(SurfaceSubsetsTest, SecondSphereKeepsEveryPropertyOnItsVertices) {
  const Mesh mesh = surfaces_testing::two_spheres();
  const int source = surfaces_testing::make_surface_from_mesh(mesh);
  vq_set_surface_name("molecular", source);
  label_vertices(source, mesh.vertex_count());
  // Labelling has to happen first: it makes the second sphere clique 2, the number the cut selects
  // by.
  ASSERT_EQ(vq_find_connected_surfaces(source), 2);
  int cut = 0;
  // The cut reports on standard output, so it runs inside the capture and passes its handle out
  // through a captured variable.
  EXPECT_EQ(stdout_of([&] { cut = vq_make_surface_from_clique(2, source); }), "done!\n");
  ASSERT_GT(cut, 0);
  int v = 0;
  int t = 0;
  ASSERT_EQ(vq_get_surface_vertex_count(&v, cut), 1);
  ASSERT_EQ(vq_get_surface_triangle_count(&t, cut), 1);
  ASSERT_EQ(v, 42);
  ASSERT_EQ(t, 80);
  const std::vector<float> vertices = floats_of(vq_get_surface_vertices, cut, 3 * 42);
  // The second sphere starts at vertex 42 and triangle 80, hence at float 126 and corner 240. Its
  // corners lose 42 because the cut counts its own vertices from 0: source vertex 42 becomes 0 and
  // 83 becomes 41.
  EXPECT_EQ(vertices, std::vector<float>(mesh.vertices.begin() + 3 * 42, mesh.vertices.end()));
  const std::vector<int> triangles = ints_of(vq_get_surface_triangles, cut, 3 * 80);
  for (std::size_t i = 0; i < triangles.size(); ++i) EXPECT_EQ(triangles[i], mesh.triangles[3 * 80 + i] - 42);
  const std::vector<float> potential = floats_of(vq_get_surface_potential, cut, 42);
  const std::vector<float> distance = floats_of(vq_get_surface_distance, cut, 42);
  const std::vector<float> curvature = floats_of(vq_get_surface_curvature, cut, 42);
  const std::vector<int> colour = ints_of(vq_get_surface_color, cut, 42);
  const std::vector<int> atoms = ints_of(vq_get_surface_atoms, cut, 42);
  for (int i = 0; i < 42; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(potential[k], static_cast<float>(42 + i));
    EXPECT_EQ(distance[k], 142.0F + static_cast<float>(i));
    EXPECT_EQ(curvature[k], -static_cast<float>(42 + i));
    EXPECT_EQ(colour[k], (42 + i) % 7);
    EXPECT_EQ(atoms[k], 1042 + i);
  }
  // Labels are copied, not renumbered: the one clique in the cut is still called 2, while the
  // total counts it as 1.
  EXPECT_EQ(vertex_cliques(cut), std::vector<int>(42, 2));
  EXPECT_EQ(triangle_cliques(cut), std::vector<int>(80, 2));
  EXPECT_EQ(vq_get_surface_vertex_clique_total(cut), 1);
  EXPECT_EQ(vq_surface_normals_is_set(cut), 1);
  EXPECT_EQ(vq_surface_vertex_flood_is_set(cut), 0);
  std::string name(16, '\0');
  ASSERT_EQ(vq_get_surface_name(name.data(), cut), 1);
  EXPECT_STREQ(name.c_str(), "molecular");
  // Unset on the source, yet set on the cut.
  EXPECT_EQ(vq_surface_resolution_is_set(cut), 1);
  EXPECT_EQ(vq_surface_molecule_is_set(cut), 1);
}

// Clique 0 selects all labels together. With both spheres labelled nothing is dropped, so no index
// shifts and the arrays equal the source's.
TEST_F(SurfaceSubsetsTest, CliqueZeroKeepsEveryLabelledVertexAndTriangle) {
  const Mesh mesh = surfaces_testing::two_spheres();
  const int source = surfaces_testing::make_surface_from_mesh(mesh);
  vq_find_connected_surfaces(source);
  const int all = vq_make_surface_from_clique(0, source);
  EXPECT_EQ(ints_of(vq_get_surface_triangles, all, mesh.triangles.size()), mesh.triangles);
  EXPECT_EQ(floats_of(vq_get_surface_vertices, all, mesh.vertices.size()), mesh.vertices);
}

TEST_F(SurfaceSubsetsTest, FloodRingsCutOutTheSeed) {
  const int source = surfaces_testing::make_surface_from_mesh(surfaces_testing::octahedron());
  label_vertices(source, 6);
  // Growing from triangle 0 puts that triangle alone in ring 1, which the cut then selects.
  vq_grow_surface_clique(0, source);
  const int seed = vq_make_surface_from_flood(1, source);
  ASSERT_GT(seed, 0);
  // Triangle 0 is (0, 2, 4): its corners become 0, 1, 2 in ascending order.
  EXPECT_EQ(ints_of(vq_get_surface_triangles, seed, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(floats_of(vq_get_surface_potential, seed, 3), (std::vector<float>{0.0F, 2.0F, 4.0F}));
}

TEST_F(SurfaceSubsetsTest, NothingToCutIsRefused) {
  const int bare = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  EXPECT_EQ(vq_make_surface_from_clique(1, bare), 0);
  EXPECT_EQ(last_warning(), "no clique to subset on\n");
  vq_grow_surface_clique(0, bare);
  // Starts at a value the call does not return here, so the 0 checked below must come from the
  // call.
  int result = -9;
  EXPECT_EQ(stdout_of([&] { result = vq_make_surface_from_flood(0, bare); }),
            "no vertices to make new surface from!\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(vq_make_surface_from_clique(7, bare), 0);
  // An unknown property word and a negative clique number give 0, like an empty selection; -1 is
  // kept for a handle that names no surface.
  EXPECT_EQ(subset_surface(1, bare, "cliques"), 0);
  EXPECT_EQ(subset_surface(-1, bare, "clique"), 0);
  EXPECT_EQ(subset_surface(1, 987654, "clique"), -1);
}

TEST_F(SurfaceSubsetsTest, ATriangleBringsACornerOutsideTheClique) {
  const int source = surfaces_testing::make_surface_from_mesh(surfaces_testing::tetrahedron());
  label_vertices(source, 4);
  // Vertex 3 lies outside clique 1, but triangle 3 is inside and uses it. Triangles 0 and 3
  // together need all four vertices, so the numbering stays as it was and the corners read 0, 1,
  // 2, 1, 3, 2.
  const std::vector<int> corners{1, 1, 1, 0};
  const std::vector<int> faces{1, 0, 0, 1};  // triangle 3 is (1, 3, 2)
  vq_set_surface_vertex_clique(corners.data(), source);
  vq_set_surface_triangle_clique(faces.data(), source);
  const int cut = vq_make_surface_from_clique(1, source);
  ASSERT_GT(cut, 0);
  EXPECT_EQ(ints_of(vq_get_surface_triangles, cut, 6), (std::vector<int>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(floats_of(vq_get_surface_potential, cut, 4), (std::vector<float>{0.0F, 1.0F, 2.0F, 3.0F}));
  // The corner that was brought along keeps its own label 0 instead of taking the clique's.
  EXPECT_EQ(vertex_cliques(cut), corners);
}

TEST_F(SurfaceSubsetsTest, MergedTetrahedraNumberTheSecondsVerticesAfterTheFirst) {
  const Mesh tetra = surfaces_testing::tetrahedron();
  const int first = surfaces_testing::make_surface_from_mesh(tetra);
  const int second = surfaces_testing::make_surface_from_mesh(tetra);
  label_vertices(first, 4);
  int merged = 0;
  ASSERT_EQ(vq_merge_surfaces(first, second, &merged), 1);
  // Joining adds 4 to the second mesh's corners, so its triangle (0, 1, 2) becomes (4, 5, 6).
  const Mesh both = surfaces_testing::joined(tetra, tetra);
  EXPECT_EQ(ints_of(vq_get_surface_triangles, merged, 24), both.triangles);
  EXPECT_EQ(floats_of(vq_get_surface_vertices, merged, 24), both.vertices);
  const std::vector<float> normals = floats_of(vq_get_surface_normals, merged, 24);
  const std::vector<float> one = surfaces_testing::vertex_normals(tetra);
  // Eight vertices have 24 normal components; the second surface's begin at 4 * 3 = 12.
  EXPECT_EQ(std::vector<float>(normals.begin() + 12, normals.end()), one);
  // Only the first had potentials, so the merge has none.
  EXPECT_EQ(vq_surface_potential_is_set(merged), 0);
  label_vertices(second, 4);
  ASSERT_EQ(vq_merge_surfaces(first, second, &merged), 1);
  // Atom values are appended unchanged, without the shift that the corners get.
  EXPECT_EQ(ints_of(vq_get_surface_atoms, merged, 8),
            (std::vector<int>{1000, 1001, 1002, 1003, 1000, 1001, 1002, 1003}));
  // Both sources have distances by now, yet the merge is expected to carry none.
  EXPECT_EQ(vq_surface_distance_is_set(merged), 0);
}

TEST_F(SurfaceSubsetsTest, MergeWithAMissingSurfaceCopiesTheOther) {
  const Mesh octa = surfaces_testing::octahedron();
  const int first = surfaces_testing::make_surface_from_mesh(octa);
  int merged = 0;
  ASSERT_EQ(vq_merge_surfaces(424242, first, &merged), 1);
  EXPECT_EQ(ints_of(vq_get_surface_triangles, merged, octa.triangles.size()), octa.triangles);
  EXPECT_EQ(vq_merge_surfaces(first, first, nullptr), 0);
  vq_set_surface_vertex_count(5, first);  // its triangles now name a vertex that does not exist
  merged = 0;
  // A count of 5 allows vertices 0 to 4, while the octahedron's triangles also use 5. The merge
  // fails and leaves the output handle as it was.
  EXPECT_EQ(vq_merge_surfaces(first, first, &merged), 0);
  EXPECT_EQ(merged, 0);
}

}  // namespace
