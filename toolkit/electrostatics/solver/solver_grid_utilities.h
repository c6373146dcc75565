#pragma once
// Small grid operations of the multigrid solve: copy, compare, pack and swap,
// and the colour walk that every one-colour kernel shares.

#include <cstddef>

#include "toolkit/electrostatics/solver/plane_tasks.h"
#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"

// Copies all values after checking sizes and arrays (a message and no copy otherwise).
void copy_grid_values(plain_grid destination, plain_grid source);
// Prints the rms and the largest change between a and b.
void report_grid_change(plain_grid a, plain_grid b);
// When flag is 0: the face maps' diagonal at the colour's nodes, packed in walk order.
void pack_parity(plain_grid grid, level_face_maps maps, float* output, int flag, int parity);
// When flag is 0: the colour's values multiplied by packed[0], packed[1], ... in walk order.
void multiply_parity_packed(plain_grid grid, const float* packed, int flag, int parity);
// The values of the odd interior nodes, packed in walk order.
void pack_odd_parity(plain_grid grid, float* output);
// Exchanges the two records.
void swap_grids(plain_grid* a, plain_grid* b);

namespace vlt::toolkit {

// A grid's node count as the memory table's 32-bit counts take it (the grid
// set-up keeps every solver grid within them).
int solve_node_count(const plain_grid& grid);

// Calls visit(p) for every interior node p of the colour (i + j + k of the
// given parity, 0 or 1): plane by plane, row by row, i rising in steps of 2.
// Same-colour nodes are never neighbours, so a sweep may update in place.
template <class Visit>
inline void walk_colour(std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz, int parity, Visit&& visit) {
  walk_colour_planes(nx, ny, 1, nz - 1, parity, visit);
}

}  // namespace vlt::toolkit
