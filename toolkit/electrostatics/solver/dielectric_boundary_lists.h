#pragma once
// The per-level list of interior nodes whose six face dielectrics are not
// all equal, with the faces normalised for the uniform stencil: weight =
// face / diagonal - 1/6, diagonal = sum of the six faces. Even nodes first.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// Mode 2 (and 3): every interior boundary node of the scratch grid's
// dimensions, in index order within each parity; the scratch values are not
// touched. Mode 1: the boundary nodes reached from a seed through their 18
// neighbours, ascending within each parity; the scratch grid's faces end 0.
// Any other mode leaves the list unchanged. The entries are "darray.v" in
// the handle's memory table; the list's old array is freed.
void make_dielectric_boundary_list(int handle, level_face_maps maps, plain_grid scratch,
                                   dielectric_boundary_list* list, int mode);
// The grid's integers receive ny * nz pairs (smallest i, largest i) of the
// boundary entries on line (j, k), pair j + ny * k, starting as (nx, 0).
void boundary_line_ranges(plain_grid grid, dielectric_boundary_list list);
