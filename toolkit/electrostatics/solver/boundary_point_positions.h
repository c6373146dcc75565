#pragma once
// The dielectric boundary entries of a grid as points in space: the
// position of each entry's node, as float triples or as pseudo-atoms.

#include <cstdint>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// "pnt": 3 floats per boundary entry; with nudge, moved 0.15 spacing away
// from each face whose normalised weight is negative.
void boundary_points_to_coordinates(int handle, dielectric_boundary_list boundary, plain_grid grid, float** points,
                                    int nudge);
// "atoms": one pseudo-atom record per boundary entry at its node.
void boundary_points_to_atoms(int handle, dielectric_boundary_list boundary, plain_grid grid,
                              pdb_atom_record** records);

namespace vlt::toolkit {

// The entries a list may be read for: none without an array or with a
// negative count.
inline int readable_entry_count(std::int32_t count, const void* entries) {
  return (entries == nullptr || count < 0) ? 0 : count;
}

}  // namespace vlt::toolkit
