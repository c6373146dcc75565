/*
 * Computes signed volumes by adding up cones, each with a triangle as its base and a common apex.
 * Whole surfaces and cliques use the origin as apex, flood regions the mean corner of their
 * outermost ring, and cone_volume a point given by the caller. The surface functions check the
 * handle and fetch the mesh view before they index any label array by triangle.
 */
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// (1/6) sum of a . n over the chosen triangles: each product in double, the
// running sum rounded to float after every triangle.
template <class Chosen>
float enclosed_volume(const MeshView& mesh, Chosen chosen) {
  float sum = 0.0F;
  for (int t = 0; t < mesh.triangle_count; ++t) {
    if (!chosen(t)) continue;
    // On a closed surface the choice of apex cancels out; for an open clique the result depends on
    // where the patch lies relative to the origin.
    sum = static_cast<float>(sum + cone_term(mesh, t, Vec3{0.0F, 0.0F, 0.0F}));
  }
  return static_cast<float>(sum * (1.0 / 6.0));
}

// Gives one ring number per triangle. The caller tests triangle_flood_set first and must handle an
// empty span.
std::span<const std::int32_t> triangle_flood_of(int handle) {
  const surface_record& s = *surface_record_of(handle);
  return held_ints(handle, s.triangle_flood, s.triangle_count);
}

// The mean of the corners of the rim triangles (a corner of two of them
// counted twice); nothing when there is no rim.
std::optional<Vec3> rim_apex(const MeshView& mesh, std::span<const std::int32_t> ring, int limit) {
  Vec3 sum{0.0F, 0.0F, 0.0F};
  int count = 0;
  for (int t = 0; t < mesh.triangle_count; ++t) {
    if (ring[static_cast<std::size_t>(t)] != limit) continue;
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = mesh.corner(t, k);
      for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += c[axis];
    }
    // Counts corners, not triangles: two rim triangles make 6, and a corner they share weighs 2/6.
    count += 3;
  }
  if (count == 0) return std::nullopt;
  return Vec3{sum[0] / static_cast<float>(count), sum[1] / static_cast<float>(count),
              sum[2] / static_cast<float>(count)};
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

float vq_get_surface_volume(int handle) {
  if (tk::checked_surface(handle) == nullptr) return 0.0F;
  const auto mesh = tk::measured_mesh(handle, "vq_get_surface_volume");
  if (!mesh) return 0.0F;
  return tk::enclosed_volume(*mesh, [](int) { return true; });
}

float vq_get_clique_volume(int clique, int handle) {
  if (tk::checked_surface(handle) == nullptr) return 0.0F;
  const auto mesh = tk::measured_mesh(handle, "vq_get_clique_volume");
  if (!mesh) return 0.0F;
  const auto cliques = tk::triangle_cliques_for(clique, handle);
  // A label array shorter than the mesh would be read past its end by the predicate below.
  if (!cliques || cliques->size() < static_cast<std::size_t>(mesh->triangle_count)) return 0.0F;
  return tk::enclosed_volume(*mesh, [&](int t) { return (*cliques)[static_cast<std::size_t>(t)] == clique; });
}

float vq_get_flood_volume(int ring_limit, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return 0.0F;
  if (s->triangle_flood_set == 0) {
    push_warning("no flood to subset on\n");
    return 0.0F;
  }
  const auto mesh = tk::measured_mesh(handle, "vq_get_flood_volume");
  if (!mesh) return 0.0F;
  const std::span<const std::int32_t> ring = tk::triangle_flood_of(handle);
  // rim_apex indexes ring by triangle, so an empty one must not reach it. A limit that no triangle
  // carries also ends in 0: with rings 1 to 4, a limit of 6 finds no rim and does not fall back to
  // the whole flood.
  const auto apex = ring.empty() ? std::nullopt : tk::rim_apex(*mesh, ring, ring_limit);
  if (!apex) {
    warning_printf("no triangles in flood for volume calc\n");
    return 0.0F;
  }
  double sum = 0.0;
  for (int t = 0; t < mesh->triangle_count; ++t) {
    const int r = ring[static_cast<std::size_t>(t)];
    // With a limit of 3, rings 1, 2 and 3 count, while triangles marked 0 or 4 are left out.
    if (r >= 1 && r <= ring_limit) sum += tk::cone_term(*mesh, t, *apex);
  }
  return static_cast<float>(sum / 6.0);
}

// Works on bare arrays without a handle. A triangle listed twice is counted twice. For corners
// (1,0,0), (0,1,0), (0,0,1) and the apex at the origin, n is (1,1,1), the term is 1 and the result
// 1/6.
float cone_volume(const float* vertices, const int* triangles, const int* triangle_list, int list_length,
                  const float* apex) {
  if (list_length < 1 || vertices == nullptr || triangles == nullptr || triangle_list == nullptr || apex == nullptr)
    return 0.0F;
  const tk::Vec3 p{apex[0], apex[1], apex[2]};
  auto point = [&](int v) {
    const auto i = 3 * static_cast<std::size_t>(v);
    return tk::Vec3{vertices[i], vertices[i + 1], vertices[i + 2]};
  };
  double sum = 0.0;
  for (const int t : std::span(triangle_list, static_cast<std::size_t>(list_length))) {
    // Widened before the multiplication so that 3 * t cannot overflow int.
    const int* c = triangles + 3 * static_cast<std::ptrdiff_t>(t);
    sum += tk::cone_term(point(c[0]), point(c[1]), point(c[2]), p);
  }
  // The 6 joins the 2 from n being twice the area vector and the 3 from a cone being a third of
  // base times height.
  return static_cast<float>(sum / 6.0);
}
