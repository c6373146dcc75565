#pragma once
// Per-axis stencils of the interpolation kernels: which nodes a position in
// index units touches and with what weights. The clamped forms keep every
// node inside the axis (a grid routine may read them without a test); the
// free forms give the stencil as the rule has it, for callers that clip it
// to a band of nodes themselves.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

// One axis of a grid in double precision.
struct grid_axis {
  double low = 0.0;   // position of node 0, Angstrom
  double high = 0.0;  // position of node n - 1
  std::int64_t count = 0;
};

grid_axis axis_of(const plain_grid& grid, int axis);

// A grid the kernels can work on: nodes within the limit, a values array and
// a positive finite spacing; otherwise the refusal is queued for the routine.
bool interpolation_grid_ok(const plain_grid& grid, const char* routine);

struct axis_stencil {
  std::int64_t first = 0;  // index of the stencil's first node
  int size = 0;            // 1, 2 or 3 nodes
  double weight[3] = {0.0, 0.0, 0.0};
  double slope[3] = {0.0, 0.0, 0.0};  // d weight / d u (quadratic rule only)
};

// The quadratic B-spline weights and their derivatives for the offsets
// -1, 0, +1 around the nearest node, t in (-0.5, 0.5].
void quadratic_weights(double t, double* weight, double* slope);

// Free stencils: the cell's floor node and the next (linear), or the
// nearest node's neighbours (quadratic); u is held within [-2, count + 1],
// which changes no node that lies on the axis.
axis_stencil free_linear_stencil(double u, std::int64_t count);
axis_stencil free_quadratic_stencil(double u, std::int64_t count);

// Clamped stencils: as the free ones, moved to lie wholly on the axis (an
// axis too short for the rule falls back to fewer nodes). Moving a linear
// or quadratic stencil keeps linear fields exact.
axis_stencil linear_stencil(double u, std::int64_t count);
axis_stencil quadratic_stencil(double u, std::int64_t count);
axis_stencil nearest_stencil(double u, std::int64_t count);

// Sum of weight products times node values over a clamped 3-axis stencil,
// blended along x, then y, then z. `use_slope` picks, per axis, the
// derivative weights instead of the weights.
double stencil_sum(const float* values, std::int64_t nx, std::int64_t ny, const axis_stencil* stencils,
                   const bool* use_slope);

}  // namespace vlt::toolkit
