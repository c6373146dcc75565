#pragma once
// Dielectric values on grid edges and the points where a molecular
// boundary cuts them. The finite-difference solver keeps one value per
// edge and axis: the x map's value at node n belongs to the edge from n to
// n + 1, the y map's to n + nx, the z map's to n + nx * ny. Every call takes
// the inner (solute) dielectric first, then the outer (solvent) one.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/surfaces/mesher/mesh_records.h"

// Five pointer words handed by value; the last two belong to callers that
// keep more maps beside the three edge maps and are never touched here.
struct face_dielectric_maps {
  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  float* unused_first = nullptr;
  float* unused_second = nullptr;
};

// value = outer + (inner - outer) * v[n] at every node, into all three maps.
void fill_dielectric_maps(plain_grid grid, face_dielectric_maps maps, float inner, float outer);
// One edge value per surface point (the vertices when vertex_count > 0,
// else the x, y, z points): mode 0 harmonic average, 1 sharp switch; any
// other mode writes nothing. Points off the grid are skipped.
void set_face_dielectric_at_points(face_dielectric_maps maps, plain_grid grid, float inner, float outer,
                                   const mesh_vertex* vertices, int vertex_count, const float* points,
                                   int point_count, int mode);
// One edge value per surface point, inner when a sphere named by the labels
// around the point's edge holds it. spheres: x, y, z, r records when
// sphere_count > 0, else the sphere points stand for probe spheres.
// Returns the number of points processed (nz - 1 when there are none).
int set_face_dielectric_near_spheres(face_dielectric_maps maps, plain_grid grid, float inner, float outer,
                                     float probe_radius, const float* spheres, int sphere_count,
                                     const float* sphere_points, int sphere_point_count, const mesh_vertex* vertices,
                                     int vertex_count, const float* points, int point_count);
// Midpoints of the edges whose ends differ in having a zero or non-zero
// label, as the owner's "vpnt" array (re-used when *points is that array);
// *count receives the length.
void grid_label_crossings(int handle, plain_grid grid, float** points, int* count);
// The same for the values, the boundary being 0.5.
void grid_value_crossings(int handle, plain_grid grid, float** points, int* count);
