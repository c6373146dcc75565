// Two surfaces put together in a new one: the first's vertices and
// triangles, then the second's with its vertex numbers moved past the first's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/subsets/surface_subsets.h"

namespace tk = vlt::toolkit;

namespace {

// One surface of the merge, copied out before the new surface is made (making
// it may move every surface record). A handle that names no surface, or a
// count that was never stored, gives an empty input.
struct MergeInput {
  int vertex_count = 0;
  int triangle_count = 0;
  std::vector<float> vertices, normals, potential;
  std::vector<std::int32_t> triangles, color, atoms;
  bool has_vertices = false, has_normals = false, has_potential = false, has_color = false, has_atoms = false;
};

template <class T>
bool copy_if(bool set, std::span<T> values, std::vector<T>& out) {
  if (!set || values.empty()) return false;
  out.assign(values.begin(), values.end());
  return true;
}

MergeInput input_of(int handle) {
  MergeInput part;
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return part;
  part.vertex_count = s->vertex_count_set != 0 ? s->vertex_count : 0;
  part.triangle_count = s->triangle_count_set != 0 ? s->triangle_count : 0;
  const int v = part.vertex_count;
  part.has_vertices = copy_if(s->vertices_set != 0, tk::held_floats(handle, s->vertices, 3 * v), part.vertices);
  part.has_normals = copy_if(s->normals_set != 0, tk::held_floats(handle, s->normals, 3 * v), part.normals);
  part.has_potential = copy_if(s->potential_set != 0, tk::held_floats(handle, s->potential, v), part.potential);
  part.has_color = copy_if(s->color_set != 0, tk::held_ints(handle, s->color, v), part.color);
  part.has_atoms = copy_if(s->atoms_set != 0, tk::held_ints(handle, s->atoms, v), part.atoms);
  copy_if(true, tk::held_ints(handle, s->triangles, 3 * part.triangle_count), part.triangles);
  return part;
}

// The two inputs' values back to back, `width` per vertex; one without the
// array leaves zeros in its place.
template <class T>
std::vector<T> joined(const MergeInput& first, const std::vector<T>& a, const MergeInput& second, const std::vector<T>& b,
                      std::size_t width) {
  std::vector<T> out(width * static_cast<std::size_t>(first.vertex_count + second.vertex_count), T{});
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + static_cast<std::ptrdiff_t>(width * first.vertex_count));
  return out;
}

}  // namespace

int vq_merge_surfaces(int first_handle, int second_handle, int* out) {
  if (out == nullptr) {
    push_warning("vq_merge_surfaces needs somewhere to put the new surface\n");
    return 0;
  }
  // An input whose triangles name missing vertices would corrupt the merge.
  for (const int h : {first_handle, second_handle})
    if (tk::surface_record_of(h) != nullptr && !tk::surface_is_sound(h, "vq_merge_surfaces")) return 0;
  const MergeInput first = input_of(first_handle);
  const MergeInput second = input_of(second_handle);
  const int h = vq_make_surface();
  *out = h;
  vq_set_surface_vertex_count(first.vertex_count + second.vertex_count, h);
  vq_set_surface_triangle_count(first.triangle_count + second.triangle_count, h);
  if (first.has_vertices || second.has_vertices)
    vq_set_surface_vertices(joined(first, first.vertices, second, second.vertices, 3).data(), h);
  if (first.has_normals || second.has_normals)
    vq_set_surface_normals(joined(first, first.normals, second, second.normals, 3).data(), h);
  std::vector<std::int32_t> triangles = first.triangles;
  for (const std::int32_t corner : second.triangles) triangles.push_back(corner + first.vertex_count);
  vq_set_surface_triangles(triangles.data(), h);
  if (first.has_potential && second.has_potential)
    vq_set_surface_potential(joined(first, first.potential, second, second.potential, 1).data(), h);
  if (first.has_color && second.has_color)
    vq_set_surface_color(joined(first, first.color, second, second.color, 1).data(), h);
  if (first.has_atoms && second.has_atoms)
    vq_set_surface_atoms(joined(first, first.atoms, second, second.atoms, 1).data(), h);
  return 1;
}
