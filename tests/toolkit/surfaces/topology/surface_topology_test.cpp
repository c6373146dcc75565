/*
 * Checks the connectivity tables derived from a surface's triangles: triangles and neighbours per
 * vertex, the edge list, and edges and neighbours per triangle. Small closed meshes have their
 * tables written out by hand, larger ones are held to Euler's formula, and open, stale or invalid
 * input covers the limits. The edge list rests on winding: an edge is taken from the triangle that
 * runs it from the higher to the lower vertex, and the triangle running it upward becomes its
 * second. The triangle tables are built on that list and reuse one that already exists.
 */
#include "toolkit/surfaces/topology/surface_topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::make_surface_from_mesh;
using surfaces_testing::Mesh;
using Edge = std::tuple<int, int, int, int>;

class SurfaceTopologyTest : public surfaces_testing::SurfacesTest {};

// Copies the list into tuples of high vertex, low vertex, first triangle and second triangle, with
// -1 where there is no second. A failed count gives an empty vector.
std::vector<Edge> edges_of(int handle) {
  int count = 0;
  if (vq_get_surface_edge_count(&count, handle) != 1) return {};
  const vlt::toolkit::surface_edge* list = vq_get_surface_edge_list_pointer(handle);
  std::vector<Edge> edges;
  for (int i = 0; i < count; ++i)
    edges.emplace_back(list[i].first_vertex, list[i].second_vertex, list[i].first_triangle, list[i].second_triangle);
  return edges;
}

// The table must hold at least count values, since the pointer carries no length.
std::vector<int> ints(const int* data, int count) { return {data, data + count}; }

// Refers to the record itself, not a copy, so fields set by later builder calls are visible
// through it. The handle must name an existing surface, as the pointer is dereferenced directly.
const vlt::toolkit::surface_record& record(int handle) { return *vlt::toolkit::surface_record_of(handle); }

// The vertex's group of a grouped table, as the table holds it.
std::vector<int> group(const int* values, const int* index, int v) {
  // The group ends where the next one starts, so the index needs one entry more than there are
  // vertices.
  return {values + index[v], values + index[v + 1]};
}

// A 3 x 3 torus: closed, consistently wound, one handle, so V - E + F = 0.
Mesh torus() {
  Mesh mesh;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) mesh.vertices.insert(mesh.vertices.end(), {float(i), float(j), 0.0F});
  // Wraps both directions, so the last column and row join the first: at(3, 1) is 3, the same
  // vertex as at(0, 1). Only this connectivity matters; the coordinates merely lie flat in a
  // plane.
  const auto at = [](int i, int j) { return i % 3 + 3 * (j % 3); };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      mesh.triangles.insert(mesh.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                                   at(i, j + 1)});
  return mesh;
}

TEST_F(SurfaceTopologyTest, TetrahedronTablesByHand) {
  const int h = make_surface_from_mesh(surfaces_testing::tetrahedron());
  ASSERT_EQ(make_vertex_triangles(h), 1);
  const vlt::toolkit::surface_record& s = record(h);
  EXPECT_EQ(s.vertex_triangles_set, 1);
  EXPECT_EQ(s.vertex_triangles_index_set, 1);
  // Triangles 0, 1 and 2 use vertex 0, so its group spans slots 0 to 2 and reads 2, 1, 0.
  EXPECT_EQ(ints(s.vertex_triangles_index, 5), (std::vector<int>{0, 3, 6, 9, 12}));
  // Each group in descending triangle number.
  EXPECT_EQ(ints(s.vertex_triangles, 12), (std::vector<int>{2, 1, 0, 3, 1, 0, 3, 2, 0, 3, 2, 1}));

  ASSERT_EQ(make_vertex_vertices(h), 1);
  EXPECT_EQ(vq_surface_vertex_vertices_is_set(0, 0, h), 1);
  EXPECT_EQ(ints(vq_get_surface_vertex_vertices_index_pointer(h), 5), (std::vector<int>{0, 3, 6, 9, 12}));
  // Neighbours come in the reverse order of the edge list. Vertex 1 is on edges 3-1, 1-0 and 2-1,
  // in that order, which gives 2, 0, 3.
  EXPECT_EQ(ints(vq_get_surface_vertex_vertices_pointer(h), 12),
            (std::vector<int>{3, 1, 2, 2, 0, 3, 1, 3, 0, 2, 0, 1}));
  // Both counts are the number of neighbour entries, 4 vertices times 3, although the index read
  // above has 5 values.
  EXPECT_EQ(s.vertex_vertices_count, 12);
  EXPECT_EQ(s.vertex_vertices_index_count, 12);

  // Building the vertex neighbours does not leave an edge list behind.
  EXPECT_EQ(vq_surface_edge_list_is_set(0, h), 0);
  ASSERT_EQ(make_edge_list(h), 1);
  EXPECT_EQ(vq_surface_edge_list_is_set(0, h), 1);
  // Triangle 0 is (0, 1, 2) and only 2 to 0 runs downward, giving the first edge; triangle 2 runs
  // 0 to 2 and is its second. Consistent winding makes each edge of a closed mesh run downward
  // exactly once, so none is listed twice.
  EXPECT_EQ(edges_of(h), (std::vector<Edge>{{2, 0, 0, 2}, {3, 1, 1, 3}, {1, 0, 1, 0}, {3, 0, 2, 1}, {3, 2, 3, 2},
                                             {2, 1, 3, 0}}));

  EXPECT_EQ(vq_surface_triangle_edges_is_set(0, h), 0);
  EXPECT_EQ(vq_get_surface_triangle_edges_pointer(h), nullptr);
  ASSERT_EQ(make_triangle_edges(h), 1);
  EXPECT_EQ(vq_surface_triangle_edges_is_set(0, h), 1);
  // Slots hold edge numbers in ascending order: triangle 0 has edges 0 (2-0), 2 (1-0) and 5 (2-1).
  EXPECT_EQ(ints(vq_get_surface_triangle_edges_pointer(h), 12),
            (std::vector<int>{0, 2, 5, 1, 2, 3, 0, 3, 4, 1, 4, 5}));
  ASSERT_EQ(make_triangle_triangles(h), 1);
  // Each slot names the triangle across the edge in the same slot of the edge table. Triangle 0
  // meets triangle 2 over edge 0, triangle 1 over edge 2 and triangle 3 over edge 5.
  EXPECT_EQ(ints(vq_get_surface_triangle_triangles_pointer(h), 12),
            (std::vector<int>{2, 1, 3, 3, 0, 2, 0, 1, 3, 1, 2, 0}));
}

TEST_F(SurfaceTopologyTest, OctahedronTablesByHand) {
  const int h = make_surface_from_mesh(surfaces_testing::octahedron());
  ASSERT_EQ(make_triangle_triangles(h), 1);  // builds the edge list and the vertex groups on the way
  const vlt::toolkit::surface_record& s = record(h);
  const std::vector<std::vector<int>> triangles_of{{7, 4, 3, 0}, {6, 5, 2, 1}, {5, 4, 1, 0},
                                                   {7, 6, 3, 2}, {3, 2, 1, 0}, {7, 6, 5, 4}};
  for (int v = 0; v < 6; ++v)
    EXPECT_EQ(group(s.vertex_triangles, s.vertex_triangles_index, v), triangles_of[static_cast<std::size_t>(v)]);
  EXPECT_EQ(edges_of(h), (std::vector<Edge>{{4, 0, 0, 3},
                                             {2, 1, 1, 5},
                                             {4, 2, 1, 0},
                                             {4, 1, 2, 1},
                                             {3, 0, 3, 7},
                                             {4, 3, 3, 2},
                                             {2, 0, 4, 0},
                                             {5, 2, 4, 5},
                                             {5, 1, 5, 6},
                                             {3, 1, 6, 2},
                                             {5, 3, 6, 7},
                                             {5, 0, 7, 4}}));
  // Compared as sets, so the slot order is left open here.
  const std::vector<std::set<int>> neighbours{{1, 3, 4}, {0, 2, 5}, {1, 3, 6}, {0, 2, 7},
                                              {0, 5, 7}, {1, 4, 6}, {2, 5, 7}, {3, 4, 6}};
  const int* across = vq_get_surface_triangle_triangles_pointer(h);
  for (int t = 0; t < 8; ++t)
    EXPECT_EQ(std::set<int>(across + 3 * t, across + 3 * t + 3), neighbours[static_cast<std::size_t>(t)]) << t;
  // Every vertex meets the four vertices other than its opposite one.
  ASSERT_EQ(make_vertex_vertices(h), 1);
  for (int v = 0; v < 6; ++v) {
    std::set<int> expected{0, 1, 2, 3, 4, 5};
    expected.erase(v);
    // Opposite corners are numbered in pairs 0-1, 2-3 and 4-5, so flipping the lowest bit gives
    // the opposite: 2 becomes 3, 5 becomes 4.
    expected.erase(v ^ 1);
    const std::vector<int> found = group(s.vertex_vertices, s.vertex_vertices_index, v);
    // The size is checked separately because a set would hide a neighbour listed twice.
    EXPECT_EQ(found.size(), 4U);
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), expected) << v;
  }
}

TEST_F(SurfaceTopologyTest, ClosedMeshesHaveEulerCharacteristicTwo) {
  const std::vector<std::pair<const char*, Mesh>> meshes{{"tetrahedron", surfaces_testing::tetrahedron()},
                                                         {"octahedron", surfaces_testing::octahedron()},
                                                         {"cube", surfaces_testing::unit_cube()},
                                                         {"icosphere 0", surfaces_testing::icosphere(1.0F, 0)},
                                                         {"icosphere 2", surfaces_testing::icosphere(2.0F, 2)}};
  for (const auto& [name, mesh] : meshes) {
    const int h = make_surface_from_mesh(mesh);
    ASSERT_EQ(make_triangle_edges(h), 1) << name;
    const std::vector<Edge> edges = edges_of(h);
    const int e = static_cast<int>(edges.size());
    // For the cube this is 8 - 18 + 12; for the icosphere of level 2 it is 162 - 480 + 320.
    EXPECT_EQ(mesh.vertex_count() - e + mesh.triangle_count(), 2) << name;
    // Closed: every edge is used by two triangles, and every triangle has three edges.
    EXPECT_TRUE(std::ranges::none_of(edges, [](const Edge& edge) { return std::get<3>(edge) == -1; })) << name;
    const int* slots = vq_get_surface_triangle_edges_pointer(h);
    EXPECT_TRUE(std::none_of(slots, slots + 3 * mesh.triangle_count(), [](int slot) { return slot == -1; })) << name;
  }
}

TEST_F(SurfaceTopologyTest, OpenMeshKeepsOnlyDownwardBoundaryEdges) {
  // One triangle: only 2 -> 0 runs downward.
  const int one = make_surface_from_mesh(Mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}});
  ASSERT_EQ(make_triangle_edges(one), 1);
  EXPECT_EQ(edges_of(one), (std::vector<Edge>{{2, 0, 0, -1}}));
  // Edges found fill the slots from the front and -1 fills the rest, so a slot does not tell which
  // side of the triangle it belongs to.
  EXPECT_EQ(ints(vq_get_surface_triangle_edges_pointer(one), 3), (std::vector<int>{0, -1, -1}));
  ASSERT_EQ(make_vertex_vertices(one), 1);
  // Vertex 1 touches only the two sides that were not taken, so its group is empty: its start and
  // end are both 1.
  EXPECT_EQ(ints(vq_get_surface_vertex_vertices_index_pointer(one), 4), (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(ints(vq_get_surface_vertex_vertices_pointer(one), 2), (std::vector<int>{2, 0}));

  // The cube's open top is bounded by 4-5, 5-7, 7-6 and 6-4; the last two run
  // upward in their only triangles and are not taken.
  const int h = make_surface_from_mesh(surfaces_testing::cube_with_hole());
  ASSERT_EQ(make_edge_list(h), 1);
  std::set<std::pair<int, int>> boundary;
  int interior = 0;
  for (const auto& [high, low, first, second] : edges_of(h)) {
    if (second == -1)
      boundary.emplace(high, low);
    else
      ++interior;
  }
  EXPECT_EQ(boundary, (std::set<std::pair<int, int>>{{5, 4}, {7, 5}}));
  // The full cube has 18 edges. Removing the top takes its diagonal 4-7 and leaves 17, of which 4
  // border the hole.
  EXPECT_EQ(interior, 13);
  ASSERT_EQ(make_vertex_vertices(h), 1);
  const vlt::toolkit::surface_record& s = record(h);
  const std::vector<int> of_four = group(s.vertex_vertices, s.vertex_vertices_index, 4);
  // Vertex 6 is missing although side 6-4 exists, because that side runs upward in its only
  // triangle.
  EXPECT_EQ(std::set<int>(of_four.begin(), of_four.end()), (std::set<int>{0, 5}));
}

TEST_F(SurfaceTopologyTest, EdgeListRoomAndRebuilds) {
  // Two closed parts have fewer edges than the room of V + T - 2.
  const int two = make_surface_from_mesh(surfaces_testing::joined(surfaces_testing::tetrahedron(),
                                                                  surfaces_testing::tetrahedron()));
  ASSERT_EQ(make_edge_list(two), 1);
  // The room here is 8 + 8 - 2 = 14 for 12 edges, so the count has to come from the edges found,
  // not from the room.
  EXPECT_EQ(edges_of(two).size(), 12U);

  // A torus yields V + T edges, two more than that room: the list grows.
  const int ring = make_surface_from_mesh(torus());
  ASSERT_EQ(make_triangle_triangles(ring), 1);
  const std::vector<Edge> edges = edges_of(ring);
  // With V = 9 and T = 18 the room is 25, two short of the 27 edges.
  EXPECT_EQ(edges.size(), 27U);
  EXPECT_TRUE(std::ranges::none_of(edges, [](const Edge& edge) { return std::get<3>(edge) == -1; }));

  // The triangle tables reuse a built list; only make_edge_list refreshes it.
  const int h = make_surface_from_mesh(surfaces_testing::tetrahedron());
  ASSERT_EQ(make_edge_list(h), 1);
  // Reverses the winding of every triangle, so each edge runs downward in the other of its two
  // triangles and the list must change.
  const std::vector<int> flipped{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  ASSERT_EQ(vq_set_surface_triangles(flipped.data(), h), 1);
  ASSERT_EQ(make_triangle_edges(h), 1);
  // Setting new triangles does not discard the old list, so this is still the edge from before the
  // flip. After changing triangles, call make_edge_list before building the triangle tables.
  EXPECT_EQ(edges_of(h).front(), (Edge{2, 0, 0, 2}));
  ASSERT_EQ(make_edge_list(h), 1);
  // Triangle 0 is now (0, 2, 1), whose first downward side is 2 to 1; triangle 3, now (1, 2, 3),
  // runs it upward.
  EXPECT_EQ(edges_of(h).front(), (Edge{2, 1, 0, 3}));
}

TEST_F(SurfaceTopologyTest, TrianglesNamingMissingVerticesAreRefused) {
  const int h = make_surface_from_mesh(surfaces_testing::tetrahedron());
  ASSERT_EQ(vq_set_surface_vertex_count(3, h), 1);  // vertex 3 no longer exists
  const int warnings = warning_count();
  EXPECT_EQ(make_vertex_triangles(h), 0);
  EXPECT_EQ(make_vertex_vertices(h), 0);
  EXPECT_EQ(make_edge_list(h), 0);
  EXPECT_EQ(make_triangle_edges(h), 0);
  EXPECT_EQ(make_triangle_triangles(h), 0);
  // One warning per refused call, even for the triangle tables, which need other tables first.
  EXPECT_EQ(warning_count(), warnings + 5);
  EXPECT_EQ(vq_surface_edge_list_is_set(0, h), 0);
  EXPECT_EQ(vq_surface_vertex_vertices_is_set(0, 0, h), 0);
  EXPECT_EQ(vq_get_surface_triangle_edges_pointer(h), nullptr);
  EXPECT_EQ(vq_get_surface_triangle_triangles_pointer(h), nullptr);
  EXPECT_EQ(record(h).vertex_triangles_set, 0);

  // A count whose tables could not be sized is refused, not allocated.
  const int huge = vq_make_surface();
  // An index of 2^29 + 1 four-byte ints is already larger than 2^31 bytes, beyond a signed 32-bit
  // size.
  ASSERT_EQ(vq_set_surface_vertex_count(1 << 29, huge), 1);
  EXPECT_EQ(make_vertex_triangles(huge), 0);
  EXPECT_EQ(make_vertex_vertices(huge), 0);

  const int gone = vq_make_surface();
  ASSERT_EQ(vq_delete_surface(gone), 1);
  // A deleted surface gives -1, distinct from the 0 for a surface whose data is refused. The count
  // call below reports it even with a null output pointer.
  EXPECT_EQ(make_edge_list(gone), -1);
  EXPECT_EQ(vq_get_surface_edge_count(nullptr, gone), -1);
  EXPECT_EQ(vq_get_surface_edge_list_pointer(gone), nullptr);
}

}  // namespace
