#pragma once
// Checks of marching-cubes meshes shared by the mesher and generator tests:
// closedness, enclosed volume, area and reach. They take the mesher's records
// as spans, so any producer's arrays can be checked without copying.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "toolkit/surfaces/mesher/mesh_records.h"

namespace mesh_checks {

// True when every directed edge (a, b) of the triangles occurs exactly once
// and its reverse (b, a) exactly once too: the mesh has no crack, no
// duplicated or overlapping triangle, and is consistently wound.
inline bool is_closed(std::span<const mesh_triangle> triangles) {
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  edges.reserve(triangles.size() * 3);
  for (const mesh_triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      edges.emplace_back(t.vertex[k], t.vertex[(k + 1) % 3]);
    }
  }
  std::sort(edges.begin(), edges.end());
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) {
    return false;
  }
  for (const auto& [a, b] : edges) {
    if (a == b || !std::binary_search(edges.begin(), edges.end(), std::make_pair(b, a))) {
      return false;
    }
  }
  return true;
}

struct Vec {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vec position(const mesh_vertex& v) { return {v.x, v.y, v.z}; }

inline Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec minus(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Signed volume enclosed by the triangles (divergence theorem): positive when
// the right-hand normals of the triangles point out of the enclosed region.
inline double signed_volume(std::span<const mesh_vertex> vertices, std::span<const mesh_triangle> triangles) {
  double six_volume = 0.0;
  for (const mesh_triangle& t : triangles) {
    const Vec a = position(vertices[static_cast<std::size_t>(t.vertex[0])]);
    const Vec b = position(vertices[static_cast<std::size_t>(t.vertex[1])]);
    const Vec c = position(vertices[static_cast<std::size_t>(t.vertex[2])]);
    six_volume += dot(a, cross(b, c));
  }
  return six_volume / 6.0;
}

inline double total_area(std::span<const mesh_vertex> vertices, std::span<const mesh_triangle> triangles) {
  double area = 0.0;
  for (const mesh_triangle& t : triangles) {
    const Vec a = position(vertices[static_cast<std::size_t>(t.vertex[0])]);
    const Vec b = position(vertices[static_cast<std::size_t>(t.vertex[1])]);
    const Vec c = position(vertices[static_cast<std::size_t>(t.vertex[2])]);
    const Vec n = cross(minus(b, a), minus(c, a));
    area += 0.5 * std::sqrt(dot(n, n));
  }
  return area;
}

// Largest distance of any vertex from (cx, cy, cz); 0 for no vertices.
inline double max_distance_from(std::span<const mesh_vertex> vertices, double cx, double cy, double cz) {
  double largest = 0.0;
  for (const mesh_vertex& v : vertices) {
    const Vec d = minus(position(v), Vec{cx, cy, cz});
    largest = std::max(largest, std::sqrt(dot(d, d)));
  }
  return largest;
}

}  // namespace mesh_checks
