#include "toolkit/grids/gaussian_maps/gaussian_node_walk.h"

#include <cmath>

#include "toolkit/foundation/numerics/number_rounding.h"

namespace vlt::toolkit {

GridShape grid_shape(const plain_grid& grid) {
  GridShape shape;
  shape.count[0] = grid.nx;
  shape.count[1] = grid.ny;
  shape.count[2] = grid.nz;
  shape.stride[0] = 1;
  shape.stride[1] = shape.count[0];
  shape.stride[2] = shape.count[0] * shape.count[1];
  for (int axis = 0; axis < 3; ++axis) {
    shape.low[axis] = grid_low_corner(grid, axis);
    shape.high[axis] = grid_high_corner(grid, axis);
  }
  shape.spacing = grid.spacing;
  return shape;
}

GaussianPlacement nearest_node(const GridShape& shape, const float centre[3]) {
  GaussianPlacement placement;
  for (int axis = 0; axis < 3; ++axis) {
    const float u = (centre[axis] - shape.low[axis]) / shape.spacing;
    const int node = round_half_away(u);
    placement.nearest[axis] = node;
    placement.delta[axis] = u - static_cast<float>(node);
  }
  return placement;
}

void set_reach(GaussianPlacement& placement, float radius, float spacing, int half_width, std::span<const int> roots) {
  const float* delta = placement.delta;
  const float offset = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  const float reach = offset + radius / spacing;
  // The callers bound the radius by the table's half-width, so b^2 stays far
  // inside the int range; the clamp keeps the root look-up inside the table.
  const auto last_root = static_cast<double>(roots.size() - 1);
  const double squared = std::min(std::trunc(static_cast<double>(reach * reach)), last_root);
  placement.bound = static_cast<int>(squared);
  placement.span = std::min(roots[static_cast<std::size_t>(placement.bound)], half_width);
}

AxisTables::AxisTables(std::span<float> storage, int half_width, bool with_derivatives)
    : half_width_(half_width), with_derivatives_(with_derivatives) {
  const auto width = static_cast<std::size_t>(2 * half_width + 1);
  for (int axis = 0; axis < 3; ++axis) {
    values_[axis] = storage.subspan(static_cast<std::size_t>(axis) * width, width);
    if (with_derivatives) derivatives_[axis] = storage.subspan(static_cast<std::size_t>(axis + 3) * width, width);
  }
}

// exp(-a h^2 n^2) * exp(2 a h^2 delta n) grows outward from 1 at n = 0; each
// step's two factors are taken as one exponential (in double), so a steep
// Gaussian cannot meet an overflowing factor times an underflowing one.
void AxisTables::fill(const GaussianPlacement& placement, float exponent, float spacing) {
  const double ah2 = static_cast<double>(exponent) * spacing * spacing;
  const double two_ah = 2.0 * static_cast<double>(exponent) * spacing;
  for (int axis = 0; axis < 3; ++axis) {
    const double delta = placement.delta[axis];
    std::span<float> values = values_[axis];
    const auto centre = static_cast<std::size_t>(half_width_);
    values[centre] = 1.0F;
    double up = 1.0;
    double down = 1.0;
    for (int n = 1; n <= placement.span; ++n) {
      const double step = -ah2 * (2.0 * n - 1.0);
      up *= std::exp(step + 2.0 * ah2 * delta);
      down *= std::exp(step - 2.0 * ah2 * delta);
      values[centre + static_cast<std::size_t>(n)] = static_cast<float>(up);
      values[centre - static_cast<std::size_t>(n)] = static_cast<float>(down);
    }
    if (!with_derivatives_) continue;
    for (int n = -placement.span; n <= placement.span; ++n)
      derivatives_[axis][static_cast<std::size_t>(n + half_width_)] = static_cast<float>(two_ah * (delta - n));
  }
}

}  // namespace vlt::toolkit
