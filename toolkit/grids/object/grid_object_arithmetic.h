#pragma once
// Operations on whole grid objects: node-by-node arithmetic between two grids
// chosen by an operation name, re-sampling one grid onto another, a summary
// and the integral of a grid, a grid made from a box, filling the enclosed
// cavities of a grid, and re-sampling a grid along its orientation matrix.
// A handle that names no grid is reported by the grid accessors and gives -1
// (0 from the integral).

#include <cstdint>

#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

// The geometry of a live grid object as a plain grid whose arrays are the
// object's own (null when not set for the current dimensions); an unset
// field reads as 0, inverse_spacing is 1 / spacing when the spacing is not 0.
plain_grid grid_object_view(const grid_record& record);

}  // namespace vlt::toolkit

// Node-by-node arithmetic on the first grid, by an operation name matched
// exactly: "add floats", "subtract floats", "multiply floats", "set floats",
// "add integers", "subtract integers", "set integers". 0 with a warning when
// the node counts differ; 0 with an error queued when a grid lacks the array
// the operation names; an unknown name changes nothing and gives 1. Integer
// sums wrap around in 32 bits.
int vq_combine_grids(const char* operation, int first, int second);
int vq_add_grid_floats(int first, int second);
int vq_subtract_grid_floats(int first, int second);
int vq_multiply_grid_floats(int first, int second);
int vq_set_grid_floats_from(int first, int second);
int vq_add_grid_integers(int first, int second);
int vq_subtract_grid_integers(int first, int second);
int vq_set_grid_integers_from(int first, int second);

// Trilinear re-sampling of the source's floats onto every destination node
// inside the source box; the destination gets a zeroed floats array first
// when it has none. 0 when the source has no floats, and 0 with an error
// queued when either grid has no nodes or no positive spacing.
int vq_spread_grid_onto(int source, int destination);

// Spacing, dimensions, centre and the middle node's values, at the grid's
// verbosity.
void vq_print_grid_summary(int handle);

// The sum of the floats times spacing^3, summed in single precision; 0 with
// a warning (also on standard output) when a dimension is not set or there
// are no floats.
float vq_grid_integral(int handle);

// A new grid around the centre with trunc(extent / spacing) + 1 nodes per
// axis; 0 with a warning for a zero or negative extent or spacing, 0 with an
// error queued when the box is not finite or holds too many nodes.
int vq_make_grid_from_extents(const float* centre, const float* extents, float spacing);

// Clears the mask (one word per node, non-zero = not reached) over every
// node reachable from (x, y, z) through non-zero mask words, six neighbours
// per node. queue must have room for one (x, y, z) triple per node. Returns
// the number of queue entries used; 0 when the start's mask is already 0,
// and 0 with an error queued for bad counts or a start outside the grid.
int grid_flood_outside(int x, int y, int z, std::int32_t* mask, std::int32_t* queue, int nx, int ny, int nz);

// Sets to value every float that is exactly 0 and cannot be reached from the
// boundary through such zero nodes. 1; 0 with an error queued when the grid
// has no floats.
int vq_fill_grid_cavities(int handle, float value);

// Re-samples the grid along its orientation M into a new grid, new(x) =
// old(centre + M^-1 (x - centre)), quadratically; nodes whose source point
// lies outside the old grid stay 0. Without an orientation *out gets a full
// copy and the result is 0; with a singular orientation, one whose image of
// the grid's box gives fewer than one node on an axis, or a grid without
// floats or spacing, *out is 0, an error is queued and the result is 0.
// Otherwise *out names the new grid and the result is 1.
int vq_orient_grid(int handle, int* out);
