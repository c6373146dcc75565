/*
 * Guards the surface arrays that other operations index into, and supplies label arrays and vertex
 * groups on demand. The base is one test, whether a named array is large enough in bytes for a
 * given count; the soundness check, the label arrays and the group lookup all build on it. Callers
 * run surface_is_sound first, because the remaining functions compute sizes from the counts
 * without testing them for overflow. The group table is checked on each request and rebuilt
 * through make_vertex_triangles when it does not fit.
 */
#include "toolkit/surfaces/topology/surface_label_arrays.h"

#include <algorithm>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace vlt::toolkit {

namespace {

template <class T>
std::span<T> held(int handle, T* data, int count) {
  // An empty result also comes from a count of 0, so callers that must tell "nothing needed" from
  // "too short" test the count themselves. A longer array passes and is cut to `count` values.
  if (data == nullptr || count <= 0) return {};
  const auto size = static_cast<std::size_t>(count);
  if (static_cast<std::size_t>(named_array_bytes(handle, data)) < size * sizeof(T)) return {};
  return {data, size};
}

// A set field whose array holds fewer values than its count asks for.
template <class T>
bool short_array(int handle, bool set, T* data, int count) {
  return set && count > 0 && held(handle, data, count).empty();
}

// Clique arrays have no set flag; a nonzero total marks them as present. The triangle array is
// left to corners_exist.
bool arrays_hold_counts(int handle, const surface_record& s) {
  const int v = s.vertex_count;
  const int t = s.triangle_count;
  return !(short_array(handle, s.vertices_set != 0, s.vertices, 3 * v) ||
           short_array(handle, s.normals_set != 0, s.normals, 3 * v) ||
           short_array(handle, s.potential_set != 0, s.potential, v) ||
           short_array(handle, s.distance_set != 0, s.distance, v) ||
           short_array(handle, s.curvature_set != 0, s.curvature, v) ||
           short_array(handle, s.atoms_set != 0, s.atoms, v) || short_array(handle, s.color_set != 0, s.color, v) ||
           short_array(handle, s.vertex_flood_set != 0, s.vertex_flood, v) ||
           short_array(handle, s.triangle_flood_set != 0, s.triangle_flood, t) ||
           short_array(handle, s.vertex_clique_total != 0, s.vertex_clique, v) ||
           short_array(handle, s.triangle_clique_total != 0, s.triangle_clique, t));
}

// A surface without triangles passes even when it has no triangle array.
bool corners_exist(int handle, const surface_record& s) {
  if (s.triangle_count == 0) return true;
  const std::span<std::int32_t> corners = held(handle, s.triangles, 3 * s.triangle_count);
  if (corners.empty()) return false;
  return std::ranges::all_of(corners, [&](std::int32_t c) { return c >= 0 && c < s.vertex_count; });
}

// Checks the shape that VertexGroups::of relies on: V + 1 ascending offsets running from 0 to 3T,
// and entries that name existing triangles. Without the order test, an end below its start would
// wrap to a huge group size.
bool groups_fit(int handle, const surface_record& s) {
  if (s.vertex_triangles_set == 0 || s.vertex_triangles_index_set == 0) return false;
  const std::span<std::int32_t> index = held(handle, s.vertex_triangles_index, s.vertex_count + 1);
  const int entries = 3 * s.triangle_count;
  if (index.empty() || index.front() != 0 || index.back() != entries) return false;
  if (!std::ranges::is_sorted(index)) return false;
  if (entries == 0) return true;
  const std::span<std::int32_t> groups = held(handle, s.vertex_triangles, entries);
  if (groups.empty()) return false;
  return std::ranges::all_of(groups, [&](std::int32_t t) { return t >= 0 && t < s.triangle_count; });
}

}  // namespace

std::span<std::int32_t> held_ints(int handle, std::int32_t* data, int count) { return held(handle, data, count); }
std::span<float> held_floats(int handle, float* data, int count) { return held(handle, data, count); }

bool surface_is_sound(int handle, const char* operation) {
  const surface_record* s = surface_record_of(handle);
  if (s == nullptr) return false;
  // The counts first: no size below may be computed from one that overflows.
  const auto fits = [](int count) { return count >= 0 && count < kLargestSurfaceCount; };
  // The order matters, since each test relies on those before it. Counts below 2^28 keep 3 * count
  // at 805306365 or less, within an int.
  const bool sound = fits(s->vertex_count) && fits(s->triangle_count) && arrays_hold_counts(handle, *s) &&
                     corners_exist(handle, *s);
  if (!sound)
    warning_printf(
        "surface %d has arrays that do not fit its counts or triangles that name missing "
        "vertices; %s refused\n",
        handle, operation);
  return sound;
}

// The field is passed by reference because the array may be a new one; spans taken from the old
// array must not be used afterwards.
void zeroed_ints(int handle, int count, const char* tag, std::int32_t*& field) {
  field = static_cast<std::int32_t*>(malloc_Z_array(handle, count, 4, tag, field));
  if (count > 0) std::memset(field, 0, static_cast<std::size_t>(count) * sizeof(std::int32_t));
}

// Labels already present are kept when the array is large enough, so a caller wanting a clean
// start must clear them itself. The second test covers a count of 0 with no array yet.
std::span<std::int32_t> labels_of(int handle, int count, const char* tag, std::int32_t*& field) {
  if (count > 0 && held(handle, field, count).empty()) zeroed_ints(handle, count, tag, field);
  if (field == nullptr) zeroed_ints(handle, count, tag, field);
  return held(handle, field, count);
}

// The length comes from the array's own size rather than the surface's counts, so values beyond
// the current count are cleared too.
void zero_whole_array(int handle, void* data) {
  if (data != nullptr) std::memset(data, 0, static_cast<std::size_t>(named_array_bytes(handle, data)));
}

std::span<const std::int32_t> VertexGroups::of(int vertex) const {
  const auto v = static_cast<std::size_t>(vertex);
  // With 4 vertices the index has 5 entries: vertex 3 passes, vertex 4 does not. A
  // default-constructed table gives an empty group for any vertex.
  if (vertex < 0 || v + 1 >= index.size()) return {};
  const auto first = static_cast<std::size_t>(index[v]);
  return triangles.subspan(first, static_cast<std::size_t>(index[v + 1]) - first);
}

// The handle must name a surface, as the record is used without a null test. The spans returned
// point into the surface's own arrays, so they last only until the table is next rebuilt.
VertexGroups current_vertex_groups(int handle) {
  if (!groups_fit(handle, *surface_record_of(handle))) make_vertex_triangles(handle);
  const surface_record& s = *surface_record_of(handle);
  // A surface the builder refused has no groups rather than stale ones.
  if (!groups_fit(handle, s)) return {};
  const int entries = 3 * s.triangle_count;
  VertexGroups groups{held(handle, s.vertex_triangles_index, s.vertex_count + 1), {}};
  if (entries > 0) groups.triangles = held(handle, s.vertex_triangles, entries);
  return groups;
}

}  // namespace vlt::toolkit
