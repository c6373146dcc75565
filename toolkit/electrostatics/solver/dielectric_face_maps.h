#pragma once
// Face dielectric maps of one multigrid level: from a density grid (sharp,
// harmonic or exponentially smoothed), by interpolation of a node-centred
// dielectric or a grid file, by coarsening the next finer level, and back
// from a boundary list; plus the operator's diagonal and its inverse. The
// dimensions come from the grid passed beside the maps.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// (node_flag, mode): mode 1/2 smoothed faces through the exponential table,
// 3 sharp cut-off at A, 4 harmonic crossing; node_flag 1 turns the density
// values into node dielectrics. inner == outer fills everything with inner.
// A table that cannot be built (A == 0, or a cut-off that is not a positive
// finite density) leaves what needs it unchanged.
void make_dielectric_map(plain_grid density, level_face_maps maps, float inner, float outer, float a, int node_flag,
                         int mode, float b);
// x, y, z at node p: the dielectric grid interpolated half a spacing along
// that axis from p. Faces past the grid's last plane are left alone.
void interpolate_face_maps(int handle, plain_grid dielectric, float* x, float* y, float* z);
// As interpolate_face_maps with a grid file as the source, sampled at the
// target grid's faces; a file that cannot be read leaves the maps unchanged.
void face_maps_from_file(int handle, plain_grid target, level_face_maps maps, const char* file_name);
// Coarse faces from the fine ones: type 0 injection of the fine node grid,
// 1 arithmetic, 2 harmonic mean of the two fine faces along the coarse
// face; 3 the fine faces over the coarse face's area, harmonic along it and
// weighted 1/4, 1/2, 1/4 per axis across it (what a sharp surface needs);
// smoothing above 1 adds in-plane smoothing. Any other type writes nothing.
void coarsen_dielectric_maps(int handle, level_face_maps fine, level_face_maps coarse, plain_grid fine_grid, int type,
                             int smoothing);
// diagonal = sum of the six faces and its inverse at every interior node.
void operator_diagonal(level_face_maps maps, plain_grid grid);
// Face values back from the boundary entries, then every zero face filled
// from the node's other faces (fill when all three are zero).
void refill_face_maps(plain_grid grid, level_face_maps maps, dielectric_boundary_list list, float fill);
