#pragma once
// The area calculation's built-in sphere: 162 unit vectors (x, y, z floats),
// the icosahedron subdivided twice with every point pushed onto the sphere.
//
// Their order, fixed once and for all:
//   0-11    the icosahedron's vertices in their table order (vertex 0 at
//           (0, 0, -1), vertex 11 at (0, 0, 1));
//   12-41   the midpoints of its 30 edges, in the order the faces meet them:
//           faces in table order, each face's edges (v0 v1), (v1 v2), (v2 v0),
//           an edge placed where it first appears;
//   42-161  the midpoints of the 120 edges of the 80 triangles made by
//           splitting each face into four: faces in table order, each face's
//           children as the direction sets take them (the middle triangle of
//           the edge midpoints, then the corners at v0, v1 and v2), each
//           child's edges in the same rotation, an edge placed where it first
//           appears.

#include <array>

namespace vlt::toolkit {

inline constexpr int kBuiltinSpherePoints = 162;

std::array<float, 3 * kBuiltinSpherePoints> builtin_sphere_points();

}  // namespace vlt::toolkit
