// Mobile patches: the rings of a clique within R of its seed triangle, moved
// one triangle at a time across the surface and settled into the clique.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// The array with this name is both the work queue and the mark of mobility: migrating and settling
// refuse when it is absent.
constexpr const char* kPatchQueueTag = "Touched";

// The labels a patch moves; all four must be there for a clique to have a
// patch at all.
struct PatchLabels {
  std::span<std::int32_t> triangle_clique, triangle_ring, vertex_clique, vertex_ring;
  bool complete() const {
    return !triangle_clique.empty() && !triangle_ring.empty() && !vertex_clique.empty() && !vertex_ring.empty();
  }
};

// All four spans or none. The empty result makes complete() false and gives seed_of nothing to
// scan, so callers end in their warning about a missing seed triangle.
PatchLabels labels_of(int handle, tk::surface_record& s) {
  const bool triangles = s.triangle_clique_total != 0 && s.triangle_flood_set != 0;
  const bool vertices = s.vertex_clique_total != 0 && s.vertex_flood_set != 0;
  if (!triangles || !vertices) return {};
  return {tk::held_ints(handle, s.triangle_clique, s.triangle_count),
          tk::held_ints(handle, s.triangle_flood, s.triangle_count),
          tk::held_ints(handle, s.vertex_clique, s.vertex_count),
          tk::held_ints(handle, s.vertex_flood, s.vertex_count)};
}

// The last triangle of the clique with ring 1; -1 when none.
int seed_of(const PatchLabels& labels, int clique) {
  int seed = -1;
  for (std::size_t t = 0; t < labels.triangle_ring.size(); ++t)
    if (labels.triangle_clique[t] == clique && labels.triangle_ring[t] == 1) seed = static_cast<int>(t);
  return seed;
}

// Moves a patch in three steps that depend on each other's ring values: release frees the old
// patch but leaves its ring-2 triangles marked, choose_seed picks among those and frees them, and
// grow numbers new rings over what is free. A ring above the radius R counts as free, and R + 1 is
// the value used to free one: for R = 3, rings 1 to 3 belong to the patch and 4 is free.
class Patch {
 public:
  Patch(const tk::MeshView& mesh, const PatchLabels& labels, int clique, int radius)
      : mesh_(mesh), labels_(labels), clique_(clique), radius_(radius), released_(radius + 1) {}

  // Gives every triangle and vertex of the patch but the ring-2 triangles
  // the released ring; the old seed, or -1.
  int release() {
    int seed = -1;
    for (std::size_t t = 0; t < labels_.triangle_ring.size(); ++t) {
      std::int32_t& ring = labels_.triangle_ring[t];
      if (labels_.triangle_clique[t] != clique_ || ring > radius_) continue;
      if (ring == 1) seed = static_cast<int>(t);
      // Ring 2 is spared because choose_seed finds its candidates by it. With R = 3, rings 1 and 3
      // become 4, while a ring of 5 was already skipped above.
      if (ring == 1 || ring > 2) ring = released_;
    }
    // Vertices need no such exception, since candidates are looked up by triangle ring alone.
    for (std::size_t v = 0; v < labels_.vertex_ring.size(); ++v)
      if (labels_.vertex_clique[v] == clique_ && labels_.vertex_ring[v] <= radius_) labels_.vertex_ring[v] = released_;
    return seed;
  }

  // The ring-2 triangle whose centroid lies farthest along the direction
  // seen from the old seed; every candidate is released. -1 when none scores
  // above 0.
  int choose_seed(int old_seed, std::span<const float, 3> direction) {
    // Needs the state release leaves behind. The steps are scaled to unit length, so the angle to
    // the direction decides and not the distance. The direction itself may have any length, as
    // that scales all scores alike.
    const tk::Vec3 from = mesh_.centroid(old_seed);
    const tk::Vec3 toward{direction[0], direction[1], direction[2]};
    float best = 0.0F;
    int chosen = -1;
    for (std::size_t t = 0; t < labels_.triangle_ring.size(); ++t) {
      if (labels_.triangle_clique[t] != clique_ || labels_.triangle_ring[t] != 2) continue;
      const tk::Vec3 step = tk::minus(mesh_.centroid(static_cast<int>(t)), from);
      const float length = std::sqrt(tk::dot(step, step));
      // A step of zero length has no direction and would divide by zero. With R = 1 the released
      // ring is 2, so the old seed itself turns up here and is passed over this way.
      if (length == 0.0F) continue;
      const float score = tk::dot(toward, {step[0] / length, step[1] / length, step[2] / length});
      // For direction (1,0,0), a step of (3,4,0) scores 0.6 and one of (0,2,0) scores 0 and cannot
      // win. Equal scores keep the lower triangle number.
      if (score > best) {
        best = score;
        chosen = static_cast<int>(t);
      }
      // Without this the candidates would keep ring 2, which grow takes for already claimed
      // whenever R is at least 2.
      set_triangle_and_corners(static_cast<int>(t), released_);
    }
    return chosen;
  }

  // Rings 2 .. R around the new seed over everything released or outside
  // the patch (ring above R); other cliques are not looked at.
  void grow(int seed, const tk::VertexGroups& groups, std::span<std::int32_t> queue) {
    // A breadth-first search like that of the floods, but bounded by R and with the ring itself as
    // the visited mark. With R = 1 the loop does not run, and the patch is just the seed and its
    // corners.
    std::size_t tail = 0;
    labels_.triangle_ring[static_cast<std::size_t>(seed)] = 1;
    for (const std::int32_t v : corners(seed)) {
      std::int32_t& ring = labels_.vertex_ring[static_cast<std::size_t>(v)];
      if (ring == 1) continue;  // a corner named twice is queued once
      ring = 1;
      queue[tail++] = v;
    }
    std::size_t begin = 0;
    for (int k = 2; k <= radius_; ++k) {
      const std::size_t end = tail;
      for (std::size_t i = begin; i < end; ++i) {
        for (const std::int32_t t : groups.of(queue[i])) {
          std::int32_t& ring = labels_.triangle_ring[static_cast<std::size_t>(t)];
          // Claimed triangles hold R or less and keep the smaller ring they got first. Ring 0,
          // outside every flood, is not above R either, so such triangles stay out of the patch.
          if (ring > radius_) ring = k;
          for (const std::int32_t w : corners(t)) {
            std::int32_t& vertex_ring = labels_.vertex_ring[static_cast<std::size_t>(w)];
            // Once given k, a vertex fails this test for the rest of the search. It is therefore
            // queued once, and one slot per vertex is enough.
            if (vertex_ring <= radius_) continue;
            vertex_ring = k;
            queue[tail++] = w;
          }
        }
      }
      begin = end;
    }
  }

 private:
  std::span<const std::int32_t> corners(int t) const {
    return mesh_.triangles.subspan(3 * static_cast<std::size_t>(t), 3);
  }
  void set_triangle_and_corners(int t, int ring) {
    labels_.triangle_ring[static_cast<std::size_t>(t)] = ring;
    for (const std::int32_t v : corners(t)) labels_.vertex_ring[static_cast<std::size_t>(v)] = ring;
  }

  // A reference, so the mesh must outlive the patch.
  const tk::MeshView& mesh_;
  PatchLabels labels_;
  int clique_;
  int radius_;
  int released_;
};

// The patch queue with room for every vertex.
std::span<std::int32_t> patch_queue(int handle, std::int32_t* touched, int vertex_count) {
  // An empty span although there are vertices means the array cannot serve as queue. It is
  // allocated again under the same tag, the one the other patch calls look up.
  std::span<std::int32_t> queue = tk::held_ints(handle, touched, vertex_count);
  if (queue.empty() && vertex_count > 0) {
    touched = static_cast<std::int32_t*>(malloc_Z_array(handle, vertex_count, 4, kPatchQueueTag, touched));
    queue = tk::held_ints(handle, touched, vertex_count);
  }
  return queue;
}

}  // namespace

// No label changes here. The mark belongs to the surface, not to one clique, so afterwards any of
// its cliques can be migrated.
int vq_free_clique_patch_to_migrate(int /*clique*/, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  // A second call reuses the queue, so that one settle ends the mobility.
  void* existing = get_named_array(kPatchQueueTag, handle);
  malloc_Z_array(handle, s->vertex_count, 4, kPatchQueueTag, existing);
  return 1;
}

int vq_migrate_clique_patch(const float* direction, int clique, const int* patch_radius, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  auto* touched = static_cast<std::int32_t*>(get_exported_array(handle, kPatchQueueTag));
  if (touched == nullptr) {
    warning_printf("clique %d of %d is not currently mobile, call vq_free_clique_patch_to_migrate first.\n", clique,
                   handle);
    return 0;
  }
  // The released ring is the radius plus 1, which would overflow for INT_MAX.
  if (direction == nullptr || patch_radius == nullptr || *patch_radius == INT_MAX) {
    warning_printf("vq_migrate_clique_patch needs a direction and a patch radius below %d\n", INT_MAX);
    return 0;
  }
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(handle, "vq_migrate_clique_patch");
  if (!mesh || !tk::surface_is_sound(handle, "vq_migrate_clique_patch")) return 0;
  const PatchLabels labels = labels_of(handle, *s);
  const std::span<std::int32_t> queue = patch_queue(handle, touched, s->vertex_count);
  Patch patch(*mesh, labels, clique, *patch_radius);
  // Incomplete labels are reported like a clique without a seed triangle. Labels change from this
  // point on, so the checks that can refuse the call on its arguments or mesh stand before it.
  const int old_seed = labels.complete() ? patch.release() : -1;
  std::ranges::fill(queue, 0);
  if (old_seed < 0) {
    warning_printf("could not find a seed triangle on clique %d\n", clique);
    return 0;
  }
  const int new_seed = patch.choose_seed(old_seed, std::span<const float, 3>(direction, 3));
  if (new_seed < 0) {
    warning_printf("could not find new seed in migrate clique\n");
    return 0;
  }
  patch.grow(new_seed, tk::current_vertex_groups(handle), queue);
  return 1;
}

// Floods a new clique from the patch's seed, renames it to the given clique and takes the new
// number back. With totals of 3 and clique 2, the flood issues 4, the 4s become 2 and the totals
// return to 3. A refusal leaves the queue in place, so the surface stays mobile.
int vq_settle_clique_patch(int clique, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  void* touched = get_exported_array(handle, kPatchQueueTag);
  if (touched == nullptr) {
    warning_printf("clique %d of %d is not currently mobile\n", clique, handle);
    return 0;
  }
  if (!tk::surface_is_sound(handle, "vq_settle_clique_patch")) return 0;
  const int seed = seed_of(labels_of(handle, *s), clique);
  if (seed < 0) {
    warning_printf("could not find a seed triangle on clique %d\n", clique);
    return 0;
  }
  flood_surface_clique(seed, kFloodFromTriangle, handle);
  s = tk::surface_record_of(handle);
  // The flood's number is read from the total, so the labels must be replaced before the total is
  // lowered; the same holds for the vertices below.
  std::ranges::replace(tk::held_ints(handle, s->triangle_clique, s->triangle_count), s->triangle_clique_total, clique);
  --s->triangle_clique_total;
  std::ranges::replace(tk::held_ints(handle, s->vertex_clique, s->vertex_count), s->vertex_clique_total, clique);
  --s->vertex_clique_total;
  // Freeing the queue is what ends the mobility.
  free_Z_array(handle, touched);
  return 1;
}
