#pragma once
// Laying out the solver's finite-difference grid around a set of atoms:
// from whichever of node counts, box extents and spacing the settings give,
// the rest is worked out, the probe and buffer margins added, the centre
// chosen when none is given, and the counts rounded to 2^(L-1) k + 1 for
// L = 2 to 5 multigrid levels. The grid's arrays are never touched.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// The settings of one layout; the field order is the solver's record. Given
// counts, spacing and centre live in the plain_grid itself.
struct grid_setup_record {
  float extents[3] = {0.0F, 0.0F, 0.0F};             // box edge lengths, Angstrom
  float fractional_offsets[3] = {0.0F, 0.0F, 0.0F};  // carried for the solver, not used here
  std::int32_t buffer_points[3] = {0, 0, 0};         // extra nodes on each side
  float buffer_distances[3] = {0.0F, 0.0F, 0.0F};    // extra Angstrom on each side
  std::int32_t centre_given = 0;  // 0: computed, then set to 1
  std::int32_t box_done = 0;      // 0: spacing and counts worked out, then set to 1
  std::int32_t dimensions_given = 0;
  std::int32_t extents_given = 0;
  std::int32_t spacing_given = 0;
};

// full 1 also clears extents, offsets and buffers; centre_given and box_done
// are always cleared, the given-flags never.
void init_grid_setup(grid_setup_record* record, int full);

// Messages go through vq_printf at the handle's verbosity. Ends the process
// with status 1 when the box must be measured and no atom has a radius. A
// layout that yields no usable grid (a spacing that is not positive and
// finite, or counts beyond what a grid can hold) is refused with a queued
// error, leaving the grid, the record and levels as they were.
void setup_grid_for_atoms(int handle, grid_setup_record* record, plain_grid* grid, const pdb_atom_record* atoms,
                          const float* radii, int count, float probe_radius, int* levels, int include_zero_radius);
