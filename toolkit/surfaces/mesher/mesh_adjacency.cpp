/*
 * Builds two per-vertex tables, neighbouring vertices and using triangles, each in two passes over
 * the triangles. The first pass counts the entries of every vertex, a running sum turns the counts
 * into range ends, and the second pass fills each range from its end downwards. Both passes must
 * visit the same entries, since the block for the lists is sized from the counts. The outputs are
 * assigned only once both arrays are filled.
 */
#include "toolkit/surfaces/mesher/mesh_adjacency.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

bool vertex_in_mesh(std::int32_t v, int vertex_count) { return v >= 0 && v < vertex_count; }

// An empty table still requests one element, so a mesh without entries does not ask for a
// zero-sized block.
std::int32_t* tracked_ints(std::size_t count) {
  return static_cast<std::int32_t*>(vq_memory_calloc(count == 0 ? 1 : count, sizeof(std::int32_t)));
}

// The directed edges whose first vertex is the higher one; an edge with an
// end outside the mesh is reported and left out, never counted or stored.
template <class Visit>
void for_each_counted_edge(int vertex_count, const mesh_triangle* triangles, int triangle_count, Visit visit,
                           bool report) {
  for (int t = 0; t < triangle_count; ++t) {
    const std::int32_t* v = triangles[t].vertex;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t a = v[k];
      const std::int32_t b = v[(k + 1) % 3];
      // Two triangles wound alike cross a shared edge in opposite directions, so one of them
      // passes this test. A border edge that runs only from low to high is not entered at all, nor
      // is an edge from a vertex to itself.
      if (a <= b) continue;
      if (!vertex_in_mesh(a, vertex_count) || !vertex_in_mesh(b, vertex_count)) {
        if (report) std::printf(" in here %d %d\n", t, vertex_in_mesh(a, vertex_count) ? b : a);
        continue;
      }
      visit(a, b);
    }
  }
}

// Counts become end positions; filling then walks each range backwards so
// that it ends at the range's start.
void counts_to_ends(std::vector<std::int32_t>& counts, std::int32_t* starts) {
  // Counts {2, 1, 2, 1, 0} give ends {2, 3, 5, 6, 6}; after filling they are the starts {0, 2, 3,
  // 5, 6}. The extra last counter stays 0, so its entry remains the total.
  std::int32_t total = 0;
  for (std::size_t v = 0; v < counts.size(); ++v) {
    total += counts[v];
    starts[v] = total;
  }
}

bool refused(int vertex_count, const mesh_triangle* triangles, int triangle_count, std::int32_t** a,
             std::int32_t** b) {
  if (a == nullptr || b == nullptr) return true;
  *a = nullptr;
  *b = nullptr;
  return vertex_count < 0 || triangle_count < 0 || (triangles == nullptr && triangle_count > 0);
}

}  // namespace

}  // namespace vlt::toolkit

int mesh_vertex_neighbours(int, int vertex_count, const mesh_triangle* triangles, int triangle_count,
                           std::int32_t** neighbours, std::int32_t** starts) {
  namespace tk = vlt::toolkit;
  if (tk::refused(vertex_count, triangles, triangle_count, neighbours, starts)) return 0;
  // One counter more than vertices, so the last start is the total.
  std::vector<std::int32_t> counts(static_cast<std::size_t>(vertex_count) + 1, 0);
  tk::for_each_counted_edge(
      vertex_count, triangles, triangle_count,
      [&](std::int32_t a, std::int32_t b) {
        ++counts[static_cast<std::size_t>(a)];
        ++counts[static_cast<std::size_t>(b)];
      },
      true);
  std::int32_t* ranges = tk::tracked_ints(counts.size());
  tk::counts_to_ends(counts, ranges);
  std::int32_t* lists = tk::tracked_ints(static_cast<std::size_t>(ranges[vertex_count]));
  // Reporting is off here because the counting pass has already printed the skipped edges.
  tk::for_each_counted_edge(
      vertex_count, triangles, triangle_count,
      [&](std::int32_t a, std::int32_t b) {
        lists[--ranges[a]] = b;
        lists[--ranges[b]] = a;
      },
      false);
  *neighbours = lists;
  *starts = ranges;
  return 1;
}

int vertex_triangle_lists(int, int vertex_count, const mesh_triangle* triangles, int triangle_count,
                          std::int32_t** triangle_lists, std::int32_t** starts) {
  namespace tk = vlt::toolkit;
  if (tk::refused(vertex_count, triangles, triangle_count, triangle_lists, starts)) return 0;
  // All indices are checked before anything is counted or allocated, so one bad index refuses the
  // whole mesh instead of dropping an entry.
  for (int t = 0; t < triangle_count; ++t)
    for (const std::int32_t v : triangles[t].vertex)
      if (!tk::vertex_in_mesh(v, vertex_count)) return 0;
  std::vector<std::int32_t> counts(static_cast<std::size_t>(vertex_count) + 1, 0);
  for (int t = 0; t < triangle_count; ++t)
    for (const std::int32_t v : triangles[t].vertex) ++counts[static_cast<std::size_t>(v)];
  std::int32_t* ranges = tk::tracked_ints(counts.size());
  tk::counts_to_ends(counts, ranges);
  std::int32_t* lists = tk::tracked_ints(static_cast<std::size_t>(ranges[vertex_count]));
  // Filling backwards lists the triangles of a vertex in descending order; a triangle that names a
  // vertex twice appears twice in its range.
  for (int t = 0; t < triangle_count; ++t)
    for (const std::int32_t v : triangles[t].vertex) lists[--ranges[v]] = t;
  *triangle_lists = lists;
  *starts = ranges;
  return 1;
}
