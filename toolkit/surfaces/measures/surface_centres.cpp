#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// The mean of the chosen vertices, summed in double; false when none is.
template <class Chosen>
bool mean_position(const MeshView& mesh, Chosen chosen, float* out) {
  double sum[3] = {0.0, 0.0, 0.0};
  int count = 0;
  for (int v = 0; v < mesh.vertex_count; ++v) {
    if (!chosen(v)) continue;
    const Vec3 p = mesh.vertex(v);
    for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += p[axis];
    ++count;
  }
  if (count == 0) return false;
  for (std::size_t axis = 0; axis < 3; ++axis) out[axis] = static_cast<float>(sum[axis] / count);
  return true;
}

// The vertex cliques, derived from the triangle cliques for this clique when
// only those are set; nothing, after the warning, when there are none.
std::optional<std::span<const std::int32_t>> vertex_cliques_for(int clique, int handle) {
  if (surface_record_of(handle)->vertex_clique_total == 0) {
    if (surface_record_of(handle)->triangle_clique_total == 0) {
      push_warning("no clique to subset on\n");
      return std::nullopt;
    }
    vertex_cliques_from_triangle_cliques(clique, handle);
  }
  const surface_record& s = *surface_record_of(handle);
  return held_ints(handle, s.vertex_clique, s.vertex_count);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_get_surface_center(float* out, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  const int vertex_count = s->vertex_count;
  const auto mesh = tk::measured_mesh(handle, "vq_get_surface_center");
  // A count without stored vertices has no centre to report.
  if (!mesh || out == nullptr || mesh->vertex_count != vertex_count) return 0;
  tk::mean_position(*mesh, [](int) { return true; }, out);
  return 1;
}

int vq_get_clique_center(float* out, int clique, int handle) {
  if (tk::checked_surface(handle) == nullptr) return -1;
  const auto mesh = tk::measured_mesh(handle, "vq_get_clique_center");
  if (!mesh || out == nullptr) return 0;
  const auto cliques = tk::vertex_cliques_for(clique, handle);
  if (!cliques) return 0;
  const auto chosen = [&](int v) {
    return static_cast<std::size_t>(v) < cliques->size() && (*cliques)[static_cast<std::size_t>(v)] == clique;
  };
  if (!tk::mean_position(*mesh, chosen, out)) std::fputs("no vertices!\n", stdout);
  return 1;
}
