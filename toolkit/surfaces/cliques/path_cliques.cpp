#include "toolkit/surfaces/cliques/path_cliques.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace tk = vlt::toolkit;

namespace {

// One queued vertex with its front: +1 grows from the first triangle, -1
// from the second. Keeping the sign beside the vertex, rather than negating
// the vertex number, lets vertex 0 belong to the second front too.
struct FrontEntry {
  std::int32_t vertex;
  std::int32_t front;
};

struct Meeting {
  std::int32_t first;   // the meeting vertex on the first front
  std::int32_t second;  // the one on the second front
  int rings;            // the ring counter when the fronts met
};

const std::int32_t* corners(const tk::surface_record& s, std::int32_t triangle) {
  return s.triangles + static_cast<std::ptrdiff_t>(3) * triangle;
}

// The flood arrays exist afterwards; made here, they raise the totals as a
// new labelling does.
void prepare_labels(int handle, tk::surface_record& s) {
  if (s.vertex_flood_set == 0) {
    tk::zeroed_ints(handle, s.vertex_count, "vertex_flood", s.vertex_flood);
    s.vertex_flood_set = 1;
    tk::zeroed_ints(handle, s.vertex_count, "vertex_clique", s.vertex_clique);
    s.vertex_clique_total += 1;
  }
  if (s.triangle_clique_total == 0) {
    tk::zeroed_ints(handle, s.triangle_count, "triangle_flood", s.triangle_flood);
    s.triangle_flood_set = 1;
    tk::zeroed_ints(handle, s.triangle_count, "triangle_clique", s.triangle_clique);
    s.triangle_clique_total += 1;
  }
  // A flag or total may be set without its partner array (stored through the
  // accessors); the band writes all four, so each must be there.
  const auto ensure = [&](std::int32_t*& field, int count, const char* tag) {
    if (tk::held_ints(handle, field, count).empty()) tk::zeroed_ints(handle, count, tag, field);
  };
  ensure(s.vertex_clique, s.vertex_count, "vertex_clique");
  ensure(s.triangle_flood, s.triangle_count, "triangle_flood");
  s.triangle_flood_set = 1;
}

// Floods from both triangles at once, ring by ring, until the fronts touch.
std::optional<Meeting> meet_fronts(const tk::surface_record& s, const tk::VertexGroups& groups, std::int32_t t1,
                                   std::int32_t t2) {
  const std::span<std::int32_t> flood(s.vertex_flood, static_cast<std::size_t>(s.vertex_count));
  // Every vertex is queued once at most, besides the six seed entries.
  tk::TrackedBlock<FrontEntry> block(s.vertex_count + 6);
  FrontEntry* queue = block.get();
  int queued = 0;
  for (int k = 0; k < 3; ++k) queue[queued++] = {corners(s, t1)[k], 1};
  for (int k = 0; k < 3; ++k) queue[queued++] = {corners(s, t2)[k], -1};
  for (int k = 0; k < 3; ++k) flood[static_cast<std::size_t>(corners(s, t1)[k])] = 1;
  for (int k = 0; k < 3; ++k) flood[static_cast<std::size_t>(corners(s, t2)[k])] = -1;
  int head = 0;
  for (int g = 2;; ++g) {
    const int ring_end = queued;
    for (; head < ring_end; ++head) {
      const auto [h, o] = queue[head];
      // A corner shared by both triangles belongs to the second front; its
      // first-front entry would meet itself with no path between.
      if (o * flood[static_cast<std::size_t>(h)] < 0) continue;
      for (const std::int32_t t : groups.of(h)) {
        for (int k = 0; k < 3; ++k) {
          const std::int32_t w = corners(s, t)[k];
          std::int32_t& ring = flood[static_cast<std::size_t>(w)];
          if (ring == 0) {
            ring = o * g;
            queue[queued++] = {w, o};
          }
          if (o * ring < 0) return o > 0 ? Meeting{h, w, g} : Meeting{w, h, g};
        }
      }
    }
    if (queued == ring_end) return std::nullopt;
  }
}

// Walks from the meeting vertices back down the rings of each front: the
// path runs from the first triangle's corner to the second's.
bool trace_path(const tk::surface_record& s, const tk::VertexGroups& groups, std::span<std::int32_t> path, int k1,
                int k2) {
  const std::int32_t* flood = s.vertex_flood;
  const int length = k1 + k2;
  const auto step = [&](int from, int to, std::int32_t ring) {
    const std::int32_t v = path[static_cast<std::size_t>(from)];
    if (v < 0) return;
    for (const std::int32_t t : groups.of(v))
      for (int k = 0; k < 3; ++k)
        if (flood[corners(s, t)[k]] == ring) path[static_cast<std::size_t>(to)] = corners(s, t)[k];
  };
  for (int k = k1 - 1; k >= 1; --k) step(k, k - 1, k);
  for (int m = 1 - k2; m <= -1; ++m) step(length + m - 1, length + m, m);
  for (const std::int32_t v : path)
    if (v < 0) return false;
  return true;
}

// The band: each path vertex, its triangles and their corners take the ring
// of its place on the path; later places overwrite earlier ones.
int label_band(tk::surface_record& s, const tk::VertexGroups& groups, std::span<const std::int32_t> path) {
  std::fill_n(s.vertex_flood, s.vertex_count, 0);
  std::fill_n(s.triangle_flood, s.triangle_count, 0);
  const std::int32_t nv = ++s.vertex_clique_total;
  const std::int32_t nt = ++s.triangle_clique_total;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const std::int32_t v = path[k];
    const auto ring = static_cast<std::int32_t>(k + 1);
    s.vertex_flood[v] = ring;
    s.vertex_clique[v] = nv;
    for (const std::int32_t t : groups.of(v)) {
      s.triangle_flood[t] = ring;
      s.triangle_clique[t] = nt;
      for (int c = 0; c < 3; ++c) {
        s.vertex_flood[corners(s, t)[c]] = ring;
        s.vertex_clique[corners(s, t)[c]] = nv;
      }
    }
  }
  return nt;
}

}  // namespace

int vq_make_path_clique(int first_triangle, int second_triangle, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  const auto in_range = [&](int t) { return t >= 0 && t < s->triangle_count; };
  if (!in_range(first_triangle) || !in_range(second_triangle)) return 0;
  if (!tk::surface_is_sound(handle, "vq_make_path_clique")) return 0;
  const tk::VertexGroups groups = tk::current_vertex_groups(handle);
  s = tk::surface_record_of(handle);
  prepare_labels(handle, *s);
  const std::optional<Meeting> met = meet_fronts(*s, groups, first_triangle, second_triangle);
  if (!met) return 0;
  const int k1 = s->vertex_flood[met->first];
  const int k2 = std::abs(s->vertex_flood[met->second]);
  // Rings left by an earlier flood can fake a meeting; a ring the fronts
  // cannot have reached has no path to trace.
  if (k1 < 1 || k2 < 1 || k1 > met->rings || k2 > met->rings) return 0;
  tk::TrackedBlock<std::int32_t> block(k1 + k2);
  const std::span<std::int32_t> path(block.get(), static_cast<std::size_t>(k1 + k2));
  std::fill(path.begin(), path.end(), -1);
  path[static_cast<std::size_t>(k1 - 1)] = met->first;
  path[static_cast<std::size_t>(k1)] = met->second;
  if (!trace_path(*s, groups, path, k1, k2)) return 0;
  return label_band(*s, groups, path);
}
