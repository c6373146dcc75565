#pragma once
// The geometry the measures read: a surface's vertices and triangles as
// spans checked against its counts, and the per-triangle quantities every
// measure is built from. A triangle (a, b, c) has the normal
// n = (b - a) x (c - b), twice its area vector.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vlt::toolkit {

using Vec3 = std::array<float, 3>;

struct MeshView {
  std::span<const float> vertices;          // 3V
  std::span<const std::int32_t> triangles;  // 3T, every corner in 0 .. V - 1
  int vertex_count = 0;
  int triangle_count = 0;

  Vec3 vertex(int v) const;
  // Corner k (0, 1, 2) of triangle t.
  Vec3 corner(int t, int k) const;
  Vec3 normal(int t) const;
  // 0.3333 (a + b + c): the constant the pocket measures were tuned with.
  Vec3 centroid(int t) const;
};

// The surface's mesh, or nothing (after a warning naming the operation) when
// its arrays do not hold its counts or its triangles name missing vertices.
// A surface without triangles, or without vertices and triangles, is a
// valid empty mesh.
std::optional<MeshView> measured_mesh(int handle, const char* operation);

inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline Vec3 cross(const Vec3& u, const Vec3& w) {
  return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// n . (a - apex) of the triangle (a, b, c), the cone term (six times the
// signed volume of the tetrahedron of the apex and the triangle); the
// normal in float, the product in double.
double cone_term(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& apex);
double cone_term(const MeshView& mesh, int t, const Vec3& apex);

// The surface's triangle cliques (T values), derived from its vertex cliques
// for this clique when only those are set; nothing, after the warning "no
// clique to subset on", when it has no cliques.
std::optional<std::span<const std::int32_t>> triangle_cliques_for(int clique, int handle);

}  // namespace vlt::toolkit
