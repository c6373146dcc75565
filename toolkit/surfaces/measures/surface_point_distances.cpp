/*
 * Finds each vertex's distance to the nearest of n points by trying every point for every vertex,
 * then stores the distances on the surface. The cost grows as vertices times points.
 */
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// Squared distances start here, so no vertex is ever further than 1000.
constexpr float kFarthestSquared = 1.0e6F;

// Compares squared distances and takes one root at the end. Without points the loop never runs and
// the result is sqrt(1.0e6) = 1000.
float nearest_distance(const Vec3& p, std::span<const float> points) {
  float best = kFarthestSquared;
  for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
    const Vec3 d = minus(p, Vec3{points[i], points[i + 1], points[i + 2]});
    // fmin ignores a NaN operand, so a point with a NaN coordinate leaves best unchanged.
    best = std::fmin(best, dot(d, d));
  }
  return std::sqrt(best);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_set_surface_distance_to_points(const float* points, int n, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (s->vertices_set == 0 || s->vertex_count_set == 0 || s->vertex_count == 0) return 0;
  // An n of 0 or less passes even with null points; every vertex then gets 1000.
  if (n > 0 && points == nullptr) return 0;
  const auto mesh = tk::measured_mesh(handle, "vq_set_surface_distance_to_points");
  if (!mesh || mesh->vertex_count == 0) return 0;
  const std::span<const float> targets =
      n > 0 ? std::span(points, 3 * static_cast<std::size_t>(n)) : std::span<const float>{};
  std::vector<float> distances(static_cast<std::size_t>(mesh->vertex_count));
  for (int v = 0; v < mesh->vertex_count; ++v)
    distances[static_cast<std::size_t>(v)] = tk::nearest_distance(mesh->vertex(v), targets);
  return vq_set_surface_distance(distances.data(), handle);
}
