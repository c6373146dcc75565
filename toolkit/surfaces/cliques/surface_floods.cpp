// Floods: breadth-first rings of vertices and triangles around seed
// triangles, taking every reached vertex into a new clique.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// Clique 0 is turned away because it would match each unlabelled triangle.
bool carries_clique(int handle, const tk::surface_record& s, int clique) {
  if (s.triangle_clique_total == 0 || clique < 1) return false;
  return std::ranges::count(tk::held_ints(handle, s.triangle_clique, s.triangle_count), clique) > 0;
}

// A surface without triangles has no seed for the parts search either: it
// has no connected parts to number.
bool admitted(int handle, const tk::surface_record& s, int start, int kind) {
  // The meaning of start depends on the kind: a triangle index for the first two, a clique number
  // for a flood from a clique.
  switch (kind) {
    case kFloodFromTriangle:
    case kFloodConnectedParts:
      return start >= 0 && start < s.triangle_count;
    case kFloodFromClique:
      return carries_clique(handle, s, start);
    default:
      return false;
  }
}

// The clique and flood arrays a flood writes; the flood arrays are also made
// when cliques exist without them, as after a clique by property.
void prepare_labels(int handle, tk::surface_record& s) {
  // Clique labels are zeroed only while the total is 0, so older cliques survive a new flood.
  // Flood labels that are already set are kept too, and the new flood then fills in only what is
  // still 0 outside its seeds.
  if (s.vertex_clique_total == 0 || s.vertex_flood_set == 0) {
    if (s.vertex_clique_total == 0) tk::zeroed_ints(handle, s.vertex_count, "vertex_clique", s.vertex_clique);
    tk::zeroed_ints(handle, s.vertex_count, "vertex_flood", s.vertex_flood);
    s.vertex_flood_set = 1;
  }
  // The increment follows the tests for 0 above, so the first clique gets number 1.
  ++s.vertex_clique_total;
  if (s.triangle_clique_total == 0 || s.triangle_flood_set == 0) {
    if (s.triangle_clique_total == 0) tk::zeroed_ints(handle, s.triangle_count, "triangle_clique", s.triangle_clique);
    tk::zeroed_ints(handle, s.triangle_count, "triangle_flood", s.triangle_flood);
    s.triangle_flood_set = 1;
  }
  ++s.triangle_clique_total;
}

// A breadth-first search over vertices. The queue holds the vertices taken so far, and the current
// clique number in vertex_clique_ doubles as the visited mark, so no separate mark array is
// needed. Call seed before spread; for further parts, next_part seeds again and spread continues.
// The label arrays must be prepared before construction, because the spans are fetched there.
class Flood {
 public:
  Flood(int handle, tk::surface_record& s, std::span<std::int32_t> queue)
      : s_(s),
        corners_(tk::held_ints(handle, s.triangles, 3 * s.triangle_count)),
        vertex_clique_(tk::held_ints(handle, s.vertex_clique, s.vertex_count)),
        vertex_flood_(tk::held_ints(handle, s.vertex_flood, s.vertex_count)),
        triangle_clique_(tk::held_ints(handle, s.triangle_clique, s.triangle_count)),
        triangle_flood_(tk::held_ints(handle, s.triangle_flood, s.triangle_count)),
        groups_(tk::current_vertex_groups(handle)),
        queue_(queue) {}

  // Seeds overwrite the labels they find, unlike the triangles reached later. Seeds that share
  // corners queue them once, because take refuses a vertex that already has the current number.
  void seed(std::size_t t) {
    triangle_clique_[t] = s_.triangle_clique_total;
    triangle_flood_[t] = 1;
    for (const std::int32_t v : corners(t)) vertex_flood_[static_cast<std::size_t>(v)] = 1;
    for (const std::int32_t v : corners(t)) take(v);
  }

  // Rings until one appends nothing; ring keeps counting across calls.
  void spread(int& ring) {
    // The entries from begin to end form one ring, and what they append is the next one. A lone
    // triangle queues 3 vertices, its round as ring 2 appends none, and ring is left at 3, the
    // next unused number.
    std::size_t begin = 0;
    while (begin < tail_) {
      const std::size_t end = tail_;
      for (std::size_t i = begin; i < end; ++i) reach_from(queue_[i], ring);
      ++ring;
      begin = end;
    }
  }

  // Starts the next part at the lowest triangle with no clique; false when
  // none is left.
  bool next_part() {
    while (cursor_ < triangle_clique_.size() && triangle_clique_[cursor_] != 0) ++cursor_;
    // The cursor does not go back between calls: labels are not reset to 0 during a flood, so the
    // triangles behind it stay taken and the whole parts search scans the array once.
    if (cursor_ == triangle_clique_.size()) return false;
    ++s_.vertex_clique_total;
    ++s_.triangle_clique_total;
    // The previous part has been spread completely by now, so its queue entries can be
    // overwritten.
    tail_ = 0;
    seed(cursor_);
    return true;
  }

  // Since next_part resets the tail, this counts the vertices of the current part only.
  std::size_t queued() const { return tail_; }

 private:
  std::span<const std::int32_t> corners(std::size_t t) const { return corners_.subspan(3 * t, 3); }

  // Each vertex is queued once per clique number: only when its number changes.
  bool take(std::int32_t v) {
    std::int32_t& label = vertex_clique_[static_cast<std::size_t>(v)];
    // Comparing with the current number rather than with 0 lets a flood pass through vertices of
    // older cliques and take them over.
    if (label == s_.vertex_clique_total) return false;
    label = s_.vertex_clique_total;
    queue_[tail_++] = v;
    return true;
  }

  // Triangles and vertices are treated differently: a triangle that already has a clique or ring
  // keeps it, while a vertex always moves to the current clique. A vertex with ring 3 from an
  // earlier flood thus changes clique but still reads 3.
  void reach_from(std::int32_t v, int ring) {
    for (const std::int32_t t32 : groups_.of(v)) {
      const auto t = static_cast<std::size_t>(t32);
      if (triangle_clique_[t] == 0) triangle_clique_[t] = s_.triangle_clique_total;
      if (triangle_flood_[t] == 0) triangle_flood_[t] = ring;
      for (const std::int32_t w : corners(t)) {
        std::int32_t& first_contact = vertex_flood_[static_cast<std::size_t>(w)];
        const bool fresh = first_contact == 0;
        // take has to stand first. With the operands swapped, a vertex that already has a ring
        // would not be queued and the flood would stop there.
        if (take(w) && fresh) first_contact = ring;
      }
    }
  }

  // Held by reference so that the numbers raised in next_part are the ones seed, take and
  // reach_from write.
  tk::surface_record& s_;
  std::span<const std::int32_t> corners_;
  std::span<std::int32_t> vertex_clique_, vertex_flood_, triangle_clique_, triangle_flood_;
  tk::VertexGroups groups_;
  // Borrowed from the caller, with one slot per vertex; that is enough because a vertex enters at
  // most once per clique number.
  std::span<std::int32_t> queue_;
  std::size_t tail_ = 0;
  std::size_t cursor_ = 0;
};

// Counts labels of whatever clique, not just those of the newest one.
int count_labelled(std::span<const std::int32_t> labels) {
  return static_cast<int>(std::ranges::count_if(labels, [](std::int32_t c) { return c != 0; }));
}

void report(int handle, const tk::surface_record& s, int kind, int ring) {
  if (kind == kFloodConnectedParts) {
    vq_printf(handle, "%d connected surfaces found\n", s.triangle_clique_total);
    return;
  }
  vq_printf(handle, "total vertices touched for clique %d = %d, in %d rounds\n", s.vertex_clique_total,
            count_labelled(tk::held_ints(handle, s.vertex_clique, s.vertex_count)), ring);
  vq_printf(handle, "total triangles touched for clique %d = %d\n", s.triangle_clique_total,
            count_labelled(tk::held_ints(handle, s.triangle_clique, s.triangle_count)));
}

// The search ends once the parts together hold every vertex. Two separate tetrahedra give 4, then
// 8 of 8. A ninth vertex used by no triangle cannot be reached, so the search runs out of
// triangles and prints the message. The ring number runs on: if the first tetrahedron ends with
// ring at 4, the second has rings 1 and 4.
void flood_parts(Flood& flood, int vertex_count, int& ring) {
  std::size_t reached = 0;
  for (;;) {
    flood.spread(ring);
    reached += flood.queued();
    if (reached >= static_cast<std::size_t>(vertex_count)) return;
    if (!flood.next_part()) {
      std::printf("surface anomoly..could not complete connectivity search\n");
      return;
    }
  }
}

}  // namespace

int flood_surface_clique(int start, int kind, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  // The start is checked before prepare_labels, so a start that is not admitted uses up no clique
  // number.
  if (!tk::surface_is_sound(handle, "flood_surface_clique") || !admitted(handle, *s, start, kind)) return 0;
  (void)tk::current_vertex_groups(handle);
  auto* queue = static_cast<std::int32_t*>(malloc_Z_array(handle, s->vertex_count, 4, "touched", nullptr));
  const std::span<std::int32_t> queue_values(queue, static_cast<std::size_t>(s->vertex_count));
  std::ranges::fill(queue_values, 0);
  prepare_labels(handle, *s);
  Flood flood(handle, *s, queue_values);
  // All triangles of the old clique are seeds and get the new number. With a total of 3, regrowing
  // clique 2 yields clique 4, and no triangle carries 2 any more.
  if (kind == kFloodFromClique) {
    const std::span<const std::int32_t> labels = tk::held_ints(handle, s->triangle_clique, s->triangle_count);
    std::vector<std::size_t> seeds;
    for (std::size_t t = 0; t < labels.size(); ++t)
      if (labels[t] == start) seeds.push_back(t);
    for (const std::size_t t : seeds) flood.seed(t);
  } else {
    flood.seed(static_cast<std::size_t>(start));
  }
  // The seeds hold ring 1, so spreading begins with 2.
  int ring = 2;
  if (kind == kFloodConnectedParts)
    flood_parts(flood, s->vertex_count, ring);
  else
    flood.spread(ring);
  report(handle, *s, kind, ring);
  free_Z_array(handle, queue);
  return s->triangle_clique_total;
}

int vq_grow_surface_clique(int seed_triangle, int handle) {
  return flood_surface_clique(seed_triangle, kFloodFromTriangle, handle);
}

int vq_regrow_surface_clique(int clique, int handle) { return flood_surface_clique(clique, kFloodFromClique, handle); }

// Clearing first makes the numbers start at 1 and leaves each triangle unlabelled, which next_part
// relies on to find parts. The returned total is then the number of parts.
int vq_find_connected_surfaces(int handle) {
  if (vq_clear_surface_cliques(handle) < 0) return -1;
  return flood_surface_clique(0, kFloodConnectedParts, handle);
}
