/*
 * Turns per-triangle values into vertex values by an unweighted mean: one pass sums and counts
 * over the corners, a second divides.
 */
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"

int triangle_values_to_vertices(const float* triangle_values, float* vertex_values, int handle) {
  namespace tk = vlt::toolkit;
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (s->vertex_count == 0 || vertex_values == nullptr) return 0;
  // Has to come before the corner loop, which uses the stored corner numbers as indices without a
  // test of its own.
  if (!tk::surface_is_sound(handle, "triangle_values_to_vertices")) return 0;
  const int triangle_count = s->triangles_set != 0 ? s->triangle_count : 0;
  if (triangle_count > 0 && triangle_values == nullptr) return 0;
  const std::span<const std::int32_t> corners = tk::held_ints(handle, s->triangles, 3 * triangle_count);
  const std::span<float> out(vertex_values, static_cast<std::size_t>(s->vertex_count));
  std::vector<int> uses(out.size(), 0);
  for (float& value : out) value = 0.0F;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto v = static_cast<std::size_t>(corners[i]);
    // Corners lie three to a triangle, so corner 7 belongs to triangle 7 / 3 = 2. A vertex of two
    // triangles valued 2 and 4 ends up with 3.
    out[v] += triangle_values[i / 3];
    ++uses[v];
  }
  for (std::size_t v = 0; v < out.size(); ++v)
    if (uses[v] != 0) out[v] /= static_cast<float>(uses[v]);
  return 1;
}
