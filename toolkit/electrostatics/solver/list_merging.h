#pragma once
// Charge and dielectric boundary lists of two grids of one spacing, merged
// onto a third grid that holds both (focussing: a fine grid inside a coarse
// one, or two molecules' grids), plus comparisons of boundary lists and the
// charge nodes that are also boundary nodes. Lists hold even nodes first,
// each part in ascending node order.

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

// A source grid that does not lie on the target grid ends the process.
inline constexpr int kExitGridsMisaligned = 8;
// Mode 2 of the charge merge marks the target nodes it has taken.
inline constexpr float kTakenNodeMark = 1000000.0F;

}  // namespace vlt::toolkit

// Both lists re-expressed on the target grid as one fresh "qarray.v" of the
// handle's table; a node in both lists gets the summed charge. The merged
// entries carry their target x, y, z as floats in words five to seven
// (extra[1..3]); their increment is 0. Mode 1 keeps every part in ascending
// node order; mode 2 goes through the target's values (left marked with
// kTakenNodeMark) and keeps each part in the order first list, then second.
// Any other mode leaves the destination unchanged.
void merge_charge_arrays(int handle, grid_charge_list* destination, grid_charge_list first, grid_charge_list second,
                         plain_grid target, plain_grid first_grid, plain_grid second_grid, int mode);
// Both boundary lists as one fresh "darray.v" on the target grid; a node in
// both lists takes the smaller dielectric of every face.
void merge_dielectric_arrays(int handle, dielectric_boundary_list* destination, dielectric_boundary_list first,
                             dielectric_boundary_list second, plain_grid target, plain_grid first_grid,
                             plain_grid second_grid);
// Nodes of both even parts; a matched entry of the second list takes the
// first's faces and diagonal.
int compare_boundary_lists(dielectric_boundary_list first, dielectric_boundary_list second);
// Charge entries whose node is also a boundary node.
int count_shared_boundary_nodes(dielectric_boundary_list boundary, grid_charge_list charges);
// values[e] -= increment of charge entry e, for every shared charge entry e;
// values holds one float per charge entry.
void subtract_at_shared_nodes(float* values, dielectric_boundary_list boundary, grid_charge_list charges);
