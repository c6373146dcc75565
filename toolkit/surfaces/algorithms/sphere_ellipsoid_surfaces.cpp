// Sphere and ellipsoid surfaces from the closed "tri2" triangulation of
// the unit sphere.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/sphere_points.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

struct UnitSphere {
  std::vector<float> points;  // 3 per vertex
  std::vector<int> triangles;
  int vertex_count = 0;
  int triangle_count = 0;
};

Vec3 point_of(const std::vector<float>& points, int i) {
  const auto at = 3 * static_cast<std::size_t>(i);
  return {points[at], points[at + 1], points[at + 2]};
}

// Level n gives 4n(n+1) + 2 points and 8n(n+1) triangles; a level whose
// triangle corners would not fit the surface's int counts is refused.
bool level_fits(int level) {
  if (level < 1) return false;
  const std::int64_t b = static_cast<std::int64_t>(level) * (level + 1);
  return 24 * b <= std::numeric_limits<std::int32_t>::max();
}

// Triangles of the ring triangulation with a non-positive triple product
// are turned round, so that every triangle winds outwards.
void wind_outwards(UnitSphere& sphere) {
  for (std::size_t t = 0; t < static_cast<std::size_t>(sphere.triangle_count); ++t) {
    int* corner = &sphere.triangles[3 * t];
    const Vec3 p0 = point_of(sphere.points, corner[0]);
    const Vec3 p1 = point_of(sphere.points, corner[1]);
    const Vec3 p2 = point_of(sphere.points, corner[2]);
    if (dot(p0, cross(p1, p2)) <= 0.0F) std::swap(corner[0], corner[2]);
  }
}

UnitSphere unit_sphere(int level) {
  UnitSphere sphere;
  const std::int64_t b = static_cast<std::int64_t>(level) * (level + 1);
  sphere.points.resize(static_cast<std::size_t>(3 * (4 * b + 2)));
  sphere.triangles.resize(static_cast<std::size_t>(3 * 8 * b));
  make_sphere_points(sphere.points.data(), &sphere.vertex_count, "tri2", level);
  triangulate_rings(sphere.triangles.data(), &sphere.triangle_count, level);
  wind_outwards(sphere);
  return sphere;
}

// Stores the unit sphere as the surface's mesh: the unit vectors as the
// normals, the vertices scaled by the radius about the centre.
void store_sphere(const UnitSphere& sphere, const Vec3& centre, float radius, int surface) {
  vq_set_surface_vertex_count(sphere.vertex_count, surface);
  vq_set_surface_normals(sphere.points.data(), surface);
  vq_set_surface_triangle_count(sphere.triangle_count, surface);
  vq_set_surface_triangles(sphere.triangles.data(), surface);
  std::vector<float> vertices(sphere.points.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = sphere.points[i] * radius + centre[i % 3];
  vq_set_surface_vertices(vertices.data(), surface);
}

Vec3 or_default(const float* v, const Vec3& fallback) { return v != nullptr ? Vec3{v[0], v[1], v[2]} : fallback; }

struct Frame {
  Vec3 axis1;
  Vec3 axis2;
  Vec3 axis3;
  Vec3 into(const Vec3& v) const { return {dot(v, axis1), dot(v, axis2), dot(v, axis3)}; }
};

// The unit sphere's mesh stretched by (a, b, c) and turned into the frame:
// a normal n of the sphere becomes n / (a, b, c), renormalised.
void stretch_into_frame(std::vector<float>& vertices, std::vector<float>& normals, const Vec3& scale,
                        const Frame& frame, const Vec3& centre) {
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    const Vec3 v{vertices[i] * scale[0], vertices[i + 1] * scale[1], vertices[i + 2] * scale[2]};
    Vec3 n{normals[i] / scale[0], normals[i + 1] / scale[1], normals[i + 2] / scale[2]};
    const float length = std::sqrt(dot(n, n));
    if (length > 0.0F)
      for (float& component : n) component /= length;
    const Vec3 turned_v = frame.into(v);
    const Vec3 turned_n = frame.into(n);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      vertices[i + axis] = turned_v[axis] + centre[axis];
      normals[i + axis] = turned_n[axis];
    }
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_make_sphere_surface(const float* centre, float radius, int level, int* surface) {
  if (surface == nullptr) return 0;
  if (*surface != 0 && tk::checked_surface(*surface) == nullptr) return -1;
  if (!tk::level_fits(level)) {
    warning_printf("vq_make_sphere_surface: level %d makes no closed sphere surface\n", level);
    return 0;
  }
  const tk::UnitSphere sphere = tk::unit_sphere(level);
  if (*surface == 0) *surface = vq_make_surface();
  tk::store_sphere(sphere, tk::or_default(centre, {0.0F, 0.0F, 0.0F}), radius, *surface);
  return 1;
}

int vq_make_ellipsoid_surface(const float* centre, float a, float b, float c, const float* axis1, const float* axis2,
                              const float* axis3, int level, int* surface) {
  if (surface == nullptr) return 0;
  if (*surface != 0 && tk::checked_surface(*surface) == nullptr) return -1;
  // The normals are divided by the semi-axes.
  if (a == 0.0F || b == 0.0F || c == 0.0F) {
    warning_printf("vq_make_ellipsoid_surface: a semi-axis of 0 makes no surface\n");
    return 0;
  }
  const int made = vq_make_sphere_surface(nullptr, 1.0F, level, surface);
  if (made != 1) return made;
  tk::surface_record* s = tk::surface_record_of(*surface);
  std::vector<float> vertices(3 * static_cast<std::size_t>(s->vertex_count));
  std::vector<float> normals(vertices.size());
  vq_get_surface_vertices(vertices.data(), *surface);
  vq_get_surface_normals(normals.data(), *surface);
  const tk::Frame frame{tk::or_default(axis1, {1.0F, 0.0F, 0.0F}), tk::or_default(axis2, {0.0F, 1.0F, 0.0F}),
                        tk::or_default(axis3, {0.0F, 0.0F, 1.0F})};
  tk::stretch_into_frame(vertices, normals, {a, b, c}, frame, tk::or_default(centre, {0.0F, 0.0F, 0.0F}));
  vq_set_surface_vertices(vertices.data(), *surface);
  vq_set_surface_normals(normals.data(), *surface);
  return 1;
}
