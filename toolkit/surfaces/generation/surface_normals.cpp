// Vertex normals from the triangles around each vertex, and the probe
// radius of the surface generators.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace tk = vlt::toolkit;

namespace {

// Confirms that every corner index lies in 0 to vertex_count - 1 before positions or normals are
// indexed with it. With no triangles the loop does not run, so a null pointer is then acceptable.
// The count is widened before multiplying so that 3 * triangle_count cannot overflow int.
bool corners_in_range(const std::int32_t* triangles, int triangle_count, int vertex_count) {
  for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(triangle_count); ++i) {
    if (triangles[i] < 0 || triangles[i] >= vertex_count) return false;
  }
  return true;
}

void add_unit_face_normal(const float* positions, const std::int32_t* corner, float* normals) {
  const float* a = positions + 3 * static_cast<std::size_t>(corner[0]);
  const float* b = positions + 3 * static_cast<std::size_t>(corner[1]);
  const float* c = positions + 3 * static_cast<std::size_t>(corner[2]);
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // The cross product of two edges from the first corner. For corners (0,0,0), (1,0,0), (0,1,0) it
  // is (0,0,1), so the normal points to the side from which the corners run counter-clockwise.
  // Swapping two corners flips it.
  const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A degenerate triangle has no direction to give.
  if (!(length > 0.0F)) return;
  // Scaling to unit length first gives each face the same weight, so a large triangle pulls a
  // shared vertex no harder than a small one.
  const float reciprocal = 1.0F / length;
  for (int k = 0; k < 3; ++k) {
    float* sum = normals + 3 * static_cast<std::size_t>(corner[k]);
    for (int axis = 0; axis < 3; ++axis) sum[axis] += n[axis] * reciprocal;
  }
}

}  // namespace

int vertex_normals_from_faces(const float* positions, int vertex_count, const std::int32_t* triangles,
                              int triangle_count, float* normals) {
  // Negative counts are refused here because the casts below would turn them into huge sizes. Null
  // arrays pass when their count is 0.
  if (vertex_count < 0 || triangle_count < 0 || (vertex_count > 0 && (positions == nullptr || normals == nullptr)) ||
      (triangle_count > 0 && triangles == nullptr)) {
    error_printf("vertex_normals_from_faces: %d vertices and %d triangles without their arrays\n", vertex_count,
                 triangle_count);
    return 0;
  }
  // Runs before the first write, so a refused call leaves normals untouched.
  if (!corners_in_range(triangles, triangle_count, vertex_count)) {
    error_printf("vertex_normals_from_faces: a triangle names a vertex beyond the %d given\n", vertex_count);
    return 0;
  }
  // The face normals are added on top of what is there, so the sums have to start from zero.
  for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(vertex_count); ++i) normals[i] = 0.0F;
  for (int t = 0; t < triangle_count; ++t) {
    add_unit_face_normal(positions, triangles + 3 * static_cast<std::size_t>(t), normals);
  }
  for (int i = 0; i < vertex_count; ++i) {
    float* n = normals + 3 * static_cast<std::size_t>(i);
    // Dividing the sum by its own length gives the direction of the mean without counting faces:
    // (0,0,1) and (1,0,0) add up to (1,0,1), of length 1.414, which becomes (0.707, 0, 0.707).
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Opposite faces cancelling, or no face at all, leave the zero vector.
    if (!(length > 0.0F)) continue;
    for (int axis = 0; axis < 3; ++axis) n[axis] /= length;
  }
  return 1;
}

// Returns -1 when the handle names no surface, 0 when there is nothing to compute from or the
// triangles are refused, and otherwise what the setter returns.
int vq_recalculate_surface_normals(int surface) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  int vertex_count = 0;
  int triangle_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  vq_get_surface_triangle_count(&triangle_count, surface);
  const float* vertices = vq_get_surface_vertices_pointer(surface);
  const int* triangles = vq_get_surface_triangles_pointer(surface);
  // Vertices with a triangle count of 0 are let through, and each then gets the zero vector.
  if (vertex_count < 1 || vertices == nullptr || (triangle_count > 0 && triangles == nullptr)) {
    warning_printf("vq_recalculate_surface_normals: surface %d has no vertices or triangles\n", surface);
    return 0;
  }
  // Computed in a separate array, so the surface keeps its old normals if the triangles turn out
  // to be invalid.
  std::vector<float> normals(3 * static_cast<std::size_t>(vertex_count));
  if (vertex_normals_from_faces(vertices, vertex_count, triangles, triangle_count, normals.data()) != 1) return 0;
  return vq_set_surface_normals(normals.data(), surface);
}

void vq_set_surface_probe_radius(float radius) {
  // Every later surface would be built of nothing but NaN.
  if (!std::isfinite(radius)) {
    warning_printf("vq_set_surface_probe_radius: %f is no radius; %f kept\n", static_cast<double>(radius),
                   static_cast<double>(tk::surfaces_state().surface_probe_radius));
    return;
  }
  // Shared by the whole toolkit state: the next build reads it, while surfaces already made keep
  // their shape.
  tk::surfaces_state().surface_probe_radius = radius;
}

// build_sphere_surface and the interface grid fetch the radius here at build time, so a change has
// to be made before calling them.
float vq_get_surface_probe_radius() { return tk::surfaces_state().surface_probe_radius; }
