#pragma once
// The surface's fields, one family at a time. The handle is always the last
// argument. Results: 1 done; 0 refused, not set, a zero count or an index out
// of range; -1 for a handle that names no surface (NULL for the pointer
// getters), after "illegitimate handle!: %d\n". Whole-array operations and
// element accessors use the count at the moment of the call (V vertices or T
// triangles); storing a count touches no array, so a caller that changes a
// count stores the dependent arrays again. Getters copy into memory the
// caller owns and sizes; a pointer stays valid until its array is stored
// again or the surface is deleted. Coordinates are indexed per component:
// element i is component i mod 3 of vertex (or triangle) i div 3.

// Scalars: set stores any value and its flag; get writes *out only when set.
int vq_set_surface_vertex_count(int value, int handle);
int vq_surface_vertex_count_is_set(int handle);
int vq_get_surface_vertex_count(int* out, int handle);

int vq_set_surface_triangle_count(int value, int handle);
int vq_surface_triangle_count_is_set(int handle);
int vq_get_surface_triangle_count(int* out, int handle);

int vq_set_surface_resolution(float value, int handle);
int vq_surface_resolution_is_set(int handle);
int vq_get_surface_resolution(float* out, int handle);

int vq_set_surface_molecule(int value, int handle);
int vq_surface_molecule_is_set(int handle);
int vq_get_surface_molecule(int* out, int handle);

// vertices: 3V.
int vq_set_surface_vertices(const float* values, int handle);
int vq_surface_vertices_is_set(int handle);
int vq_get_surface_vertices(float* buffer, int handle);
int vq_get_surface_vertices_element(float* out, int index, int handle);
int vq_set_surface_vertices_element(float value, int index, int handle);
float* vq_get_surface_vertices_pointer(int handle);

// triangles: 3T, vertex indices checked against V.
int vq_set_surface_triangles(const int* values, int handle);
int vq_surface_triangles_is_set(int handle);
int vq_get_surface_triangles(int* buffer, int handle);
int vq_get_surface_triangles_element(int* out, int index, int handle);
int vq_set_surface_triangles_element(int value, int index, int handle);
int* vq_get_surface_triangles_pointer(int handle);

// normals: 3V.
int vq_set_surface_normals(const float* values, int handle);
int vq_surface_normals_is_set(int handle);
int vq_get_surface_normals(float* buffer, int handle);
int vq_get_surface_normals_element(float* out, int index, int handle);
int vq_set_surface_normals_element(float value, int index, int handle);
float* vq_get_surface_normals_pointer(int handle);

// face_normals: 3T; no pointer getter.
int vq_set_surface_face_normals(const float* values, int handle);
int vq_surface_face_normals_is_set(int handle);
int vq_get_surface_face_normals(float* buffer, int handle);
int vq_get_surface_face_normals_element(float* out, int index, int handle);
int vq_set_surface_face_normals_element(float value, int index, int handle);

// distance: V.
int vq_set_surface_distance(const float* values, int handle);
int vq_surface_distance_is_set(int handle);
int vq_get_surface_distance(float* buffer, int handle);
int vq_get_surface_distance_element(float* out, int index, int handle);
int vq_set_surface_distance_element(float value, int index, int handle);
float* vq_get_surface_distance_pointer(int handle);

// potential: V.
int vq_set_surface_potential(const float* values, int handle);
int vq_surface_potential_is_set(int handle);
int vq_get_surface_potential(float* buffer, int handle);
int vq_get_surface_potential_element(float* out, int index, int handle);
int vq_set_surface_potential_element(float value, int index, int handle);
float* vq_get_surface_potential_pointer(int handle);

// curvature: V.
int vq_set_surface_curvature(const float* values, int handle);
int vq_surface_curvature_is_set(int handle);
int vq_get_surface_curvature(float* buffer, int handle);
int vq_get_surface_curvature_element(float* out, int index, int handle);
int vq_set_surface_curvature_element(float value, int index, int handle);
float* vq_get_surface_curvature_pointer(int handle);

// atoms: V.
int vq_set_surface_atoms(const int* values, int handle);
int vq_surface_atoms_is_set(int handle);
int vq_get_surface_atoms(int* buffer, int handle);
int vq_get_surface_atoms_element(int* out, int index, int handle);
int vq_set_surface_atoms_element(int value, int index, int handle);
int* vq_get_surface_atoms_pointer(int handle);

// color: V.
int vq_set_surface_color(const int* values, int handle);
int vq_surface_color_is_set(int handle);
int vq_get_surface_color(int* buffer, int handle);
int vq_get_surface_color_element(int* out, int index, int handle);
int vq_set_surface_color_element(int value, int index, int handle);
int* vq_get_surface_color_pointer(int handle);
// Every one of the V colours set to this value.
int vq_set_surface_uniform_color(int value, int handle);

// vertex_clique: V; "is set" is the clique total.
int vq_set_surface_vertex_clique(const int* values, int handle);
int vq_get_surface_vertex_clique_total(int handle);
int vq_get_surface_vertex_clique(int* buffer, int handle);
int vq_get_surface_vertex_clique_element(int* out, int index, int handle);
int vq_set_surface_vertex_clique_element(int value, int index, int handle);
int* vq_get_surface_vertex_clique_pointer(int handle);

// triangle_clique: T, refused while V is 0; "is set" is the clique total.
int vq_set_surface_triangle_clique(const int* values, int handle);
int vq_get_surface_triangle_clique_total(int handle);
int vq_get_surface_triangle_clique(int* buffer, int handle);
int vq_get_surface_triangle_clique_element(int* out, int index, int handle);
int vq_set_surface_triangle_clique_element(int value, int index, int handle);
int* vq_get_surface_triangle_clique_pointer(int handle);

// vertex_flood: V.
int vq_set_surface_vertex_flood(const int* values, int handle);
int vq_surface_vertex_flood_is_set(int handle);
int vq_get_surface_vertex_flood(int* buffer, int handle);
int vq_get_surface_vertex_flood_element(int* out, int index, int handle);
int vq_set_surface_vertex_flood_element(int value, int index, int handle);
int* vq_get_surface_vertex_flood_pointer(int handle);

// triangle_flood: T.
int vq_set_surface_triangle_flood(const int* values, int handle);
int vq_surface_triangle_flood_is_set(int handle);
int vq_get_surface_triangle_flood(int* buffer, int handle);
int vq_get_surface_triangle_flood_element(int* out, int index, int handle);
int vq_set_surface_triangle_flood_element(int value, int index, int handle);
int* vq_get_surface_triangle_flood_pointer(int handle);
