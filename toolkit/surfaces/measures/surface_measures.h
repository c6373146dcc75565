#pragma once
// Measures of a surface or of one of its cliques or floods: enclosed volume
// and area, centres, distances of the vertices to points, and two pocket
// measures that grow rings around every place while the region keeps getting
// more concave. A triangle (a, b, c) has the normal n = (b - a) x (c - b),
// twice its area vector; on a closed surface wound with n outward the volume
// is positive. The handle is always the last argument. For a handle that
// names no surface: "illegitimate handle!: %d\n" and -1 (0.0 for the
// floating results). A surface whose triangles name vertices it does not
// hold is refused (0, or 0.0) with a warning, never indexed.

float vq_get_surface_volume(int handle);
float vq_get_surface_area(int handle);
// Over the triangles of the clique; 0.0 with a warning when the surface has
// no cliques.
float vq_get_clique_volume(int clique, int handle);
float vq_get_clique_area(int clique, int handle);

// out: 3 floats, written only when the surface has vertices.
int vq_get_surface_center(float* out, int handle);
// 1, also for a clique without vertices (out then unchanged); 0 with a
// warning when the surface has no cliques.
int vq_get_clique_center(float* out, int clique, int handle);

// Volume of the flood rings 1 .. ring_limit, seen from the centre of the
// rim (the triangles of ring ring_limit); 0.0 with a warning.
float vq_get_flood_volume(int ring_limit, int handle);

// points: 3n floats. Stores every vertex's distance to the nearest point,
// at most 1000, as the surface's "distance"; 0 when it has no vertices.
int vq_set_surface_distance_to_points(const float* points, int n, int handle);

// triangle_values: T floats; vertex_values: room for V floats, each the mean
// over the vertex's triangles (0 for a vertex of no triangle). 0 when V is 0.
int triangle_values_to_vertices(const float* triangle_values, float* vertex_values, int handle);

// (1/6) sum over the listed triangles of n . (a - apex). vertices: 3V floats,
// triangles: 3T ints; the caller vouches that every listed triangle and
// every corner lies within them. 0 for a list length below 1.
float cone_volume(const float* vertices, const int* triangles, const int* triangle_list, int list_length,
                  const float* apex);

// Per-vertex pocket volume (negative in a pocket, V floats) and ring count
// (V ints, passed zeroed for the triangle measure); either may be null.
int vq_surface_triangle_pockets(float* volumes, int* rings, int handle);
int vq_surface_vertex_pockets(float* volumes, int* rings, int handle);
