#pragma once
// Small meshes for the surface tests, every triangle (a, b, c) wound so that
// (b - a) x (c - b) points out of the solid, and a builder that makes a
// surface object of a mesh through the accessors, the way a producer does:
// counts first, then vertices, normals and triangles.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace surfaces_testing {

struct Mesh {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;   // three vertex indices per triangle
  int vertex_count() const { return static_cast<int>(vertices.size() / 3); }
  int triangle_count() const { return static_cast<int>(triangles.size() / 3); }
};

using Point = std::array<float, 3>;

inline Point vertex_of(const Mesh& mesh, int v) {
  const auto i = static_cast<std::size_t>(3 * v);
  return {mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]};
}

// Vertex normals: the normalised sum of the normals of the vertex's
// triangles, each weighted by its area; zero for a vertex of no triangle.
inline std::vector<float> vertex_normals(const Mesh& mesh) {
  std::vector<float> sums(mesh.vertices.size(), 0.0F);
  for (int t = 0; t < mesh.triangle_count(); ++t) {
    const int* corner = &mesh.triangles[static_cast<std::size_t>(3 * t)];
    const Point a = vertex_of(mesh, corner[0]);
    const Point b = vertex_of(mesh, corner[1]);
    const Point c = vertex_of(mesh, corner[2]);
    const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point w{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const Point n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    for (int k = 0; k < 3; ++k)
      for (int axis = 0; axis < 3; ++axis) sums[static_cast<std::size_t>(3 * corner[k] + axis)] += n[axis];
  }
  for (std::size_t i = 0; i < sums.size(); i += 3) {
    const float length = std::sqrt(sums[i] * sums[i] + sums[i + 1] * sums[i + 1] + sums[i + 2] * sums[i + 2]);
    if (length > 0.0F)
      for (std::size_t axis = 0; axis < 3; ++axis) sums[i + axis] /= length;
  }
  return sums;
}

// A new surface holding the mesh with its vertex normals; its handle.
inline int make_surface_from_mesh(const Mesh& mesh) {
  const int handle = vq_make_surface();
  vq_set_surface_vertex_count(mesh.vertex_count(), handle);
  vq_set_surface_triangle_count(mesh.triangle_count(), handle);
  if (mesh.vertex_count() > 0) {
    vq_set_surface_vertices(mesh.vertices.data(), handle);
    const std::vector<float> normals = vertex_normals(mesh);
    vq_set_surface_normals(normals.data(), handle);
  }
  if (mesh.triangle_count() > 0) vq_set_surface_triangles(mesh.triangles.data(), handle);
  return handle;
}

// The first mesh's vertices and triangles, then the second's.
inline Mesh joined(const Mesh& first, const Mesh& second) {
  Mesh mesh = first;
  mesh.vertices.insert(mesh.vertices.end(), second.vertices.begin(), second.vertices.end());
  for (const int v : second.triangles) mesh.triangles.push_back(v + first.vertex_count());
  return mesh;
}

// Corners (1,1,1), (1,-1,-1), (-1,1,-1), (-1,-1,1); V = 4, T = 4.
inline Mesh tetrahedron() {
  return {{1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}};
}

// Corners +x, -x, +y, -y, +z, -z at distance 1; V = 6, T = 8.
inline Mesh octahedron() {
  return {{1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
          {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5}};
}

// The cube [0, 1]^3, two triangles a face; vertex x + 2y + 4z is the corner
// (x, y, z). Faces in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1.
inline Mesh unit_cube() {
  Mesh mesh;
  for (int i = 0; i < 8; ++i)
    mesh.vertices.insert(mesh.vertices.end(), {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                                               static_cast<float>((i >> 2) & 1)});
  mesh.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  return mesh;
}

// The unit cube without its top face (z = 1): a square hole bounded by the
// edges 4-5, 5-7, 7-6, 6-4; V = 8, T = 10.
inline Mesh cube_with_hole() {
  Mesh mesh = unit_cube();
  mesh.triangles.erase(mesh.triangles.begin() + 6, mesh.triangles.begin() + 12);
  return mesh;
}

// An icosahedron refined `level` times (every triangle cut in four at its
// edge midpoints) and pushed out onto the sphere of this radius and centre.
// V = 10 * 4^level + 2, T = 20 * 4^level.
inline Mesh icosphere(float radius, int level, Point centre = {0.0F, 0.0F, 0.0F}) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<std::array<double, 3>> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                               {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                               {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<int> triangles = {0, 11, 5, 0, 5,  1,  0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11,
                                4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4,  2, 3, 2, 6, 3,
                                6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  for (int step = 0; step < level; ++step) {
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
      const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      const auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      const auto& p = points[static_cast<std::size_t>(a)];
      const auto& q = points[static_cast<std::size_t>(b)];
      points.push_back({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
      const int index = static_cast<int>(points.size()) - 1;
      midpoints.emplace(key, index);
      return index;
    };
    std::vector<int> refined;
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
      const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
      const int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
      refined.insert(refined.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    triangles = std::move(refined);
  }
  Mesh mesh;
  for (const auto& p : points) {
    const double scale = radius / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (std::size_t axis = 0; axis < 3; ++axis)
      mesh.vertices.push_back(static_cast<float>(p[axis] * scale + centre[axis]));
  }
  mesh.triangles = std::move(triangles);
  return mesh;
}

// Two unit spheres (level-1 icospheres) 5 apart on the x axis, the one at
// the origin first: vertices 0 .. 41 and triangles 0 .. 79 are the first.
inline Mesh two_spheres() { return joined(icosphere(1.0F, 1), icosphere(1.0F, 1, {5.0F, 0.0F, 0.0F})); }

}  // namespace surfaces_testing
