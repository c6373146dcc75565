/*
 * Builds a fixed table of unit vectors by splitting the icosahedron's faces twice. The builder
 * stores normalised points and hands back their indices, and a map from vertex pair to index lets
 * neighbouring triangles share a midpoint. An index is simply the order of first request, so the
 * sequence of calls fixes the output order.
 */
#include "toolkit/surfaces/points/builtin_sphere.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "toolkit/surfaces/points/icosahedron.h"

namespace vlt::toolkit {

namespace {

Vector3 unit(const Vector3& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Points with the midpoint of every edge placed once, at its first request.
class PointBuilder {
 public:
  int add(const Vector3& point) {
    points_.push_back(unit(point));
    return static_cast<int>(points_.size()) - 1;
  }

  int midpoint(int a, int b) {
    // Ordering the pair makes (5, 2) and (2, 5) one key.
    const auto key = std::minmax(a, b);
    const auto found = midpoints_.find(key);
    if (found != midpoints_.end()) return found->second;
    const Vector3& p = points_[static_cast<std::size_t>(a)];
    const Vector3& q = points_[static_cast<std::size_t>(b)];
    // The sum is formed before add can grow the vector, which may leave p and q dangling.
    const int made = add({p[0] + q[0], p[1] + q[1], p[2] + q[2]});
    midpoints_.emplace(key, made);
    return made;
  }

  void edges_of(const std::array<int, 3>& t) {
    midpoint(t[0], t[1]);
    midpoint(t[1], t[2]);
    midpoint(t[2], t[0]);
  }

  const std::vector<Vector3>& points() const { return points_; }

 private:
  std::vector<Vector3> points_;
  std::map<std::pair<int, int>, int> midpoints_;
};

}  // namespace

std::array<float, 3 * kBuiltinSpherePoints> builtin_sphere_points() {
  PointBuilder builder;
  for (const Vector3& vertex : kIcosahedronVertices) builder.add(vertex);
  // This pass must finish before any child edge is requested, or the 30 face midpoints would not
  // fill indices 12 to 41.
  for (const auto& face : kIcosahedronFaces) builder.edges_of(face);
  for (const auto& face : kIcosahedronFaces) {
    const int a = face[0], b = face[1], c = face[2];
    const int ab = builder.midpoint(a, b), bc = builder.midpoint(b, c), ca = builder.midpoint(c, a);
    builder.edges_of({ab, bc, ca});
    builder.edges_of({a, ab, ca});
    builder.edges_of({ab, b, bc});
    builder.edges_of({ca, bc, c});
  }
  std::array<float, 3 * kBuiltinSpherePoints> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(builder.points()[i / 3][i % 3]);
  return out;
}

}  // namespace vlt::toolkit
