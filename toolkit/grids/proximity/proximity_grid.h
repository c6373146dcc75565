#pragma once
// The proximity grid: every node of a plain grid owns the list of spheres
// whose volume contains it, so a point finds the spheres that may contain it
// through its nearest node in constant time.
//
// Cell heads are the grid's integers, one per node: 0 where no sphere covers
// the node, else the index in the list array of the node's first entry. The
// list array starts with an entry 0 that belongs to no list; then, in node
// order, each covered node's sphere numbers (1-based positions in the
// caller's items, decreasing) and a terminating 0. Lists have no fixed size:
// a node lists every sphere that covers it.
//
// Read a node's spheres from list[head] up to the first 0; sphere s is item
// s - 1.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/grids/spheres/sphere_mapping.h"

// items of kinds 1 to 4 (sphere_mapping.h); radii optional for kinds 1 to 3.
// The grid receives spacing, inverse spacing, centre, node counts and the
// cell heads; *list the list array. handle non-zero: "prox_grid" and
// "prox_list" in its memory table; handle 0: tracked blocks the caller
// releases with vq_memory_free. 1 when built (also after the zero-spacing
// message, with nothing built); 0 when no node is covered or the input is
// refused (*list is then left as it was).
int make_proximity_grid(int handle, const void* items, const float* radii, int count, float probe_radius,
                        plain_grid* grid, float spacing, float margin, int kind, std::int32_t** list);
// heads: count entries, the cell head of each item's nearest node, or 0 for
// an item beyond the grid. Items of kinds 1 to 5. 1; 0 when refused.
int proximity_lookup(const void* items, int count, plain_grid* grid, int kind, std::int32_t* heads);
// Per-node lists of the points (x y z f32) on an existing grid, leaving out
// every node inside an excluded sphere. The grid's integers (absent or a
// tracked block) are replaced by a new tracked block of cell heads; *list is
// a tracked block. 1 when built; 0 when no node is covered or refused.
int map_sphere_lists_to_grid(const float* points, const float* radii, int count, float probe_radius,
                             const float* excluded_points, const float* excluded_radii, int excluded_count,
                             float excluded_probe_radius, plain_grid* grid, std::int32_t** list);
