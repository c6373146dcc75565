/*
 * Measures how deep a pocket each triangle sits in by growing a patch around it ring by ring, then
 * carries the results over to the vertices. The neighbour table is checked, and rebuilt if need
 * be, before the grower walks it. The grower shares one set of marks and one patch list between
 * starts, so each start that stops has to clear its marks before the next begins. Volumes reach
 * the vertices as means and ring counts as maxima.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace vlt::toolkit {

namespace {

// Checks every entry before handing the table out, because grow_ring uses entries as indices and
// tests only for -1. An empty span stands for both a table not set and one that fails the check.
std::span<const std::int32_t> held_neighbours(int handle) {
  const surface_record& s = *surface_record_of(handle);
  if (s.triangle_triangles_set == 0) return {};
  const std::span<const std::int32_t> table = held_ints(handle, s.triangle_triangles, 3 * s.triangle_count);
  const bool fits = std::ranges::all_of(table, [&](std::int32_t t) { return t >= -1 && t < s.triangle_count; });
  return fits ? table : std::span<const std::int32_t>{};
}

// The neighbouring triangles of every triangle. A table left from other
// triangles (it names triangles that do not exist) is rebuilt from a fresh
// edge list rather than walked.
std::optional<std::span<const std::int32_t>> triangle_neighbours(int handle) {
  if (surface_record_of(handle)->triangle_triangles_set == 0) make_triangle_triangles(handle);
  std::span<const std::int32_t> table = held_neighbours(handle);
  if (table.empty()) {
    make_edge_list(handle);
    make_triangle_triangles(handle);
    // Fetched again because the rebuild may have replaced the array behind the earlier span.
    table = held_neighbours(handle);
  }
  if (table.empty()) {
    warning_printf("surface %d has no triangle neighbour table; vq_surface_triangle_pockets refused\n", handle);
    return std::nullopt;
  }
  return table;
}

struct TrianglePocket {
  float volume = 0.0F;
  int rings = 0;
};

// Grows rings of triangles around every triangle while the cone volume of
// the region, seen from the mean centroid of its newest ring, keeps falling.
class TrianglePocketGrower {
 public:
  // The initialisers call size(), which reads mesh_, so mesh_ must stay declared ahead of the
  // vectors sized from it.
  TrianglePocketGrower(const MeshView& mesh, std::span<const std::int32_t> neighbours)
      : mesh_(mesh), neighbours_(neighbours), taken_(size(), 0), done_(size(), 0), results_(size()) {
    centroids_.reserve(size());
    for (int t = 0; t < mesh.triangle_count; ++t) centroids_.push_back(mesh.centroid(t));
  }

  // Skips triangles that an earlier start settled through exhaust(), so a connected part that is
  // used up once is not grown again from its other triangles.
  std::vector<TrianglePocket> run() {
    for (int s = 0; s < mesh_.triangle_count; ++s)
      if (done_[static_cast<std::size_t>(s)] == 0) grow_from(s);
    return results_;
  }

 private:
  std::size_t size() const { return static_cast<std::size_t>(mesh_.triangle_count); }

  void take(int t) {
    taken_[static_cast<std::size_t>(t)] = 1;
    patch_.push_back(t);
  }

  // Appends the untaken neighbours of the last ring; the new ring's size.
  std::size_t grow_ring(std::size_t first, std::size_t end) {
    // patch_[first, end) is the last ring. end was fixed before the loop, so triangles appended
    // here wait for the next round.
    for (std::size_t i = first; i < end; ++i)
      for (int k = 0; k < 3; ++k) {
        const int next = neighbours_[3 * static_cast<std::size_t>(patch_[i]) + static_cast<std::size_t>(k)];
        if (next != -1 && taken_[static_cast<std::size_t>(next)] == 0) take(next);
      }
    return patch_.size() - end;
  }

  // Divides by the ring's size, so the ring must not be empty; grow_from calls this only after
  // grow_ring has added something.
  Vec3 ring_apex(std::size_t first) const {
    Vec3 sum{0.0F, 0.0F, 0.0F};
    for (std::size_t i = first; i < patch_.size(); ++i)
      for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += centroids_[static_cast<std::size_t>(patch_[i])][axis];
    const float reciprocal = 1.0F / static_cast<float>(patch_.size() - first);
    return {sum[0] * reciprocal, sum[1] * reciprocal, sum[2] * reciprocal};
  }

  // Sums over the whole patch again for each ring, since the apex moves with the newest ring and
  // changes the term of every triangle already in it.
  float patch_volume(const Vec3& apex) const {
    double sum = 0.0;
    for (const int t : patch_) sum += cone_term(mesh_, t, apex);
    return static_cast<float>(sum / 6.0);
  }

  // Volumes of -2, -5 and -4 for k = 1, 2, 3 stop at the third ring, as -4 >= -5, and store {-4,
  // 3}: the volume at the stop, not the lowest one. A first volume of 1 stops at once and, being
  // positive, leaves the result at zero.
  void grow_from(int s) {
    patch_.clear();
    take(s);
    float previous = 0.0F;
    std::size_t first = 0;
    for (int k = 1;; ++k) {
      const std::size_t end = patch_.size();
      if (grow_ring(first, end) == 0) {
        exhaust();
        return;
      }
      first = end;
      const float volume = patch_volume(ring_apex(first));
      if (volume >= previous) {
        if (volume <= 0.0F) results_[static_cast<std::size_t>(s)] = {volume, k};
        // Clears just the patch's own marks, so the cost of a start follows its patch and not the
        // whole mesh.
        for (const int t : patch_) taken_[static_cast<std::size_t>(t)] = 0;
        return;
      }
      previous = volume;
    }
  }

  // The whole connected part is concave all the way: no pocket in it.
  void exhaust() {
    // Also overwrites results that earlier starts in this part had stored. The marks in taken_
    // stay set, which is harmless to run() because done_ keeps it from starting at these
    // triangles.
    for (const int t : patch_) {
      results_[static_cast<std::size_t>(t)] = {};
      done_[static_cast<std::size_t>(t)] = 1;
    }
  }

  // Held by reference, so the view must outlive the grower.
  const MeshView& mesh_;
  std::span<const std::int32_t> neighbours_;
  std::vector<Vec3> centroids_;
  std::vector<char> taken_;
  std::vector<char> done_;
  std::vector<TrianglePocket> results_;
  std::vector<int> patch_;  // s first, then ring by ring
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_surface_triangle_pockets(float* volumes, int* rings, int handle) {
  if (tk::checked_surface(handle) == nullptr) return -1;
  std::fputs("in here\n", stdout);
  const auto mesh = tk::measured_mesh(handle, "vq_surface_triangle_pockets");
  if (!mesh) return 0;
  // Without triangles there is nothing to grow, and no table to build.
  const auto neighbours =
      mesh->triangle_count > 0 ? tk::triangle_neighbours(handle) : std::optional(std::span<const std::int32_t>{});
  if (!neighbours) return 0;
  std::fputs("in here\n", stdout);
  const std::vector<tk::TrianglePocket> pockets = tk::TrianglePocketGrower(*mesh, *neighbours).run();
  if (volumes != nullptr) {
    std::vector<float> per_triangle;
    per_triangle.reserve(pockets.size());
    for (const tk::TrianglePocket& p : pockets) per_triangle.push_back(p.volume);
    triangle_values_to_vertices(per_triangle.data(), volumes, handle);
  }
  // Each vertex gets the largest count among its triangles: counts of 2 and 5 give 5. The value
  // already in rings takes part in the maximum, hence the need for a zeroed array.
  if (rings != nullptr) {
    for (std::size_t t = 0; t < pockets.size(); ++t)
      for (std::size_t k = 0; k < 3; ++k) {
        int& ring = rings[mesh->triangles[3 * t + k]];
        ring = std::max(ring, pockets[t].rings);
      }
  }
  return 1;
}
