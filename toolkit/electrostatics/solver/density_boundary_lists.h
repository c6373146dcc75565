#pragma once
// Two more builders of a level's solver data beside those of the run
// driver: a dielectric boundary list made straight from a density grid,
// each crossing face placed where the density passes the threshold; and the
// inverse diagonal of one colour filled from a boundary list, visiting the
// face maps only where a line starts or a boundary node ends.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// Density at or above threshold is solute (inner dielectric), below it
// solvent. Entries ("darray2.v" in the handle's table) hold face / diagonal
// with no -1/6 shift, and the odd nodes come first: even_count holds the
// number of odd entries. The density grid is not changed; the two
// sentinels are accepted for the callers' sake and not needed.
void boundary_list_from_density(int handle, plain_grid density, dielectric_boundary_list* destination, float inner,
                                float outer, float threshold, float upper_sentinel, float lower_sentinel);
// Writes 1 / diagonal at every node of the parity (0 even, 1 odd), for a
// list of the run driver's kind (weights shifted by -1/6, even part first);
// the grid's size is the list's.
void inverse_diagonal_fill(level_face_maps maps, dielectric_boundary_list list, int parity);
