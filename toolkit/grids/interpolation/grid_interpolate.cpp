// Carrying one grid's field onto another grid's nodes, trilinearly or by
// quadratic B-splines, on the boundary faces, the interior or all nodes.
// The solver fills the faces of a focussed grid from a coarser one this way.

#include <algorithm>
#include <cstdint>

#include "toolkit/foundation/numerics/number_rounding.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/interpolation/interpolation_stencils.h"

namespace vlt::toolkit {

namespace {

constexpr int kFaces = 0;
constexpr int kInterior = 1;

// Destination nodes [begin, end) of one axis that lie inside the source,
// and where a node falls in source index units: first + node * step.
struct axis_plan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::int64_t count = 0;
  double first = 0.0;
  double step = 0.0;
  std::int64_t source_count = 0;
  bool quadratic = false;

  axis_stencil stencil(std::int64_t node) const {
    const double u = first + static_cast<double>(node) * step;
    return quadratic ? quadratic_stencil(u, source_count) : linear_stencil(u, source_count);
  }
};

// Truncation held to [0, limit]: a huge quotient only empties the range.
std::int64_t held_truncation(double value, std::int64_t limit) {
  const auto cut = checked_truncation(value);
  if (!cut) return value > 0.0 ? limit : 0;
  return std::clamp<std::int64_t>(*cut, 0, limit);
}

struct corners {
  float low[3];
  float high[3];
};

corners corners_of(const plain_grid& grid) {
  corners c{};
  for (int axis = 0; axis < 3; ++axis) {
    c.low[axis] = grid_low_corner(grid, axis);
    c.high[axis] = grid_high_corner(grid, axis);
  }
  return c;
}

// Destination nodes on a face shared with the source would fall a rounding
// error outside it; a spacing shrunk by 1e-5 keeps them just inside.
bool shares_a_face(const corners& source, const corners& destination) {
  for (int axis = 0; axis < 3; ++axis) {
    const float high_difference = destination.high[axis] - source.high[axis];
    const float low_difference = destination.low[axis] - source.low[axis];
    if (is_negligible(high_difference) || is_negligible(low_difference)) return true;
  }
  return false;
}

axis_plan plan_axis(const plain_grid& source, const plain_grid& destination, int axis, double step, int region,
                    bool quadratic) {
  const std::int32_t source_counts[3] = {source.nx, source.ny, source.nz};
  const std::int32_t destination_counts[3] = {destination.nx, destination.ny, destination.nz};
  axis_plan plan;
  plan.count = destination_counts[axis];
  const std::int64_t n = plan.count;
  const grid_axis from = axis_of(source, axis);
  const double half_span = step * (static_cast<double>(n) - 1.0) / 2.0;
  const double low = destination.centre[axis] - half_span;
  const double high = destination.centre[axis] + half_span;
  plan.begin = region == kInterior ? 1 : 0;
  if (from.low > low) plan.begin = held_truncation((from.low - low) / step, n) + 1;
  plan.end = region == kInterior ? n - 1 : n;
  if (from.high < high) plan.end = n - held_truncation((high - from.high) / step, n) - 1;
  plan.begin = std::clamp<std::int64_t>(plan.begin, 0, n);
  plan.end = std::clamp<std::int64_t>(plan.end, plan.begin, n);
  const double inverse = source.inverse_spacing;
  plan.first = (low - from.low) * inverse;
  plan.step = step * inverse;
  plan.source_count = source_counts[axis];
  plan.quadratic = quadratic;
  return plan;
}

bool disjoint(const corners& source, const corners& destination) {
  for (int axis = 2; axis >= 0; --axis) {
    if (destination.high[axis] < source.low[axis] || destination.low[axis] > source.high[axis]) return true;
  }
  return false;
}

// Nodes first, first + stride, ... below end.
struct node_set {
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::int64_t stride = 1;
};

node_set range_nodes(const axis_plan& plan) { return {plan.begin, plan.end, 1}; }

// The face nodes of one axis within its range: the low face only when the
// range starts at it, the high face when the range reaches it.
node_set face_nodes(const axis_plan& plan) {
  const std::int64_t last = plan.count - 1;
  const bool low = plan.begin == 0 && plan.end > 0;
  const bool high = last > 0 && last >= plan.begin && last < plan.end;
  if (low && high) return {0, last + 1, last};
  if (low) return {0, 1, 1};
  if (high) return {last, last + 1, 1};
  return {0, 0, 1};
}

struct transfer {
  const plain_grid& source;
  const plain_grid& destination;
  const axis_plan* plans;
  int evaluations = 0;

  void fill(const node_set& xs, const node_set& ys, const node_set& zs) {
    const bool weights_only[3] = {false, false, false};
    const std::int64_t nx = destination.nx;
    const std::int64_t ny = destination.ny;
    axis_stencil stencils[3];
    for (std::int64_t k = zs.first; k < zs.end; k += zs.stride) {
      stencils[2] = plans[2].stencil(k);
      for (std::int64_t j = ys.first; j < ys.end; j += ys.stride) {
        stencils[1] = plans[1].stencil(j);
        for (std::int64_t i = xs.first; i < xs.end; i += xs.stride) {
          stencils[0] = plans[0].stencil(i);
          destination.values[i + nx * (j + ny * k)] =
              static_cast<float>(stencil_sum(source.values, source.nx, source.ny, stencils, weights_only));
          ++evaluations;
        }
      }
    }
  }
};

bool destination_ok(const plain_grid& destination) {
  if (!checked_node_count(destination, "grid_interpolate")) return false;
  if (destination.values == nullptr || !(destination.spacing > 0.0F)) {
    refuse_grid_call("grid_interpolate", "the destination grid has no values or no spacing");
    return false;
  }
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

void grid_interpolate(plain_grid source, plain_grid destination, int kind) {
  using namespace vlt::toolkit;
  if (kind < 0 || kind > 5) {
    refuse_grid_call("grid_interpolate", "the kind is not 0 to 5");
    return;
  }
  if (!interpolation_grid_ok(source, "grid_interpolate") || !destination_ok(destination)) return;
  const int region = kind % 3;
  const bool quadratic = kind > 2;
  const corners from = corners_of(source);
  float step = destination.spacing;
  if (region != kInterior && shares_a_face(from, corners_of(destination))) step = destination.spacing * 0.99999F;
  plain_grid in_use = destination;
  in_use.spacing = step;
  if (disjoint(from, corners_of(in_use))) return;
  vq_printf(0, quadratic ? "Quadratic Interpolating from a Spacing of %f to %f\n"
                         : "Linear Interpolating from a Spacing of %f to %f\n",
            static_cast<double>(source.spacing), static_cast<double>(step));
  const axis_plan plans[3] = {plan_axis(source, destination, 0, step, region, quadratic),
                              plan_axis(source, destination, 1, step, region, quadratic),
                              plan_axis(source, destination, 2, step, region, quadratic)};
  transfer work{source, destination, plans};
  const node_set xs = range_nodes(plans[0]);
  const node_set ys = range_nodes(plans[1]);
  const node_set zs = range_nodes(plans[2]);
  if (region == kFaces) {
    // One pass per pair of faces, so edge nodes are evaluated once per pass.
    work.fill(xs, ys, face_nodes(plans[2]));
    work.fill(xs, face_nodes(plans[1]), zs);
    work.fill(face_nodes(plans[0]), ys, zs);
  } else {
    work.fill(xs, ys, zs);
  }
  vq_printf(0, "done, %d points interpolated\n", work.evaluations);
}
