#pragma once
// Which nodes of a grid lie inside spheres. The spheres are atoms with
// radii, explicit spheres, or points that carry only the probe radius. A node
// is inside when its squared distance from the centre, in grid units, is
// strictly below the squared radius in grid units.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// Item layouts; the code is the kind argument of the calls below.
inline constexpr int kSphereKindAtoms = 1;        // pdb_atom_record, x y z read
inline constexpr int kSphereKindCoordinates = 2;  // x y z f32
inline constexpr int kSphereKindPoints = 3;       // x y z f32
inline constexpr int kSphereKindSpheres = 4;      // x y z r f32
inline constexpr int kSphereKindDoubles = 5;      // x y z f64

}  // namespace vlt::toolkit

// Builds a grid around the items and sets the integers of the nodes inside
// them to 1 ("sph_to_grid" in the handle's table). 1, also after the
// zero-spacing message; 0 when a count or the grid size is refused.
int map_spheres_to_new_grid(int handle, const void* items, const float* radii, int count, float probe_radius,
                            plain_grid* grid, float spacing, float margin, int kind);
// Volumes in A^3 of two item sets and of their overlap, counted on a
// temporary grid (handle 0: a tracked block). 1; 0 when refused.
int sphere_set_volumes(int handle, const void* items_1, const float* radii_1, int count_1, const void* items_2,
                       const float* radii_2, int count_2, float probe_radius, float spacing, int kind, float* volume_1,
                       float* volume_2, float* overlap_volume);
// Marks the nodes inside each item with the item's 1-based number (integers)
// and with value (values); either array may be absent. 0 for an unknown kind
// name ("atoms", "coordinates", "points", "spheres", "doubles").
int map_named_spheres_to_grid(const void* items, const char* kind_name, const float* radii, plain_grid grid,
                              float probe_radius, int count, float value);
// Labels from the atoms when atom_count is non-zero, else the spheres when
// sphere_count is, else the points; items first .. count - 1 are mapped.
void label_grid_by_spheres(const float* spheres, const float* points, const pdb_atom_record* atoms, const float* radii,
                           plain_grid grid, float probe_radius, int first, int sphere_count, int point_count,
                           int atom_count, float value);
// How many nodes the atoms first .. count - 1 reach beyond the grid shrunk
// by margin on each side, per axis.
int sphere_overhang(const pdb_atom_record* atoms, const float* radii, plain_grid grid, float margin, int first,
                    int count, int* overhang_x, int* overhang_y, int* overhang_z);
