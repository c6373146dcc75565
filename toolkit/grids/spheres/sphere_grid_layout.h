#pragma once
// The geometry of a new grid laid around spheres: the box of their extremes
// widened on every side, centred, with n = 2 trunc((max - centre) / spacing)
// + 3 nodes per axis, so node 0 lies one spacing beyond the widened box.

#include <cstdint>
#include <optional>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/grids/spheres/sphere_items.h"

namespace vlt::toolkit {

struct SphereBox {
  // The start values let any item widen the box.
  float low[3] = {100000.0F, 100000.0F, 100000.0F};
  float high[3] = {-100000.0F, -100000.0F, -100000.0F};
};

// Widens the box by the items' spheres, with the radius of item_radius;
// items of radius not above 0 are skipped when skip_non_positive.
void add_to_box(SphereBox& box, const SphereItems& set, bool use_radii, bool skip_non_positive);

struct NewGridShape {
  float centre[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t n[3] = {0, 0, 0};
  std::int64_t nodes = 0;
};

// The shape for a box widened by `widen` on every side; nothing (with the
// refusal queued) when the spacing is not positive or the grid would exceed
// kMaxGridNodes.
std::optional<NewGridShape> new_grid_shape(const SphereBox& box, float widen, float spacing, const char* routine);

// Stores the shape, spacing and 1 / spacing in the grid.
void apply_grid_shape(plain_grid& grid, const NewGridShape& shape, float spacing);

}  // namespace vlt::toolkit
