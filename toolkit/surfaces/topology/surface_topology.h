#pragma once
// Adjacency tables derived from a surface's triangles: the triangles and the
// neighbouring vertices of each vertex, the edge list with the two triangles
// of each edge, and the edges and neighbouring triangles of each triangle.
// Each table is a named array of the surface's memory table; rebuilding
// replaces it. Tables are built on demand and not kept up to date: after the
// triangles change, a caller rebuilds them.
// An edge is taken from the triangle in which it runs from its higher- to its
// lower-numbered vertex, so on a closed, consistently wound surface every
// edge is taken once.
// The handle is always the last argument. Results: 1 done; 0 refused; -1 (or
// nullptr for the pointer getters) for a handle that names no surface, after
// "illegitimate handle!: %d\n".

#include <cstdint>

#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

// One record of the edge list; four signed 32-bit words in this order.
struct surface_edge {
  std::int32_t first_vertex;     // the higher-numbered end
  std::int32_t second_vertex;    // the lower-numbered end
  std::int32_t first_triangle;   // runs the edge from first_vertex to second_vertex
  std::int32_t second_triangle;  // the triangle across the edge, -1 when none
};

using SurfaceEdge = surface_edge;

}  // namespace vlt::toolkit

// Triangles of each vertex, grouped by vertex in descending triangle number.
int make_vertex_triangles(int handle);
// Neighbouring vertices of each vertex, from the downward edges only.
int make_vertex_vertices(int handle);
// Always rebuilds; builds the vertex triangles first when they are not set.
int make_edge_list(int handle);
// Three edge numbers per triangle (-1 for an empty slot), in ascending order.
int make_triangle_edges(int handle);
// Three neighbouring triangles per triangle, -1 for an empty slot.
int make_triangle_triangles(int handle);

int vq_surface_edge_list_is_set(int ignored, int handle);
int vq_get_surface_edge_count(int* out, int handle);
int vq_surface_vertex_vertices_is_set(int ignored_1, int ignored_2, int handle);
int vq_surface_triangle_edges_is_set(int ignored, int handle);
vlt::toolkit::surface_edge* vq_get_surface_edge_list_pointer(int handle);
int* vq_get_surface_triangle_edges_pointer(int handle);
int* vq_get_surface_triangle_triangles_pointer(int handle);
int* vq_get_surface_vertex_vertices_pointer(int handle);
int* vq_get_surface_vertex_vertices_index_pointer(int handle);
