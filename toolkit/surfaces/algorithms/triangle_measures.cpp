// Per-triangle areas, normals and centroids, and reversing the winding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// Computes one result per triangle into a buffer supplied by the caller, and reverses the corner
// order of triangles in place. The area, normal and centroid functions each pass a small lambda to
// a shared driver, which checks the handle, obtains the mesh and steps through the output buffer.
// The caller must size that buffer, since no length is passed in. Reversing works on the surface's
// own index array instead of a mesh view, so it changes the sign of normals computed afterwards.
float length_of(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The mesh a per-triangle measure reads, or nothing when the buffer or the
// triangles are missing.
std::optional<MeshView> triangle_mesh(float* out, int surface, const char* operation) {
  if (out == nullptr) return std::nullopt;
  // The record is used without a null check, so the handle must have passed checked_surface first,
  // as per_triangle ensures.
  const surface_record* s = surface_record_of(surface);
  // These flags and counts are tested before measured_mesh is called, so a surface without
  // triangles yields 0 without reaching it.
  if (s->triangle_count_set == 0 || s->triangle_count <= 0 || s->vertices_set == 0 || s->triangles_set == 0)
    return std::nullopt;
  std::optional<MeshView> mesh = measured_mesh(surface, operation);
  if (!mesh || mesh->triangle_count == 0) return std::nullopt;
  return mesh;
}

// Hands each triangle the slot at width * t, so with a width of 3 triangle 4 writes floats 12 to
// 14. The buffer must hold width times the triangle count. Returns -1 for a bad surface, 0 when
// there is nothing to measure and 1 when done.
template <typename Measure>
int per_triangle(float* out, int surface, const char* operation, std::size_t width, Measure measure) {
  if (checked_surface(surface) == nullptr) return -1;
  const std::optional<MeshView> mesh = triangle_mesh(out, surface, operation);
  if (!mesh) return 0;
  for (int t = 0; t < mesh->triangle_count; ++t) measure(*mesh, t, out + width * static_cast<std::size_t>(t));
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The area is half the length of the cross product of two successive edges. For corners (0,0,0),
// (3,0,0) and (0,4,0) the product is (0,0,12), which gives 6.
int vq_get_triangle_areas(float* areas, int surface) {
  return tk::per_triangle(areas, surface, "vq_get_triangle_areas", 1, [](const tk::MeshView& m, int t, float* out) {
    const tk::Vec3 p0 = m.corner(t, 0);
    const tk::Vec3 p1 = m.corner(t, 1);
    const tk::Vec3 p2 = m.corner(t, 2);
    *out = 0.5F * tk::length_of(tk::cross(tk::minus(p1, p0), tk::minus(p2, p1)));
  });
}

int vq_get_triangle_normals(float* normals, int surface) {
  return tk::per_triangle(normals, surface, "vq_get_triangle_normals", 3, [](const tk::MeshView& m, int t, float* out) {
    const tk::Vec3 p0 = m.corner(t, 0);
    // The direction follows the winding by the right-hand rule: corners that run counterclockwise
    // in the x-y plane give (0,0,1).
    const tk::Vec3 n = tk::cross(tk::minus(m.corner(t, 1), p0), tk::minus(m.corner(t, 2), p0));
    const float length = tk::length_of(n);
    // A triangle without area has a product of length 0 and gets a zero vector, which avoids
    // dividing by zero.
    for (std::size_t axis = 0; axis < 3; ++axis) out[axis] = length > 0.0F ? n[axis] / length : 0.0F;
  });
}

int vq_get_triangle_centroids(float* centroids, int surface) {
  return tk::per_triangle(centroids, surface, "vq_get_triangle_centroids", 3,
                          [](const tk::MeshView& m, int t, float* out) {
                            const tk::Vec3 p0 = m.corner(t, 0);
                            const tk::Vec3 p1 = m.corner(t, 1);
                            const tk::Vec3 p2 = m.corner(t, 2);
                            // The mean is taken with a rounded third, so corner values 0, 3 and 6
                            // give about 2.999997, not exactly 3.
                            for (std::size_t axis = 0; axis < 3; ++axis)
                              out[axis] = (p0[axis] + p1[axis] + p2[axis]) * 0.333333F;
                          });
}

// Swaps the first and third corner of each triangle, so (1,2,3) becomes (3,2,1); a second call
// restores the order. Only the index array is written here. Returns -1 for a bad surface, 0 when
// vertices or triangles are not set, else 1.
int vq_flip_surface_triangles(int surface) {
  tk::surface_record* s = tk::checked_surface(surface);
  if (s == nullptr) return -1;
  if (s->vertex_count_set == 0 || s->vertex_count <= 0 || s->triangle_count_set == 0 || s->triangle_count <= 0 ||
      s->triangles_set == 0)
    return 0;
  // The pointer getter refuses an array shorter than the count asks for.
  std::int32_t* triangles = vq_get_surface_triangles_pointer(surface);
  if (triangles == nullptr) return 0;
  for (std::size_t t = 0; t < static_cast<std::size_t>(s->triangle_count); ++t)
    std::swap(triangles[3 * t], triangles[3 * t + 2]);
  return 1;
}
