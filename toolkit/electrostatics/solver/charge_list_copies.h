#pragma once
// Kept copies of the per-level lists, their order by node index, and the
// values of another grid at the charged nodes. The binding road copies the
// ligand's charge list, solves the receptor and then reads the receptor's
// potential at every ligand charge node.

#include <cstdint>
#include <span>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// Copies count entries of source into a fresh "qarray" of the handle's table
// (the destination's old array is the one replaced) and stores count,
// even_count and the dimensions. 1 when done; 0 when the source is not an
// array of the handle's table, holds fewer than count entries or the counts
// are inconsistent: the destination is then left exactly as it was.
int load_charge_list(int handle, grid_charge_list* destination, const grid_charge_entry* source, int count,
                     int even_count, int nx, int ny, int nz);
// The same for a boundary list ("darray"); extra are the record's six
// further words, stored bit for bit.
int load_boundary_list(int handle, dielectric_boundary_list* destination, const boundary_entry* source, int count,
                       int even_count, int nx, int ny, int nz, float outer_dielectric, float inner_dielectric,
                       std::span<const std::int32_t, 6> extra);
// Ascending by node index over [first, last] (both included); whole entries
// move. first >= last, a negative first or a null array do nothing.
void sort_charge_entries(grid_charge_entry** entries, int first, int last);
// Every entry's fourth word (extra[0]) becomes the grid value at its node
// shifted by (ox, oy, oz) into the grid, or 0 when the shifted node lies
// outside; prints the "UNI_INT: ..." count line through vq_printf with
// handle 0. The second grid is not read.
void assign_target_potentials_to_charges(grid_charge_list list, plain_grid grid, plain_grid unused, int ox, int oy,
                                         int oz);
// A named array "dbi" of 2 * count ints holding the node indices twice, the
// first half sorted ascending with the second as its companion.
void sort_charge_list_indices(int handle, grid_charge_list list);
