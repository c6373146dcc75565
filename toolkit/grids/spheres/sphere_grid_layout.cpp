/*
 * Lays a new grid around spheres in three steps to be run in order: grow a box over the items,
 * turn it into a centre and node counts, and store these in a plain_grid. The shape is a separate
 * value, so a caller can still refuse or allocate before its grid is changed.
 */
#include "toolkit/grids/spheres/sphere_grid_layout.h"

#include <cmath>

#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

void add_to_box(SphereBox& box, const SphereItems& set, bool use_radii, bool skip_non_positive) {
  for (std::int64_t index = 0; index < set.count; ++index) {
    const float radius = item_radius(set, index, use_radii);
    if (skip_non_positive && !(radius > 0.0F)) continue;
    const ItemCentre centre = item_centre(set, index);
    const double position[3] = {centre.x, centre.y, centre.z};
    for (int axis = 0; axis < 3; ++axis) {
      const auto high = static_cast<float>(position[axis] + radius);
      const auto low = static_cast<float>(position[axis] - radius);
      if (high > box.high[axis]) box.high[axis] = high;
      if (low < box.low[axis]) box.low[axis] = low;
    }
  }
}

std::optional<NewGridShape> new_grid_shape(const SphereBox& box, float widen, float spacing, const char* routine) {
  if (!(spacing > 0.0F) || !std::isfinite(spacing)) {
    refuse_grid_call(routine, "the spacing must be positive");
    return std::nullopt;
  }
  NewGridShape shape;
  shape.nodes = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const float low = box.low[axis] - widen;
    const float high = box.high[axis] + widen;
    shape.centre[axis] = (low + high) * 0.5F;
    // Half the box is measured from the centre, which keeps the count odd with a node on the
    // centre. A box from 0 to 10 at spacing 1 gives 5 steps and 13 nodes, from -1 to 11. A box
    // that no item widened has low above high and normally gives a negative number here.
    const auto steps = checked_truncation((high - shape.centre[axis]) / spacing);
    // Counts beyond the node limit are refused before their product is formed.
    if (!steps || *steps < 0 || *steps > kMaxGridNodes) {
      refuse_grid_call(routine, "the items do not give a grid of a usable size");
      return std::nullopt;
    }
    shape.n[axis] = 2 * *steps + 3;
    shape.nodes *= shape.n[axis];
    if (shape.nodes > kMaxGridNodes) {
      refuse_grid_call(routine, "the grid would have too many nodes");
      return std::nullopt;
    }
  }
  return shape;
}

void apply_grid_shape(plain_grid& grid, const NewGridShape& shape, float spacing) {
  for (int axis = 0; axis < 3; ++axis) grid.centre[axis] = shape.centre[axis];
  grid.nx = shape.n[0];
  grid.ny = shape.n[1];
  grid.nz = shape.n[2];
  grid.spacing = spacing;
  grid.inverse_spacing = 1.0F / spacing;
}

}  // namespace vlt::toolkit
