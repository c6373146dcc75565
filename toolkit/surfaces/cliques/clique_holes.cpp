#include <cstdint>
#include <cstdio>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/surfaces/cliques/path_cliques.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace tk = vlt::toolkit;

namespace {

struct Region {
  std::int32_t label;
  int touched;
};

// Work labels: c for the clique, 0 for the rest, and one label above c per
// region of the rest that touches the clique.
struct HoleLabels {
  std::span<std::int32_t> vertex;
  std::span<std::int32_t> triangle;
};

const std::int32_t* corners(const tk::surface_record& s, std::int32_t triangle) {
  return s.triangles + static_cast<std::ptrdiff_t>(3) * triangle;
}

// The first unlabelled triangle around a clique vertex, scanning from
// `vertex` upward (labels only ever leave 0, so vertices already passed
// never become seeds again and the scan need not restart); -1 when none.
std::int32_t next_seed(const tk::VertexGroups& groups, const HoleLabels& labels, std::int32_t clique,
                       std::int32_t& vertex) {
  for (; vertex < static_cast<std::int32_t>(labels.vertex.size()); ++vertex) {
    if (labels.vertex[static_cast<std::size_t>(vertex)] != clique) continue;
    for (const std::int32_t t : groups.of(vertex))
      if (labels.triangle[static_cast<std::size_t>(t)] == 0) return t;
  }
  return -1;
}

// Floods the region of the seed with label e; the number of vertices queued.
int flood_region(const tk::surface_record& s, const tk::VertexGroups& groups, const HoleLabels& labels,
                 std::int32_t seed, std::int32_t e, std::span<std::int32_t> queue) {
  std::size_t queued = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t v = corners(s, seed)[k];
    labels.vertex[static_cast<std::size_t>(v)] = e;
    queue[queued++] = v;
  }
  for (std::size_t head = 0; head < queued; ++head) {
    for (const std::int32_t t : groups.of(queue[head])) {
      if (labels.triangle[static_cast<std::size_t>(t)] == 0) labels.triangle[static_cast<std::size_t>(t)] = e;
      for (int k = 0; k < 3; ++k) {
        const std::int32_t w = corners(s, t)[k];
        if (labels.vertex[static_cast<std::size_t>(w)] != 0) continue;
        labels.vertex[static_cast<std::size_t>(w)] = e;
        queue[queued++] = w;
      }
    }
  }
  return static_cast<int>(queued);
}

}  // namespace

int vq_fill_clique_holes(int clique, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (!tk::surface_is_sound(handle, "vq_fill_clique_holes")) return 0;
  if (clique < 1 || s->vertex_clique_total == 0 || s->triangle_clique_total == 0) {
    warning_printf("surface %d has no clique %d to fill\n", handle, clique);
    return 0;
  }
  const tk::VertexGroups groups = tk::current_vertex_groups(handle);
  s = tk::surface_record_of(handle);
  const auto vertices = static_cast<std::size_t>(s->vertex_count);
  const auto triangles = static_cast<std::size_t>(s->triangle_count);
  tk::TrackedBlock<std::int32_t> vertex_block(s->vertex_count);
  tk::TrackedBlock<std::int32_t> triangle_block(s->triangle_count);
  // A region queues each of its vertices once, and its seed's three corners.
  tk::TrackedBlock<std::int32_t> queue_block(s->vertex_count + 3);
  const HoleLabels labels{{vertex_block.get(), vertices}, {triangle_block.get(), triangles}};
  const std::span<std::int32_t> queue(queue_block.get(), vertices + 3);
  for (std::size_t v = 0; v < vertices; ++v) labels.vertex[v] = s->vertex_clique[v] == clique ? clique : 0;
  for (std::size_t t = 0; t < triangles; ++t) labels.triangle[t] = s->triangle_clique[t] == clique ? clique : 0;

  std::int32_t e = clique;
  Region best{0, 0};
  std::int32_t vertex = 0;
  for (std::int32_t seed = next_seed(groups, labels, clique, vertex); seed >= 0;
       seed = next_seed(groups, labels, clique, vertex)) {
    e += 1;
    const int touched = flood_region(*s, groups, labels, seed, e, queue);
    std::printf("new seed %d, %d, number touched= %d\n", seed, labels.triangle[static_cast<std::size_t>(seed)],
                touched);
    // On a tie the region found first stays the one left outside.
    if (touched > best.touched) best = {e, touched};
  }
  const auto joins = [&](std::int32_t label) { return label > clique && label != best.label; };
  for (std::size_t v = 0; v < vertices; ++v)
    if (joins(labels.vertex[v])) s->vertex_clique[v] = clique;
  for (std::size_t t = 0; t < triangles; ++t)
    if (joins(labels.triangle[t])) s->triangle_clique[t] = clique;
  return 1;
}

int vq_make_clique_from_flood_filled(int ring_limit, int handle) {
  if (tk::checked_surface(handle) == nullptr) return -1;
  const int clique = vq_make_clique_from_flood(ring_limit, handle);
  if (clique > 0) vq_fill_clique_holes(clique, handle);
  return clique;
}
