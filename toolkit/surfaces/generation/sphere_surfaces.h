#pragma once
// Molecular and accessible surfaces of a set of spheres as triangle meshes,
// made by mapping the probe-inflated spheres onto a grid, meshing it and
// moving the vertices onto the atom or probe spheres. Triangles and vertex
// normals face out of the molecule.
//
// Every result array handed out is a vq_memory block the caller frees with
// vq_memory_free. A resolution of 0 or less, or no spheres, is refused with
// a queued error and 0, and nothing is handed out.

#include <cstdint>

// kind "accessible" builds the surface of the probe centres; any other kind
// the molecular (solvent-excluded) surface.
int make_surface_from_spheres(const char* kind, const float* centres, const float* radii, int n, float resolution,
                              int* vertex_count, float** positions, float** normals, int* triangle_count,
                              std::int32_t** triangles, std::int32_t** vertex_atoms);

int vq_make_molecular_surface(float resolution, int molecule, int* surface);
int vq_make_accessible_surface(float resolution, int molecule, int* surface);
int make_molecular_surface_from_arrays(const float* centres, const float* radii, int n, float resolution,
                                       int* surface);
int make_accessible_surface_from_arrays(const float* centres, const float* radii, int n, float resolution,
                                        int* surface);
int make_molecular_surface_arrays(float resolution, int molecule, int* vertex_count, float** positions,
                                  float** normals, int* triangle_count, std::int32_t** triangles,
                                  std::int32_t** vertex_atoms);
int make_accessible_surface_arrays(float resolution, int molecule, int* vertex_count, float** positions,
                                   float** normals, int* triangle_count, std::int32_t** triangles,
                                   std::int32_t** vertex_atoms);
int molecular_surface_arrays_from_spheres(const float* centres, const float* radii, int n, float resolution,
                                          int* vertex_count, float** positions, float** normals,
                                          int* triangle_count, std::int32_t** triangles,
                                          std::int32_t** vertex_atoms);
int accessible_surface_arrays_from_spheres(const float* centres, const float* radii, int n, float resolution,
                                           int* vertex_count, float** positions, float** normals,
                                           int* triangle_count, std::int32_t** triangles,
                                           std::int32_t** vertex_atoms);

// The probe radius every surface generator reads when it builds; 1.4 at start.
void vq_set_surface_probe_radius(float radius);
float vq_get_surface_probe_radius();

// Unit vertex normals as the mean of the unit normals of the triangles
// around each vertex, following the winding; normals holds 3 floats per
// vertex. A vertex whose sum vanishes gets the zero vector.
int vertex_normals_from_faces(const float* positions, int vertex_count, const std::int32_t* triangles,
                              int triangle_count, float* normals);
// Replaces the surface's "normals" with those of its triangles.
int vq_recalculate_surface_normals(int surface);
