/*
 * Builds two lookup tables from a surface's triangle corners: the triangles around a vertex, and
 * the vertices joined to it by an edge. Both are packed the same way: count the entries per
 * vertex, turn the counts into group ends, then fill the groups backwards so that the index
 * finishes holding their starts. An unsound surface is refused before anything is allocated, which
 * is what lets corners serve as indices unchecked. Neither table needs the other, and both are
 * stored in the surface's own record.
 */
#include <cstdint>
#include <span>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace tk = vlt::toolkit;

namespace {

// The early return avoids building a span on a triangle pointer that may be null when there are no
// triangles.
std::span<const std::int32_t> corners_of(const tk::surface_record& s) {
  if (s.triangle_count <= 0) return {};
  return {s.triangles, static_cast<std::size_t>(3) * static_cast<std::size_t>(s.triangle_count)};
}

// Turns per-vertex counts into group ends: index[v] becomes the end of v's group.
void accumulate(std::span<std::int32_t> index) {
  // The extra last slot receives no counts of its own, so it ends up with the total and stays the
  // end of the last group.
  for (std::size_t v = 0; v + 1 < index.size(); ++v) index[v + 1] += index[v];
}

// Whether the directed edge from `from` to `to` runs downward; only such edges are taken.
bool downward(std::int32_t from, std::int32_t to) { return to < from; }

}  // namespace

int make_vertex_triangles(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "make_vertex_triangles")) return 0;
  const std::span<const std::int32_t> corners = corners_of(*s);
  tk::zeroed_ints(handle, s->vertex_count + 1, "vertex_triangles_index", s->vertex_triangles_index);
  s->vertex_triangles = static_cast<std::int32_t*>(
      malloc_Z_array(handle, static_cast<int>(corners.size()), 4, "vertex_triangles", s->vertex_triangles));
  const std::span<std::int32_t> index(s->vertex_triangles_index, static_cast<std::size_t>(s->vertex_count) + 1);
  for (const std::int32_t v : corners) index[static_cast<std::size_t>(v)] += 1;
  accumulate(index);
  // Filling each group from its end leaves it in descending triangle number
  // and index[v] at its start.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // With four vertices and triangles (0,1,2) and (0,2,3), the counts 2,1,2,1,0 accumulate to
    // 2,3,5,6,6. Filling lowers them to 0,2,3,5,6, and vertex 0's group reads 1,0.
    std::int32_t& slot = index[static_cast<std::size_t>(corners[i])];
    slot -= 1;
    s->vertex_triangles[slot] = static_cast<std::int32_t>(i / 3);
  }
  // Readers of the table test both flags, so they are set only once groups and index are complete.
  s->vertex_triangles_set = 1;
  s->vertex_triangles_index_set = 1;
  return 1;
}

int make_vertex_vertices(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "make_vertex_vertices")) return 0;
  const std::span<const std::int32_t> corners = corners_of(*s);
  tk::zeroed_ints(handle, s->vertex_count + 1, "vertex_vertices_index", s->vertex_vertices_index);
  const std::span<std::int32_t> index(s->vertex_vertices_index, static_cast<std::size_t>(s->vertex_count) + 1);
  // Counting and filling share this walk so that both see the same edges; a difference would push
  // entries outside their groups. An edge between two consistently wound triangles runs once in
  // each direction, so taking only its downward run lists it once.
  const auto for_each_downward_edge = [&](auto&& visit) {
    for (std::size_t t = 0; t < corners.size(); t += 3) {
      for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t from = corners[t + k];
        const std::int32_t to = corners[t + (k + 1) % 3];
        if (downward(from, to)) visit(from, to);
      }
    }
  };
  for_each_downward_edge([&](std::int32_t from, std::int32_t to) {
    index[static_cast<std::size_t>(from)] += 1;
    index[static_cast<std::size_t>(to)] += 1;
  });
  accumulate(index);
  // Two entries per edge taken, one for each end.
  const std::int32_t total = index.back();
  s->vertex_vertices =
      static_cast<std::int32_t*>(malloc_Z_array(handle, total, 4, "vertex_vertices", s->vertex_vertices));
  const auto push = [&](std::int32_t vertex, std::int32_t neighbour) {
    std::int32_t& slot = index[static_cast<std::size_t>(vertex)];
    slot -= 1;
    s->vertex_vertices[slot] = neighbour;
  };
  for_each_downward_edge([&](std::int32_t from, std::int32_t to) {
    push(from, to);
    push(to, from);
  });
  s->vertex_vertices_count = total;
  s->vertex_vertices_index_count = total;
  return 1;
}
