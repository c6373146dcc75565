#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace tk = vlt::toolkit;

namespace {

using Corners = std::array<std::int32_t, 3>;

Corners corners_of(const tk::surface_record& s, int triangle) {
  const std::int32_t* c = s.triangles + static_cast<std::ptrdiff_t>(3) * triangle;
  return {c[0], c[1], c[2]};
}

// The number of edge records the triangles yield: one per downward edge.
int downward_edges(const tk::surface_record& s) {
  int count = 0;
  for (int t = 0; t < s.triangle_count; ++t) {
    const Corners c = corners_of(s, t);
    count += static_cast<int>(c[1] < c[0]) + static_cast<int>(c[2] < c[1]) + static_cast<int>(c[0] < c[2]);
  }
  return count;
}

// The edges of the list when it is built and still names only triangles and
// vertices that exist; a list left over from other triangles is not trusted.
std::span<const tk::surface_edge> edges_in_range(int handle, const tk::surface_record& s) {
  if (s.edge_count <= 0 || s.edge_list == nullptr) return {};
  const auto count = static_cast<std::size_t>(s.edge_count);
  if (static_cast<std::size_t>(named_array_bytes(handle, s.edge_list)) < count * sizeof(tk::surface_edge)) return {};
  const std::span<const tk::surface_edge> edges(s.edge_list, count);
  const auto vertex = [&](std::int32_t v) { return v >= 0 && v < s.vertex_count; };
  const auto triangle = [&](std::int32_t t) { return t >= -1 && t < s.triangle_count; };
  const bool fits = std::ranges::all_of(edges, [&](const tk::surface_edge& e) {
    return vertex(e.first_vertex) && vertex(e.second_vertex) && e.first_triangle >= 0 && triangle(e.first_triangle) &&
           triangle(e.second_triangle);
  });
  return fits ? edges : std::span<const tk::surface_edge>{};
}

// The edge list, built when there is none (or none that fits); nullopt when
// the surface is refused.
std::optional<std::span<const tk::surface_edge>> current_edges(int handle) {
  const tk::surface_record& s = *tk::surface_record_of(handle);
  if (s.edge_count != 0) {
    const std::span<const tk::surface_edge> edges = edges_in_range(handle, s);
    if (!edges.empty()) return edges;
  }
  if (make_edge_list(handle) != 1) return std::nullopt;
  const tk::surface_record& built = *tk::surface_record_of(handle);
  if (built.edge_count == 0) return std::span<const tk::surface_edge>{};
  return std::span<const tk::surface_edge>(built.edge_list, static_cast<std::size_t>(built.edge_count));
}

// Writes the value into the first slot of the triangle's three that holds -1;
// a triangle whose slots are full takes nothing.
void fill_first_free(std::int32_t* table, std::int32_t triangle, std::int32_t value) {
  std::int32_t* slots = table + static_cast<std::ptrdiff_t>(3) * triangle;
  std::int32_t* free_slot = std::find(slots, slots + 3, -1);
  if (free_slot != slots + 3) *free_slot = value;
}

// (Re)allocates a table of three slots per triangle, all -1.
std::int32_t* empty_triangle_slots(int handle, tk::surface_record& s, const char* tag, std::int32_t* old) {
  const int values = 3 * s.triangle_count;
  auto* table = static_cast<std::int32_t*>(malloc_Z_array(handle, values, 4, tag, old));
  std::fill_n(table, values, -1);
  return table;
}

}  // namespace

int make_edge_list(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "make_edge_list")) return 0;
  const tk::VertexGroups groups = tk::current_vertex_groups(handle);
  s = tk::surface_record_of(handle);
  const int triangles = s->triangle_count;
  // A closed surface of sphere topology has V + T - 2 edges; the list grows
  // past that room when the triangles yield more (handles, open borders).
  const int room = std::max({s->vertex_count + triangles - 2, downward_edges(*s), 0});
  s->edge_list = static_cast<tk::surface_edge*>(malloc_Z_array(handle, 4 * room, 4, "edge_list", s->edge_list));
  // Each triangle j marks with its own pair of values, 2j + 1 and 2j + 2, so
  // the marks never need clearing; 0 is never a mark.
  tk::TrackedBlock<std::int32_t> marks(triangles);
  std::int32_t* mark = marks.get();
  int records = 0;
  const auto record = [&](std::int32_t high, std::int32_t low, std::int32_t j, std::int32_t across) {
    s->edge_list[records++] = tk::surface_edge{high, low, j, across};
  };
  for (std::int32_t j = 0; j < triangles; ++j) {
    const auto [a, b, c] = corners_of(*s, j);
    for (const std::int32_t t : groups.of(a))
      if (t != j) mark[t] = 2 * j + 1;
    std::int32_t d = -1;
    for (const std::int32_t t : groups.of(b)) {
      const std::int32_t m = mark[t];
      if (t != j) mark[t] = 2 * j + 2;
      if (m == 2 * j + 1) d = t;
    }
    std::int32_t f = -1;
    std::int32_t g = -1;
    for (const std::int32_t t : groups.of(c)) {
      if (mark[t] == 2 * j + 2) g = t;
      if (mark[t] == 2 * j + 1) f = t;
    }
    if (b < a) record(a, b, j, d);
    if (c < b) record(b, c, j, g);
    if (a < c) record(c, a, j, f);
  }
  s->edge_count = records;
  return 1;
}

int make_triangle_edges(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "make_triangle_edges")) return 0;
  const std::optional<std::span<const tk::surface_edge>> edges = current_edges(handle);
  if (!edges) return 0;
  s = tk::surface_record_of(handle);
  s->triangle_edges = empty_triangle_slots(handle, *s, "triangle_edges", s->triangle_edges);
  for (std::size_t i = 0; i < edges->size(); ++i) {
    const tk::surface_edge& e = (*edges)[i];
    fill_first_free(s->triangle_edges, e.first_triangle, static_cast<std::int32_t>(i));
    if (e.second_triangle != -1) fill_first_free(s->triangle_edges, e.second_triangle, static_cast<std::int32_t>(i));
  }
  s->triangle_edges_set = 1;
  return 1;
}

int make_triangle_triangles(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "make_triangle_triangles")) return 0;
  const std::optional<std::span<const tk::surface_edge>> edges = current_edges(handle);
  if (!edges) return 0;
  s = tk::surface_record_of(handle);
  s->triangle_triangles = empty_triangle_slots(handle, *s, "triangle_triangles", s->triangle_triangles);
  for (const tk::surface_edge& e : *edges) {
    if (e.second_triangle == -1) continue;
    fill_first_free(s->triangle_triangles, e.first_triangle, e.second_triangle);
    fill_first_free(s->triangle_triangles, e.second_triangle, e.first_triangle);
  }
  s->triangle_triangles_set = 1;
  return 1;
}
