/*
 * Checks two builders that turn a triangle list into one list per vertex, packed as a flat entries
 * array plus a starts array with one more element than there are vertices. Triangle records go to
 * a builder through one template helper, which unpacks the result into plain vectors. The tests
 * compare those with lists written out by hand or worked out from the same triangles. Both arrays
 * come from the builder and are released with vq_memory_free.
 */
#include "toolkit/surfaces/mesher/mesh_adjacency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using surfaces_testing::Mesh;

std::vector<mesh_triangle> records_of(const Mesh& mesh) {
  std::vector<mesh_triangle> records(static_cast<std::size_t>(mesh.triangle_count()));
  for (std::size_t t = 0; t < records.size(); ++t)
    for (std::size_t k = 0; k < 3; ++k) records[t].vertex[k] = mesh.triangles[3 * t + k];
  return records;
}

// Every vertex's list, as the caller reads it through the starts.
using Lists = std::vector<std::vector<std::int32_t>>;

template <class Build>
Lists build_lists(Build build, int vertex_count, const std::vector<mesh_triangle>& triangles) {
  std::int32_t* entries = nullptr;
  std::int32_t* starts = nullptr;
  EXPECT_EQ(build(0, vertex_count, triangles.data(), static_cast<int>(triangles.size()), &entries, &starts), 1);
  Lists lists(static_cast<std::size_t>(vertex_count));
  // The list of v is the half-open range from starts[v] to starts[v + 1], so an empty list has two
  // equal starts. With starts 0, 1, 1, 2 and entries 2, 0, the lists are {2}, {} and {0}.
  for (int v = 0; v < vertex_count; ++v)
    lists[static_cast<std::size_t>(v)].assign(entries + starts[v], entries + starts[v + 1]);
  EXPECT_EQ(starts[0], 0);
  vq_memory_free(entries);
  vq_memory_free(starts);
  return lists;
}

class MeshAdjacencyTest : public surfaces_testing::SurfacesTest {};

// Of the directed edges 0-1, 1-2 and 2-0 only the last runs from a higher to a lower number, and
// it alone is linked, in both directions. Vertex 1 therefore has no neighbours on this open mesh.
// When each edge of a closed mesh is walked once each way, it descends exactly once and is linked
// once.
TEST_F(MeshAdjacencyTest, SingleTriangleLinksOnlyItsDescendingEdge) {
  const std::vector<mesh_triangle> triangle(1, mesh_triangle{{0, 1, 2}, 1});
  const Lists lists = build_lists(mesh_vertex_neighbours, 3, triangle);
  EXPECT_EQ(lists[0], (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(lists[1].empty());
  EXPECT_EQ(lists[2], (std::vector<std::int32_t>{0}));
}

TEST_F(MeshAdjacencyTest, ClosedMeshListsEveryNeighbourOnce) {
  for (const Mesh& mesh : {surfaces_testing::tetrahedron(), surfaces_testing::octahedron(),
                           surfaces_testing::icosphere(1.0F, 1)}) {
    // Both triangles at an edge insert the same pair here, and the set folds the repeats. The
    // built lists are sorted but not made unique, so a neighbour listed twice would fail the
    // comparison.
    std::vector<std::set<std::int32_t>> expected(static_cast<std::size_t>(mesh.vertex_count()));
    for (int t = 0; t < mesh.triangle_count(); ++t)
      for (int k = 0; k < 3; ++k) {
        const int a = mesh.triangles[static_cast<std::size_t>(3 * t + k)];
        const int b = mesh.triangles[static_cast<std::size_t>(3 * t + (k + 1) % 3)];
        expected[static_cast<std::size_t>(a)].insert(b);
        expected[static_cast<std::size_t>(b)].insert(a);
      }
    const Lists lists = build_lists(mesh_vertex_neighbours, mesh.vertex_count(), records_of(mesh));
    for (std::size_t v = 0; v < lists.size(); ++v) {
      std::vector<std::int32_t> sorted = lists[v];
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, std::vector<std::int32_t>(expected[v].begin(), expected[v].end())) << "vertex " << v;
    }
  }
}

TEST_F(MeshAdjacencyTest, OutOfRangeVertexIsReportedAndLeftOut) {
  const std::vector<mesh_triangle> triangles = {mesh_triangle{{0, 1, 2}, 1}, mesh_triangle{{7, 1, 0}, 1}};
  testing::internal::CaptureStdout();
  const Lists lists = build_lists(mesh_vertex_neighbours, 3, triangles);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " in here 1 7\n");
  // The second triangle still adds its valid edge 1-0; only the edges that touch 7 are dropped.
  // The order is checked too: 1 comes from the later triangle and stands before 2 from the earlier
  // one.
  EXPECT_EQ(lists[0], (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(lists[1], (std::vector<std::int32_t>{0}));
  EXPECT_EQ(lists[2], (std::vector<std::int32_t>{0}));
}

TEST_F(MeshAdjacencyTest, VertexTrianglesAreFilledFromTheEnd) {
  const Mesh tetrahedron = surfaces_testing::tetrahedron();
  const std::vector<mesh_triangle> records = records_of(tetrahedron);
  const Lists lists = build_lists(vertex_triangle_lists, tetrahedron.vertex_count(), records);
  for (int v = 0; v < tetrahedron.vertex_count(); ++v) {
    std::vector<std::int32_t> users;
    // Walking the triangles backwards gives the order the builder must produce, highest triangle
    // number first.
    for (int t = tetrahedron.triangle_count() - 1; t >= 0; --t)
      for (const std::int32_t corner : records[static_cast<std::size_t>(t)].vertex)
        if (corner == v) users.push_back(t);
    EXPECT_EQ(lists[static_cast<std::size_t>(v)], users) << "vertex " << v;
    EXPECT_EQ(users.size(), 3U);
  }
}

TEST_F(MeshAdjacencyTest, RefusesBadInput) {
  std::int32_t* entries = nullptr;
  std::int32_t* starts = nullptr;
  // Vertex 5 is out of range for 3 vertices. This builder refuses the whole call and leaves both
  // pointers null, unlike the neighbour builder, which skips such a vertex and still returns 1.
  const mesh_triangle bad{{0, 1, 5}, 1};
  EXPECT_EQ(vertex_triangle_lists(0, 3, &bad, 1, &entries, &starts), 0);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(starts, nullptr);
  EXPECT_EQ(mesh_vertex_neighbours(0, -1, &bad, 1, &entries, &starts), 0);
  EXPECT_EQ(mesh_vertex_neighbours(0, 3, nullptr, 1, &entries, &starts), 0);
  // An empty mesh is valid even with a null triangle pointer, and it still gets a starts array
  // holding the single closing 0.
  EXPECT_EQ(mesh_vertex_neighbours(0, 0, nullptr, 0, &entries, &starts), 1);
  EXPECT_EQ(starts[0], 0);
  vq_memory_free(entries);
  vq_memory_free(starts);
}

}  // namespace
