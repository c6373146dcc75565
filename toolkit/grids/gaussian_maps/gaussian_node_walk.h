#pragma once
// The nodes one Gaussian reaches and its value there. A Gaussian is placed
// at its nearest node N with a fractional offset delta (grid units); it
// reaches the nodes N + d with |d|^2 <= trunc(b^2), b = |delta| + r / h, that
// lie inside the grid. Its value at N + d is worked out separably as
// S * tx[dx] * ty[dy] * tz[dz], so one exponential per table step serves a
// whole sphere of nodes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

struct GridShape {
  std::int64_t count[3] = {0, 0, 0};
  std::int64_t stride[3] = {1, 0, 0};  // index step per node along each axis
  float low[3] = {0.0F, 0.0F, 0.0F};
  float high[3] = {0.0F, 0.0F, 0.0F};
  float spacing = 0.0F;
};

GridShape grid_shape(const plain_grid& grid);

// Where one Gaussian sits on the lattice and how far it reaches.
struct GaussianPlacement {
  std::int64_t nearest[3] = {0, 0, 0};   // N, possibly outside the grid
  float delta[3] = {0.0F, 0.0F, 0.0F};   // centre - N in grid units
  int bound = 0;                          // trunc(b^2)
  int span = 0;                           // largest |d| on any axis, at most the table half-width
};

// The nearest node of a finite centre (bound and span left 0).
GaussianPlacement nearest_node(const GridShape& shape, const float centre[3]);
// Sets bound and span from delta and the cut-off radius; roots as below.
void set_reach(GaussianPlacement& placement, float radius, float spacing, int half_width, std::span<const int> roots);

// Per-axis factors of one Gaussian for d = -half_width .. half_width, entry
// d + half_width: the value factors and the derivative factors
// 2 alpha h (delta - d), which is -2 alpha times the node's displacement.
class AxisTables {
 public:
  AxisTables(std::span<float> storage, int half_width, bool with_derivatives);

  // Fills the entries |d| <= span of every axis for this Gaussian.
  void fill(const GaussianPlacement& placement, float exponent, float spacing);

  float value(int axis, int d) const { return values_[axis][static_cast<std::size_t>(d + half_width_)]; }
  float derivative(int axis, int d) const {
    return derivatives_[axis][static_cast<std::size_t>(d + half_width_)];
  }
  int half_width() const { return half_width_; }

 private:
  int half_width_ = 0;
  bool with_derivatives_ = false;
  std::span<float> values_[3];
  std::span<float> derivatives_[3];
};

// Calls visit(index, dx, dy, dz) for every reached node inside the grid.
// roots: floor square roots of 0 .. (half_width + 1)^2.
template <class Visit>
void for_each_reached_node(const GridShape& shape, const GaussianPlacement& placement, std::span<const int> roots,
                           Visit&& visit) {
  const auto clip = [&](int axis, int reach, std::int64_t& first, std::int64_t& last) {
    first = std::max<std::int64_t>(-reach, -placement.nearest[axis]);
    last = std::min<std::int64_t>(reach, shape.count[axis] - 1 - placement.nearest[axis]);
  };
  const auto root = [&](std::int64_t value) { return std::min(roots[static_cast<std::size_t>(value)], placement.span); };
  std::int64_t z_first = 0;
  std::int64_t z_last = 0;
  clip(2, root(placement.bound), z_first, z_last);
  for (std::int64_t dz = z_first; dz <= z_last; ++dz) {
    const std::int64_t rest_z = placement.bound - dz * dz;
    std::int64_t y_first = 0;
    std::int64_t y_last = 0;
    clip(1, root(rest_z), y_first, y_last);
    for (std::int64_t dy = y_first; dy <= y_last; ++dy) {
      const std::int64_t rest_y = rest_z - dy * dy;
      std::int64_t x_first = 0;
      std::int64_t x_last = 0;
      clip(0, root(rest_y), x_first, x_last);
      const std::int64_t row = (placement.nearest[1] + dy) * shape.stride[1] +
                               (placement.nearest[2] + dz) * shape.stride[2] + placement.nearest[0];
      for (std::int64_t dx = x_first; dx <= x_last; ++dx)
        visit(row + dx, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dz));
    }
  }
}

}  // namespace vlt::toolkit
