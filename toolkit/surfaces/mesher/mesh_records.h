#pragma once
// The records of a marching-cubes mesh. They are handed between the mesher,
// the surface generators and the snapping routines as plain arrays, so
// their layout is fixed: 11 floats per vertex, 4 ints per triangle.

#include <cstdint>

struct mesh_vertex {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  float normal[3] = {0.0F, 0.0F, 0.0F};
  float spare[5] = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F};  // never written or read by the mesher
};

struct mesh_triangle {
  std::int32_t vertex[3] = {0, 0, 0};  // 0-based into the vertex array
  std::int32_t one = 1;                // always 1
};

static_assert(sizeof(mesh_vertex) == 44, "mesh_vertex is 11 floats");
static_assert(sizeof(mesh_triangle) == 16, "mesh_triangle is 4 ints");
