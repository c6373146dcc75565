#pragma once
// The smoothing side of the multigrid solve: red-black half-sweeps, the
// residual of one colour, the diagonal scalings that carry a residual between
// levels, the lagged salt source and the grid energy. A level is handed over
// as five records by value (potential, face maps, source, boundary list,
// charge list); they share their arrays with the caller. Parity 0 is the
// even colour (i + j + k even), 1 the odd one; any other parity does nothing.
//
// Stencils: the variable one sums face dielectric times neighbour potential
// and multiplies by the inverse diagonal; the uniform one averages the six
// neighbours and then corrects the listed boundary nodes with their stored
// weights. A negative list count reads as an empty list.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// One Gauss-Seidel half-sweep of the colour, in place.
void relax_red_black(plain_grid potential, level_face_maps maps, plain_grid source, dielectric_boundary_list boundary,
                     grid_charge_list charges, int parity);
// The same, over-relaxed by factor.
void relax_red_black_sor(plain_grid potential, level_face_maps maps, plain_grid source,
                         dielectric_boundary_list boundary, grid_charge_list charges, int parity, float factor);
// Mode 0: the colour's potentials become the Jacobi-form residual. Mode 1:
// the residual goes to output (one float per node, same indexing) and the
// potential is unchanged. Other modes do nothing.
void compute_residual(plain_grid potential, level_face_maps maps, plain_grid source, dielectric_boundary_list boundary,
                      grid_charge_list charges, int parity, int mode, float* output);
// Interior values divided by the face sum (mode 0) or multiplied by the
// inverse diagonal (mode 1).
void scale_by_diagonal(plain_grid grid, level_face_maps maps, int mode);
// When flag is 0: the colour's values multiplied by diagonal[p].
void multiply_parity_by_diagonal(plain_grid grid, const float* diagonal, int flag, int parity);
// The same with the face maps' diagonal; the boundary list is not read.
void multiply_level_parity_by_diagonal(plain_grid grid, level_face_maps maps, dielectric_boundary_list boundary,
                                       int flag, int parity);
// source[i] = factor * (accessibility[i] - 1) * potential[i] for every node,
// the accessibility map being the second half of source's values; then every
// charge entry's increment is added at its node.
void add_salt_source(float factor, plain_grid* potential, plain_grid* source, grid_charge_list* charges);
// energy = 1/2 sum of charge * potential over the list; returns 1 (0 for a
// null grid or energy pointer).
int grid_energy(plain_grid* potential, grid_charge_list charges, float* energy);
