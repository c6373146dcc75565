// The quadratic B-spline value and gradient of a grid at float points, in
// three forms of the same sums: term by term, by weight ratios, and by rows
// blended along x first.

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/interpolation/interpolation_stencils.h"

namespace vlt::toolkit {

namespace {

// Evaluates a quadratic B-spline and its gradient at float points inside a grid. Each exported
// function passes its own evaluator to quadratic_at_points, which checks the arguments and the
// grid, builds one stencil per axis for a point and hands the three to the evaluator. The
// evaluators read the same 27 nodes and give the same sums up to rounding, so one can be checked
// against another. The sums are gathered in double and narrowed to float when stored.
struct value_and_gradient {
  double value = 0.0;
  double gradient[3] = {0.0, 0.0, 0.0};
};

using point_rule = value_and_gradient (*)(const plain_grid& grid, const axis_stencil* s);

// x runs fastest, then y, then z: with nx = 4, ny = 5 and stencils that start at node (1, 2, 3), b
// = c = 0 gives the offset 1 + 4 * (2 + 5 * 3) = 69.
const float* row_at(const plain_grid& grid, const axis_stencil* s, int b, int c) {
  const std::int64_t nx = grid.nx;
  const std::int64_t ny = grid.ny;
  return grid.values + s[0].first + nx * ((s[1].first + b) + ny * (s[2].first + c));
}

// The loops run to 3 without looking at the stencil size, so each axis needs at least three nodes;
// the inset in quadratic_at_points sees to that. Each gradient component takes the slope on its
// own axis and the weights on the other two.
value_and_gradient direct_terms(const plain_grid& grid, const axis_stencil* s) {
  value_and_gradient out;
  for (int c = 0; c < 3; ++c) {
    for (int b = 0; b < 3; ++b) {
      const float* row = row_at(grid, s, b, c);
      for (int a = 0; a < 3; ++a) {
        const double v = row[a];
        out.value += s[0].weight[a] * s[1].weight[b] * s[2].weight[c] * v;
        out.gradient[0] += s[0].slope[a] * s[1].weight[b] * s[2].weight[c] * v;
        out.gradient[1] += s[0].weight[a] * s[1].slope[b] * s[2].weight[c] * v;
        out.gradient[2] += s[0].weight[a] * s[1].weight[b] * s[2].slope[c] * v;
      }
    }
  }
  return out;
}

// An outer weight is 0 only at t = 0.5, where its slope is 0 as well.
double ratio(double slope, double weight) { return weight == 0.0 ? 0.0 : slope / weight; }

// Multiplying a term by slope / weight exchanges one axis's weight for its slope, so a single
// product serves the value and all three components. At t = 0.2 the first weight is 0.045 and its
// slope -0.3, a ratio of about -6.67.
value_and_gradient ratio_terms(const plain_grid& grid, const axis_stencil* s) {
  double ratios[3][3];
  for (int axis = 0; axis < 3; ++axis) {
    for (int k = 0; k < 3; ++k) ratios[axis][k] = ratio(s[axis].slope[k], s[axis].weight[k]);
  }
  value_and_gradient out;
  for (int c = 0; c < 3; ++c) {
    for (int b = 0; b < 3; ++b) {
      const float* row = row_at(grid, s, b, c);
      for (int a = 0; a < 3; ++a) {
        const double term = s[0].weight[a] * s[1].weight[b] * s[2].weight[c] * row[a];
        out.value += term;
        out.gradient[0] += term * ratios[0][a];
        out.gradient[1] += term * ratios[1][b];
        out.gradient[2] += term * ratios[2][c];
      }
    }
  }
  return out;
}

value_and_gradient row_terms(const plain_grid& grid, const axis_stencil* s) {
  value_and_gradient out;
  for (int c = 0; c < 3; ++c) {
    for (int b = 0; b < 3; ++b) {
      const float* row = row_at(grid, s, b, c);
      double line = 0.0;
      double line_slope = 0.0;
      for (int a = 0; a < 3; ++a) {
        line += s[0].weight[a] * row[a];
        line_slope += s[0].slope[a] * row[a];
      }
      // The x sum is already inside line and line_slope, so the y and z factors are applied once
      // per row, not once per node.
      out.value += s[1].weight[b] * s[2].weight[c] * line;
      out.gradient[0] += s[1].weight[b] * s[2].weight[c] * line_slope;
      out.gradient[1] += s[1].slope[b] * s[2].weight[c] * line;
      out.gradient[2] += s[1].weight[b] * s[2].slope[c] * line;
    }
  }
  return out;
}

void quadratic_at_points(const char* routine, point_rule evaluate, const float* points, int count, float* values,
                         float* gradients, const plain_grid& grid) {
  if (points == nullptr || values == nullptr || gradients == nullptr || count <= 0) return;
  if (!interpolation_grid_ok(grid, routine)) return;
  // Keeps a neighbour on both sides of the nearest node. With 5 nodes, spacing 1 and centre 0 the
  // axis spans -2 to 2 and points between -1.5 and 1.5 pass; with 2 nodes the two limits meet and
  // leave no room.
  const double inset = static_cast<double>(grid.spacing) / 2.0;
  const double inverse = 1.0 / static_cast<double>(grid.spacing);
  const grid_axis axes[3] = {axis_of(grid, 0), axis_of(grid, 1), axis_of(grid, 2)};
  int outside = 0;
  for (int p = 0; p < count; ++p) {
    const float* point = points + 3 * static_cast<std::int64_t>(p);
    axis_stencil stencils[3];
    bool inside = true;
    for (int axis = 0; axis < 3 && inside; ++axis) {
      const grid_axis& a = axes[axis];
      // A NaN coordinate fails the comparison and counts as outside. The loop ends at the first
      // failing axis, so the later stencils are not filled.
      inside = point[axis] > a.low + inset && point[axis] < a.high - inset;
      if (inside) stencils[axis] = quadratic_stencil((point[axis] - a.low) * inverse, a.count);
    }
    if (!inside) {
      // Only the value is written here; the point's three gradient entries keep what the caller
      // had in them.
      values[p] = 0.0F;
      ++outside;
      continue;
    }
    const value_and_gradient result = evaluate(grid, stencils);
    values[p] = static_cast<float>(result.value);
    float* gradient = gradients + 3 * static_cast<std::int64_t>(p);
    // The slopes are per index unit and no factor of inverse is applied, so these are changes per
    // node step.
    for (int axis = 0; axis < 3; ++axis) gradient[axis] = static_cast<float>(result.gradient[axis]);
  }
  if (outside > 0) warning_printf("NB! %d points not inside of map!\n", outside);
}

}  // namespace

}  // namespace vlt::toolkit

void grid_values_at_points_quadratic_direct(const float* points, int count, float* values, float* gradients,
                                            plain_grid grid) {
  vlt::toolkit::quadratic_at_points("grid_values_at_points_quadratic_direct", vlt::toolkit::direct_terms, points,
                                    count, values, gradients, grid);
}

void grid_values_at_points_quadratic(const float* points, int count, float* values, float* gradients,
                                     plain_grid grid) {
  vlt::toolkit::quadratic_at_points("grid_values_at_points_quadratic", vlt::toolkit::ratio_terms, points, count,
                                    values, gradients, grid);
}

void grid_values_at_points_quadratic_rows(const float* points, int count, float* values, float* gradients,
                                          plain_grid grid) {
  vlt::toolkit::quadratic_at_points("grid_values_at_points_quadratic_rows", vlt::toolkit::row_terms, points, count,
                                    values, gradients, grid);
}
