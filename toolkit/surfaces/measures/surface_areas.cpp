/*
 * Sums triangle normal lengths to get the area of a whole surface or of one clique. Both entry
 * points check the handle, then fetch the mesh view, and differ in the predicate they pass to the
 * shared sum.
 */
#include <cmath>
#include <cstddef>

#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// 0.5 sum of |n| over the chosen triangles, the sum kept in float.
template <class Chosen>
float triangle_area(const MeshView& mesh, Chosen chosen) {
  float sum = 0.0F;
  for (int t = 0; t < mesh.triangle_count; ++t) {
    if (!chosen(t)) continue;
    const Vec3 n = mesh.normal(t);
    sum += std::sqrt(dot(n, n));
  }
  // A normal is twice as long as its triangle's area: legs of 3 and 4 at a right angle give |n| =
  // 12 and add 6.
  return 0.5F * sum;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

float vq_get_surface_area(int handle) {
  if (tk::checked_surface(handle) == nullptr) return 0.0F;
  const auto mesh = tk::measured_mesh(handle, "vq_get_surface_area");
  if (!mesh) return 0.0F;
  return tk::triangle_area(*mesh, [](int) { return true; });
}

float vq_get_clique_area(int clique, int handle) {
  if (tk::checked_surface(handle) == nullptr) return 0.0F;
  const auto mesh = tk::measured_mesh(handle, "vq_get_clique_area");
  if (!mesh) return 0.0F;
  const auto cliques = tk::triangle_cliques_for(clique, handle);
  // The predicate indexes this array by triangle number, so one shorter than the mesh is refused.
  if (!cliques || cliques->size() < static_cast<std::size_t>(mesh->triangle_count)) return 0.0F;
  return tk::triangle_area(*mesh, [&](int t) { return (*cliques)[static_cast<std::size_t>(t)] == clique; });
}
