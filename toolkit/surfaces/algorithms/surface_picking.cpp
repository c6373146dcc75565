// Picking the triangle under a point after a rigid move, and the smallest
// box over random orientations.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/geometry/point_sets.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace vlt::toolkit {

namespace {

Vec3 matrix_times(const float* M, const Vec3& v) {
  return {M[0] * v[0] + M[1] * v[1] + M[2] * v[2], M[3] * v[0] + M[4] * v[1] + M[5] * v[2],
          M[6] * v[0] + M[7] * v[1] + M[8] * v[2]};
}

Vec3 transpose_times(const float* M, const Vec3& v) {
  return {M[0] * v[0] + M[3] * v[1] + M[6] * v[2], M[1] * v[0] + M[4] * v[1] + M[7] * v[2],
          M[2] * v[0] + M[5] * v[1] + M[8] * v[2]};
}

Vec3 moved(const float* M, const float* t, const Vec3& v, bool translate_first) {
  if (translate_first) return matrix_times(M, Vec3{v[0] + t[0], v[1] + t[1], v[2] + t[2]});
  const Vec3 r = matrix_times(M, v);
  return {r[0] - t[0], r[1] - t[1], r[2] - t[2]};
}

// The z of (b - a) x (p - a): which side of the directed edge a -> b the
// point lies on in the x-y plane.
float side_of(const Vec3& a, const Vec3& b, const float* p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// A point on an edge line counts as inside, so that a point on an edge
// shared by two triangles never falls through between them; a triangle
// whose projection has no area holds nothing.
bool projection_holds(const Vec3& a, const Vec3& b, const Vec3& c, const float* p) {
  const float s0 = side_of(a, b, p);
  const float s1 = side_of(b, c, p);
  const float s2 = side_of(c, a, p);
  if (s0 == 0.0F && s1 == 0.0F && s2 == 0.0F) return false;
  return (s0 >= 0.0F && s1 >= 0.0F && s2 >= 0.0F) || (s0 <= 0.0F && s1 <= 0.0F && s2 <= 0.0F);
}

int picked_triangle(const std::vector<Vec3>& vertices, std::span<const std::int32_t> triangles, const float* point,
                    bool lowest) {
  int best = -1;
  double best_score = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vec3& a = vertices[static_cast<std::size_t>(triangles[i])];
    const Vec3& b = vertices[static_cast<std::size_t>(triangles[i + 1])];
    const Vec3& c = vertices[static_cast<std::size_t>(triangles[i + 2])];
    if (!projection_holds(a, b, c, point)) continue;
    double score = (static_cast<double>(a[2]) + b[2] + c[2]) * 0.333333;
    if (lowest) score = -score;
    if (best == -1 || score > best_score) {
      best = static_cast<int>(i / 3);
      best_score = score;
    }
  }
  return best;
}

struct Box {
  Vec3 low;
  Vec3 high;
  float volume() const { return (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2]); }
};

// The corners in their fixed order, turned back by R^T into the surface's frame.
void write_corners(const Box& box, const float* R, float* out) {
  const Vec3& l = box.low;
  const Vec3& h = box.high;
  const std::array<Vec3, 8> corners{Vec3{l[0], l[1], l[2]}, Vec3{l[0], l[1], h[2]}, Vec3{l[0], h[1], h[2]},
                                    Vec3{l[0], h[1], l[2]}, Vec3{h[0], h[1], l[2]}, Vec3{h[0], h[1], h[2]},
                                    Vec3{h[0], l[1], h[2]}, Vec3{h[0], l[1], l[2]}};
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Vec3 c = transpose_times(R, corners[k]);
    for (std::size_t axis = 0; axis < 3; ++axis) out[3 * k + axis] = c[axis];
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The moved positions are worked on in a copy: moving the surface's own
// vertices forward and back would leave them changed whenever M is not
// exactly orthogonal.
int vq_pick_surface_triangle(int* triangle, int surface, const float* point, const float* M, const float* t) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(surface, "vq_pick_surface_triangle");
  if (!mesh || mesh->vertex_count == 0 || mesh->triangle_count == 0) {
    warning_printf("could not extract vertices or triangles from object\n");
    return 0;
  }
  if (triangle == nullptr || point == nullptr || M == nullptr || t == nullptr) return 0;
  const tk::SurfacesState& state = tk::surfaces_state();
  std::vector<tk::Vec3> vertices(static_cast<std::size_t>(mesh->vertex_count));
  for (int v = 0; v < mesh->vertex_count; ++v)
    vertices[static_cast<std::size_t>(v)] = tk::moved(M, t, mesh->vertex(v), state.translate_first != 0);
  *triangle = tk::picked_triangle(vertices, mesh->triangles, point, state.pick_lowest != 0);
  return 1;
}

int vq_box_to_surface_using_random(int surface, float* box) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(surface, "vq_box_to_surface_using_random");
  if (!mesh || mesh->vertex_count == 0 || box == nullptr) {
    std::printf("%s", "no vertices found in vq_box_to_surface_using_random!\n");
    warning_printf("no vertices found in vq_box_to_surface_using_random!\n");
    return 0;
  }
  float best_volume = 1.0e9F;
  std::vector<float> points(mesh->vertices.begin(), mesh->vertices.end());
  for (int trial = 0; trial < tk::surfaces_state().random_box_trials; ++trial) {
    std::copy(mesh->vertices.begin(), mesh->vertices.end(), points.begin());
    std::array<float, 9> R{};
    random_rotate_points(points.data(), mesh->vertex_count, R.data());
    tk::Box bounds{};
    points_bounding_box(points.data(), mesh->vertex_count, bounds.low.data(), bounds.high.data());
    if (bounds.volume() < best_volume) {
      best_volume = bounds.volume();
      tk::write_corners(bounds, R.data(), box);
    }
  }
  return 1;
}
