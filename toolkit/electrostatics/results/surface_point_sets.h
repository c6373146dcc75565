#pragma once
// Surface points of a molecule and the connected patches of those points
// whose potential lies beyond a threshold: what the descriptor step needs to
// describe a molecule by the potential on its surface.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// The solvent probe of both surfaces, Angstrom.
inline constexpr float kSurfacePointProbe = 1.4F;

// The accessible ("acc" in kind) and the molecular ("mol" or "ms") point
// sets of the atoms, made on the work grid, as pseudo-atom records of the
// handle's memory table. A set not asked for is reported with count 0 and
// a null pointer. The grid's arrays are zeroed; arrays it lacked are made
// for the call and freed after it. 1.
int make_surface_point_sets(const char* kind, const pdb_atom_record* atoms, const float* radii, int atom_count,
                            pdb_atom_record** accessible, int* accessible_count, pdb_atom_record** molecular,
                            int* molecular_count, plain_grid* grid, int handle);

// Labels 1, 2, ... per point for the patches of points, connected through
// faces and edges of the grid's nodes, whose value is at least (sign +1),
// at most (sign -1) the threshold, or every point (sign 0). Points that take
// no part, also those whose node lies on the grid's outer layer, keep their
// label. The grid's values are overwritten. 1; 0 for a zero spacing.
int label_surface_patches(const pdb_atom_record* points, const float* values, float* labels, int count,
                          plain_grid* grid, float threshold, int* patch_count, int sign);

// Every node reachable from start through nodes of value exactly 1.0 becomes
// -label; counter grows by one per node marked. Marked nodes must keep one
// node of margin to every face.
void flood_fill_label(float* values, int nx, int ny, int nz, std::int64_t start, int* counter, int label);

}  // namespace vlt::toolkit
