// Deriving one kind of clique label from the other, clearing, renumbering
// and cliques from flood rings.

#include <algorithm>
#include <cstdint>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// Triangle t keeps its three vertex numbers side by side, so t = 4 reads entries 12, 13 and 14. t
// must be below the triangle count.
std::span<const std::int32_t> corners_of(std::span<const std::int32_t> triangles, std::size_t t) {
  return triangles.subspan(3 * t, 3);
}

std::span<const std::int32_t> triangles_of(int handle, const tk::surface_record& s) {
  return tk::held_ints(handle, s.triangles, 3 * s.triangle_count);
}

}  // namespace

// Each matching triangle writes to its three corners. For clique 0 a vertex ends with the highest
// number among its own old label and its triangles: one held by triangles of cliques 2 and 5 gets
// 5, whatever the triangle order. For a single clique the number overwrites whatever the corner
// held, so border vertices move over to that clique.
int vertex_cliques_from_triangle_cliques(int clique, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (s->triangle_clique_total == 0) {
    push_warning("no triangle cliques\n");
    return 0;
  }
  if (!tk::surface_is_sound(handle, "vertex_cliques_from_triangle_cliques")) return 0;
  const std::span<std::int32_t> vertex = tk::labels_of(handle, s->vertex_count, "vertex_clique", s->vertex_clique);
  const std::span<const std::int32_t> triangle = tk::held_ints(handle, s->triangle_clique, s->triangle_count);
  const std::span<const std::int32_t> corners = triangles_of(handle, *s);
  for (std::size_t t = 0; t < triangle.size(); ++t) {
    if (clique != 0 && triangle[t] != clique) continue;
    for (const std::int32_t v : corners_of(corners, t)) {
      auto& label = vertex[static_cast<std::size_t>(v)];
      label = clique == 0 ? std::max(label, triangle[t]) : clique;
    }
  }
  // The vertex total has to cover the highest number that may just have been copied, and it is not
  // lowered: totals of 2 for vertices and 5 for triangles give 5.
  s->vertex_clique_total = std::max(s->vertex_clique_total, s->triangle_clique_total);
  return 1;
}

// The two modes differ in strictness. Clique 0 lets one labelled corner claim the triangle, while
// a single clique claims only triangles that lie in it with all three corners.
int triangle_cliques_from_vertex_cliques(int clique, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (s->vertex_clique_total == 0) {
    push_warning("no vertex cliques\n");
    return 0;
  }
  if (!tk::surface_is_sound(handle, "triangle_cliques_from_vertex_cliques")) return 0;
  const std::span<std::int32_t> triangle =
      tk::labels_of(handle, s->triangle_count, "triangle_clique", s->triangle_clique);
  (void)tk::current_vertex_groups(handle);
  const std::span<const std::int32_t> vertex = tk::held_ints(handle, s->vertex_clique, s->vertex_count);
  const std::span<const std::int32_t> corners = triangles_of(handle, *s);
  for (std::size_t t = 0; t < triangle.size(); ++t) {
    const auto label_of = [&](std::int32_t v) { return vertex[static_cast<std::size_t>(v)]; };
    const std::span<const std::int32_t> abc = corners_of(corners, t);
    // Corners labelled 0, 0 and 3 give an unlabelled triangle 3 here. Asked for clique 3 alone,
    // the branch below would leave that triangle as it is.
    if (clique == 0) {
      for (const std::int32_t v : abc) triangle[t] = std::max(triangle[t], label_of(v));
    } else if (std::ranges::all_of(abc, [&](std::int32_t v) { return label_of(v) == clique; })) {
      triangle[t] = clique;
    }
  }
  s->triangle_clique_total = std::max(s->triangle_clique_total, s->vertex_clique_total);
  return 1;
}

int vq_clear_surface_cliques(int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  // A total or flag of 0 means the array is not in use, so it is skipped. These tests read the
  // same counters that are reset below, which is why the zeroing comes first.
  if (s->vertex_clique_total != 0) tk::zero_whole_array(handle, s->vertex_clique);
  if (s->vertex_flood_set != 0) tk::zero_whole_array(handle, s->vertex_flood);
  if (s->triangle_flood_set != 0) tk::zero_whole_array(handle, s->triangle_flood);
  if (s->triangle_clique_total != 0) tk::zero_whole_array(handle, s->triangle_clique);
  s->vertex_clique_total = 0;
  s->triangle_clique_total = 0;
  s->vertex_flood_set = 0;
  s->triangle_flood_set = 0;
  return 1;
}

// The totals stay as they are, so old_number is not handed out again. If new_number is already in
// use the two cliques merge, since their labels can no longer be told apart. With a total of 3, a
// new number of 4 is refused.
int vq_renumber_surface_clique(int old_number, int new_number, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (s->triangle_clique_total < new_number) {
    push_warning("attempting to set a clique beyond triangle clique total!\n");
    return 0;
  }
  std::ranges::replace(tk::held_ints(handle, s->triangle_clique, s->triangle_count), old_number, new_number);
  if (s->vertex_clique_total < new_number) {
    push_warning("attempting to set a clique beyond vertex clique total!\n");
    return 0;
  }
  std::ranges::replace(tk::held_ints(handle, s->vertex_clique, s->vertex_count), old_number, new_number);
  return 1;
}

int vq_make_clique_from_flood(int ring_limit, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "vq_make_clique_from_flood")) return 0;
  // Must come before the increment: a total of 0 is the sign that no vertex label is in use yet.
  if (s->vertex_clique_total == 0) tk::zeroed_ints(handle, s->vertex_count, "vertex_clique", s->vertex_clique);
  const int n = ++s->vertex_clique_total;
  // Marks the triangle array as set; the derivation at the end raises this total to at least n.
  if (s->triangle_clique_total == 0) {
    tk::zeroed_ints(handle, s->triangle_count, "triangle_clique", s->triangle_clique);
    ++s->triangle_clique_total;
  }
  const std::span<std::int32_t> clique = tk::held_ints(handle, s->vertex_clique, s->vertex_count);
  // Without a flood the span is empty and the loop does not run: the number n is still issued, but
  // no vertex carries it.
  const std::span<const std::int32_t> ring =
      s->vertex_flood_set != 0 ? tk::held_ints(handle, s->vertex_flood, s->vertex_count) : std::span<std::int32_t>{};
  // With a limit of 2, rings 1 and 2 join and ring 3 does not. Ring 0 lies outside every flood,
  // hence the lower bound. A vertex that belonged to another clique is taken over.
  for (std::size_t v = 0; v < ring.size(); ++v)
    if (ring[v] >= 1 && ring[v] <= ring_limit) clique[v] = n;
  triangle_cliques_from_vertex_cliques(n, handle);
  return n;
}
