#pragma once
// Builders of the per-level lists of charged grid nodes, and the source
// increment that one relaxation sweep adds at each of them. Every builder
// allocates a fresh "qarray.v" in the handle's memory table, frees the array
// the list held before and stores the new pointer, counts and dimensions;
// even nodes (i + j + k even) come first.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Interior non-zero nodes; prints "total charge in array= %f\n" at the
// handle's verbosity. The grid is not changed.
void collect_grid_charges(int handle, plain_grid grid, grid_charge_list* list);
// Non-zero nodes at least margin steps inside every face. Margin 0 takes
// every node and splits by the parity of the linear index; a negative
// margin counts as 0.
void collect_grid_charges_margin(int handle, plain_grid grid, int margin, grid_charge_list* list);
// Per charged atom, the non-zero nodes of its cell (order 0) or around its
// nearest node (order 1), each taken once: a collected node is set to 0 in
// the grid. Any other order leaves list and grid unchanged.
void collect_charges_near_atoms(int handle, const pdb_atom_record* atoms, int count, const float* charges,
                                plain_grid grid, int margin, int order, grid_charge_list* list);
// increment = 7046.43 / spacing * charge / (sum of the node's six faces)
// (mode 0) or times the inverse diagonal (mode 1). Entries whose node lies
// outside the list's grid keep their increment.
void charge_source_terms(grid_charge_list list, level_face_maps maps, float spacing, int mode);
// Boundary nodes get charge / their boundary entry's diagonal; the others
// charge / (6 c) where the map value is at or below a, else charge / (6 b).
// The map grid ends as it started.
void charge_source_terms_marked(grid_charge_list list, dielectric_boundary_list boundary, plain_grid map, float a,
                                float b, float c, int unused, float d);
