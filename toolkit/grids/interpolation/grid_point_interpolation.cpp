// Interpolating a grid at scattered points of three forms.

#include <cstring>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/interpolation/interpolation_stencils.h"

namespace vlt::toolkit {

namespace {

// Interpolates a grid at an array of points, with the point layout and the rule both picked by one
// kind number. The exported function looks the number up in kKinds, reads each point into doubles
// through point_at, turns it into three axis stencils through stencil_for and lets stencil_sum
// blend the nodes. Points outside the grid are skipped and reported once, as a count.
enum class point_form { atoms, floats, doubles };
enum class rule { linear, quadratic, nearest };

struct kind_info {
  point_form form;
  rule how;
};

// Indexed directly by the caller's kind, so the order is part of the interface: 3 is floats with
// the quadratic rule, 6 is atoms with the nearest node. A new row belongs at the end, and the kind
// > 8 test must grow with it.
constexpr kind_info kKinds[] = {
    {point_form::atoms, rule::linear},     {point_form::atoms, rule::quadratic},
    {point_form::floats, rule::linear},    {point_form::floats, rule::quadratic},
    {point_form::doubles, rule::linear},   {point_form::doubles, rule::quadratic},
    {point_form::atoms, rule::nearest},    {point_form::floats, rule::nearest},
    {point_form::doubles, rule::nearest},
};

// Points are read byte-wise: the caller's array need not be aligned for
// the form it holds.
void point_at(const void* points, point_form form, int index, double* position) {
  const auto* bytes = static_cast<const unsigned char*>(points);
  if (form == point_form::doubles) {
    double xyz[3];
    std::memcpy(xyz, bytes + static_cast<std::size_t>(index) * sizeof xyz, sizeof xyz);
    for (int axis = 0; axis < 3; ++axis) position[axis] = xyz[axis];
    return;
  }
  // Of an atom record only the first three floats are read, so the coordinates must stay at its
  // start.
  const std::size_t stride = form == point_form::atoms ? sizeof(pdb_atom_record) : 3 * sizeof(float);
  float xyz[3];
  std::memcpy(xyz, bytes + static_cast<std::size_t>(index) * stride, sizeof xyz);
  for (int axis = 0; axis < 3; ++axis) position[axis] = xyz[axis];
}

axis_stencil stencil_for(rule how, double u, std::int64_t count) {
  switch (how) {
    case rule::linear:
      return linear_stencil(u, count);
    case rule::quadratic:
      return quadratic_stencil(u, count);
    case rule::nearest:
      break;
  }
  return nearest_stencil(u, count);
}

}  // namespace

}  // namespace vlt::toolkit

void grid_interpolate_at_points(const void* points, int count, float* values, plain_grid grid, int kind) {
  using namespace vlt::toolkit;
  if (kind < 0 || kind > 8 || count <= 0) return;
  if (points == nullptr || values == nullptr) return;
  if (!interpolation_grid_ok(grid, "grid_interpolate_at_points")) return;
  const kind_info info = kKinds[kind];
  // The quadratic rule needs the half node beyond the nearest node.
  const double inset = info.how == rule::quadratic ? static_cast<double>(grid.spacing) / 2.0 : 0.0;
  const double inverse = 1.0 / static_cast<double>(grid.spacing);
  const grid_axis axes[3] = {axis_of(grid, 0), axis_of(grid, 1), axis_of(grid, 2)};
  const bool weights_only[3] = {false, false, false};
  int outside = 0;
  for (int p = 0; p < count; ++p) {
    double position[3];
    point_at(points, info.form, p, position);
    axis_stencil stencils[3];
    bool inside = true;
    for (int axis = 0; axis < 3 && inside; ++axis) {
      const grid_axis& a = axes[axis];
      // The limits are strict: a point exactly on a boundary node is outside even for the linear
      // rule, and so is a NaN.
      inside = position[axis] > a.low + inset && position[axis] < a.high - inset;
      if (inside) stencils[axis] = stencil_for(info.how, (position[axis] - a.low) * inverse, a.count);
    }
    if (!inside) {
      // Nothing is written to values[p] for an outside point, so a caller who must tell misses
      // apart fills the array beforehand.
      ++outside;
      continue;
    }
    values[p] = static_cast<float>(stencil_sum(grid.values, grid.nx, grid.ny, stencils, weights_only));
  }
  if (outside > 0) vq_printf(0, "NB! %d points not inside of map!\n", outside);
}
