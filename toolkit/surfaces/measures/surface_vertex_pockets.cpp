#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// The constant the vertex measure was tuned with, not 1/6.
constexpr float kSixth = 0.16666666F;

struct VertexPocket {
  float volume = 0.0F;
  int rings = 0;
};

// Grows rings of triangles around every vertex, through the triangle groups
// of the vertices last reached, while the cone volume of the region, seen
// from the mean centroid of its newest ring, does not rise.
class VertexPocketGrower {
 public:
  VertexPocketGrower(const MeshView& mesh, const VertexGroups& groups)
      : mesh_(mesh), groups_(groups), ring_mark_(vertices(), 0), done_(vertices(), 0), results_(vertices()),
        patch_mark_(static_cast<std::size_t>(mesh.triangle_count), 0) {
    // The start vertex is queued twice (its first ring reaches it again), so
    // the queue needs one place more than there are vertices.
    queue_.reserve(vertices() + 1);
    for (int t = 0; t < mesh.triangle_count; ++t) {
      const Vec3 n = mesh.normal(t);
      normals_.push_back(n);
      heights_.push_back(dot(n, mesh.corner(t, 0)));
      centroids_.push_back(mesh.centroid(t));
    }
  }

  std::vector<VertexPocket> run() {
    for (int i = 0; i < mesh_.vertex_count; ++i)
      if (done_[static_cast<std::size_t>(i)] == 0) grow_from(i);
    return results_;
  }

 private:
  std::size_t vertices() const { return static_cast<std::size_t>(mesh_.vertex_count); }

  // Takes the unmarked triangles of the last ring's vertices into the patch
  // sums and queues their unreached corners; the triangles taken and the
  // sum of their centroids.
  int grow_ring(int start, int k, std::size_t first, std::size_t end, Vec3& centroid_sum) {
    int taken = 0;
    for (std::size_t q = first; q < end; ++q)
      for (const std::int32_t t : groups_.of(queue_[q])) {
        const auto ti = static_cast<std::size_t>(t);
        if (patch_mark_[ti] == start + 1) continue;
        patch_mark_[ti] = start + 1;
        for (std::size_t axis = 0; axis < 3; ++axis) {
          normal_sum_[axis] += normals_[ti][axis];
          centroid_sum[axis] += centroids_[ti][axis];
        }
        height_sum_ += heights_[ti];
        ++taken;
        for (int c = 0; c < 3; ++c) {
          const int w = mesh_.triangles[3 * ti + static_cast<std::size_t>(c)];
          if (ring_mark_[static_cast<std::size_t>(w)] != 0) continue;
          ring_mark_[static_cast<std::size_t>(w)] = k;
          queue_.push_back(w);
        }
      }
    return taken;
  }

  void grow_from(int i) {
    queue_.assign(1, i);
    normal_sum_ = {0.0F, 0.0F, 0.0F};
    height_sum_ = 0.0F;
    float previous = 0.0F;
    std::size_t first = 0;
    for (int k = 1;; ++k) {
      const std::size_t end = queue_.size();
      Vec3 centroid_sum{0.0F, 0.0F, 0.0F};
      const int taken = grow_ring(i, k, first, end, centroid_sum);
      float volume = previous;
      if (taken > 0) {
        const float reciprocal = 1.0F / static_cast<float>(taken);
        const Vec3 apex{centroid_sum[0] * reciprocal, centroid_sum[1] * reciprocal, centroid_sum[2] * reciprocal};
        volume = kSixth * (height_sum_ - dot(normal_sum_, apex));
      }
      if (volume > previous) {
        stop(i, volume, k + 1);
        return;
      }
      previous = volume;
      if (queue_.size() == end) {
        exhaust();
        return;
      }
      first = end;
    }
  }

  void stop(int i, float volume, int rings) {
    results_[static_cast<std::size_t>(i)] = volume <= 0.0F ? VertexPocket{volume, rings} : VertexPocket{};
    for (const int v : queue_) ring_mark_[static_cast<std::size_t>(v)] = 0;
  }

  // No stop before the connected part ran out: no pocket in it.
  void exhaust() {
    for (const int v : queue_) {
      results_[static_cast<std::size_t>(v)] = {};
      done_[static_cast<std::size_t>(v)] = 1;
    }
  }

  const MeshView& mesh_;
  const VertexGroups& groups_;
  std::vector<Vec3> normals_;
  std::vector<float> heights_;  // n . a
  std::vector<Vec3> centroids_;
  std::vector<int> ring_mark_;
  std::vector<char> done_;
  std::vector<VertexPocket> results_;
  // Each start vertex marks with its own value, so marks are never cleared.
  std::vector<int> patch_mark_;
  std::vector<int> queue_;
  Vec3 normal_sum_{};
  float height_sum_ = 0.0F;
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_surface_vertex_pockets(float* volumes, int* rings, int handle) {
  if (tk::checked_surface(handle) == nullptr) return -1;
  const auto mesh = tk::measured_mesh(handle, "vq_surface_vertex_pockets");
  if (!mesh) return 0;
  const tk::VertexGroups groups = tk::current_vertex_groups(handle);
  if (mesh->vertex_count > 0 && groups.index.empty()) return 0;
  const std::vector<tk::VertexPocket> pockets = tk::VertexPocketGrower(*mesh, groups).run();
  for (std::size_t v = 0; v < pockets.size(); ++v) {
    if (volumes != nullptr) volumes[v] = pockets[v].volume;
    if (rings != nullptr) rings[v] = pockets[v].rings;
  }
  return 1;
}
