#pragma once
// The node test every sphere mapping shares. A node (i, j, k) is inside a
// sphere when (i - ux)^2 + (j - uy)^2 + (k - uz)^2 < (R * inverse spacing)^2,
// strictly, with u the centre in grid units from node 0. Only indices
// strictly between u - R and u + R are visited, clipped to the grid, and the
// squared distance is advanced along each row (2d + 1 per step).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/grids/spheres/sphere_items.h"

namespace vlt::toolkit {

struct GridFrame {
  std::int64_t n[3] = {0, 0, 0};
  double corner[3] = {0.0, 0.0, 0.0};  // position of node 0, Angstrom
  float inverse_spacing = 0.0F;
};

inline GridFrame grid_frame(const plain_grid& grid) {
  GridFrame frame;
  frame.n[0] = grid.nx;
  frame.n[1] = grid.ny;
  frame.n[2] = grid.nz;
  for (int axis = 0; axis < 3; ++axis) frame.corner[axis] = grid_low_corner(grid, axis);
  frame.inverse_spacing = grid.inverse_spacing;
  return frame;
}

struct NodeSpan {
  std::int64_t first = 0;
  std::int64_t last = -1;
};

// Indices strictly between u - r and u + r, inside 0 .. n - 1.
inline NodeSpan node_span(double u, double r, std::int64_t n) {
  const double low = std::max(0.0, std::floor(u - r) + 1.0);
  const double high = std::min(static_cast<double>(n - 1), std::ceil(u + r) - 1.0);
  if (!(low <= high)) return {};
  return {static_cast<std::int64_t>(low), static_cast<std::int64_t>(high)};
}

// visit(linear index) for every node inside the sphere; a sphere of radius
// not above 0 or with a position that is not finite visits nothing.
template <typename Visit>
void for_each_node_inside(const GridFrame& frame, const ItemCentre& centre, float radius, Visit&& visit) {
  const double r = static_cast<double>(radius * frame.inverse_spacing);
  if (!(r > 0.0) || !std::isfinite(r)) return;
  const double u[3] = {(centre.x - frame.corner[0]) * frame.inverse_spacing,
                       (centre.y - frame.corner[1]) * frame.inverse_spacing,
                       (centre.z - frame.corner[2]) * frame.inverse_spacing};
  if (!std::isfinite(u[0]) || !std::isfinite(u[1]) || !std::isfinite(u[2])) return;
  NodeSpan spans[3];
  for (int axis = 0; axis < 3; ++axis) {
    spans[axis] = node_span(u[axis], r, frame.n[axis]);
    if (spans[axis].first > spans[axis].last) return;
  }
  const double r2 = r * r;
  const std::int64_t layer = frame.n[0] * frame.n[1];
  for (std::int64_t k = spans[2].first; k <= spans[2].last; ++k) {
    const double dz = static_cast<double>(k) - u[2];
    for (std::int64_t j = spans[1].first; j <= spans[1].last; ++j) {
      const double dy = static_cast<double>(j) - u[1];
      const double dyz = dy * dy + dz * dz;
      if (dyz >= r2) continue;
      double dx = static_cast<double>(spans[0].first) - u[0];
      double d2 = dx * dx + dyz;
      const std::int64_t row = frame.n[0] * j + layer * k;
      for (std::int64_t i = spans[0].first; i <= spans[0].last; ++i) {
        if (d2 < r2) visit(row + i);
        d2 += 2.0 * dx + 1.0;
        dx += 1.0;
      }
    }
  }
}

}  // namespace vlt::toolkit
