/*
 * Turns a position in index units into a short run of weighted nodes, one axis at a time, and sums
 * grid values over three such runs. A position is held to a range that fits an integer, split into
 * node and fraction, and given its weights by linear_from or quadratic_from. The clamped forms
 * move the node onto the axis and measure the fraction anew from there; the free forms leave both
 * as they are.
 */
#include "toolkit/grids/interpolation/interpolation_stencils.h"

#include <algorithm>
#include <cmath>

#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

namespace {

// Holds u where its floor fits an index; NaN goes to the low end.
double held(double u, std::int64_t count) {
  const double lowest = -2.0;
  const double highest = static_cast<double>(count) + 1.0;
  // Converting a NaN or an oversized double to std::int64_t is undefined, so split must be given
  // held values.
  if (!(u > lowest)) return lowest;
  return u < highest ? u : highest;
}

struct floor_split {
  std::int64_t node = 0;
  double fraction = 0.0;
};

floor_split split(double u) {
  const double base = std::floor(u);
  return {static_cast<std::int64_t>(base), u - base};
}

// The nearest node goes up only for a fraction above one half.
floor_split nearest_split(double u) {
  // For example, 2.5 stays at node 2 with fraction 0.5, while 2.6 becomes node 3 with -0.4.
  floor_split parts = split(u);
  if (parts.fraction > 0.5) {
    ++parts.node;
    parts.fraction -= 1.0;
  }
  return parts;
}

axis_stencil single_node(double u, std::int64_t count) {
  axis_stencil stencil;
  // std::clamp needs its low bound at or below its high one, so count must be at least 1.
  stencil.first = std::clamp<std::int64_t>(nearest_split(held(u, count)).node, 0, count - 1);
  stencil.size = 1;
  stencil.weight[0] = 1.0;
  return stencil;
}

axis_stencil linear_from(std::int64_t first, double fraction) {
  axis_stencil stencil;
  stencil.first = first;
  stencil.size = 2;
  stencil.weight[0] = 1.0 - fraction;
  stencil.weight[1] = fraction;
  stencil.slope[0] = -1.0;
  stencil.slope[1] = 1.0;
  return stencil;
}

axis_stencil quadratic_from(std::int64_t nearest, double t) {
  axis_stencil stencil;
  stencil.first = nearest - 1;
  stencil.size = 3;
  quadratic_weights(t, stencil.weight, stencil.slope);
  return stencil;
}

}  // namespace

grid_axis axis_of(const plain_grid& grid, int axis) {
  const std::int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
  grid_axis result;
  result.count = counts[axis];
  // With an even count the centre falls between nodes: 4 nodes, spacing 1 and centre 10 give low
  // 8.5 and high 11.5.
  const double half_span = static_cast<double>(grid.spacing) * (static_cast<double>(result.count) - 1.0) / 2.0;
  result.low = grid.centre[axis] - half_span;
  result.high = grid.centre[axis] + half_span;
  return result;
}

bool interpolation_grid_ok(const plain_grid& grid, const char* routine) {
  if (!checked_node_count(grid, routine)) return false;
  if (grid.values == nullptr) {
    refuse_grid_call(routine, "the grid has no values");
    return false;
  }
  // The negated test refuses NaN as well; infinity passes it and needs isfinite.
  if (!(grid.spacing > 0.0F) || !std::isfinite(grid.spacing)) {
    refuse_grid_call(routine, "the grid spacing is not positive");
    return false;
  }
  return true;
}

// For any t the weights add up to 1 and weight[2] - weight[0] equals t, which keeps linear fields
// exact even for t beyond one half. At t = 0.2 they are 0.045, 0.71 and 0.245.
void quadratic_weights(double t, double* weight, double* slope) {
  const double half_square = t * t / 2.0;
  weight[0] = half_square - t / 2.0 + 0.125;
  weight[1] = 0.75 - t * t;
  weight[2] = half_square + t / 2.0 + 0.125;
  slope[0] = t - 0.5;
  slope[1] = -2.0 * t;
  slope[2] = t + 0.5;
}

axis_stencil free_linear_stencil(double u, std::int64_t count) {
  const floor_split parts = split(held(u, count));
  return linear_from(parts.node, parts.fraction);
}

axis_stencil free_quadratic_stencil(double u, std::int64_t count) {
  const floor_split parts = nearest_split(held(u, count));
  return quadratic_from(parts.node, parts.fraction);
}

axis_stencil linear_stencil(double u, std::int64_t count) {
  if (count < 2) return single_node(u, count);
  const double position = held(u, count);
  const std::int64_t first = std::clamp<std::int64_t>(split(position).node, 0, count - 2);
  return linear_from(first, position - static_cast<double>(first));
}

axis_stencil quadratic_stencil(double u, std::int64_t count) {
  if (count < 3) return linear_stencil(u, count);
  const double position = held(u, count);
  const std::int64_t nearest = std::clamp<std::int64_t>(nearest_split(position).node, 1, count - 2);
  // With 5 nodes, u = 4.2 is nearest to node 4, which is moved to 3; t becomes 1.2 and the weights
  // 0.245, -0.69 and 1.445 extrapolate.
  return quadratic_from(nearest, position - static_cast<double>(nearest));
}

axis_stencil nearest_stencil(double u, std::int64_t count) { return single_node(u, count); }

// Each loop stops at its own axis's size, so the shorter fallback stencils work here too. No index
// is tested against the grid.
double stencil_sum(const float* values, std::int64_t nx, std::int64_t ny, const axis_stencil* stencils,
                   const bool* use_slope) {
  const axis_stencil& sx = stencils[0];
  const axis_stencil& sy = stencils[1];
  const axis_stencil& sz = stencils[2];
  const double* wx = use_slope[0] ? sx.slope : sx.weight;
  const double* wy = use_slope[1] ? sy.slope : sy.weight;
  const double* wz = use_slope[2] ? sz.slope : sz.weight;
  double total = 0.0;
  for (int c = 0; c < sz.size; ++c) {
    double plane = 0.0;
    for (int b = 0; b < sy.size; ++b) {
      const float* row = values + sx.first + nx * ((sy.first + b) + ny * (sz.first + c));
      double line = 0.0;
      for (int a = 0; a < sx.size; ++a) line += wx[a] * row[a];
      plane += wy[b] * line;
    }
    total += wz[c] * plane;
  }
  return total;
}

}  // namespace vlt::toolkit
