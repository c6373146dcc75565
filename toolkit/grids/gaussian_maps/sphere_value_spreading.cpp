// grid_spread_in_spheres: each sphere's value shared evenly among the
// lattice nodes strictly inside it. The lattice runs on beyond the grid's
// faces, so a sphere cut by a face keeps the same share per node and the
// part beyond the face is lost rather than piled onto the nodes inside.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "grid_spread_in_spheres";
// The node count of a sphere is found row by row; beyond this radius in
// grid units the rows alone would be more work than any grid holds.
constexpr float kMaxSpreadRadius = 4096.0F;

struct SphereOnLattice {
  double centre[3] = {0.0, 0.0, 0.0};  // grid units from node 0
  double radius_squared = 0.0;
  double radius = 0.0;
};

// The integer x of one row with (x - cx)^2 + rest < R^2; empty when first > last.
struct RowSpan {
  std::int64_t first = 0;
  std::int64_t last = -1;
};

bool inside(const SphereOnLattice& sphere, std::int64_t x, double rest) {
  const double dx = static_cast<double>(x) - sphere.centre[0];
  return dx * dx + rest < sphere.radius_squared;
}

// Starts from the square-root estimate and settles each end with the same
// test the count uses, so counting and spreading agree node for node.
RowSpan row_span(const SphereOnLattice& sphere, double rest) {
  RowSpan span;
  if (rest >= sphere.radius_squared) return span;
  const double half = std::sqrt(sphere.radius_squared - rest);
  span.first = static_cast<std::int64_t>(std::ceil(sphere.centre[0] - half));
  span.last = static_cast<std::int64_t>(std::floor(sphere.centre[0] + half));
  while (span.first <= span.last && !inside(sphere, span.first, rest)) ++span.first;
  while (inside(sphere, span.first - 1, rest)) --span.first;
  while (span.last >= span.first && !inside(sphere, span.last, rest)) --span.last;
  while (inside(sphere, span.last + 1, rest)) ++span.last;
  return span;
}

// The integer positions of one axis within the sphere's radius of its centre.
RowSpan axis_range(const SphereOnLattice& sphere, int axis) {
  return {static_cast<std::int64_t>(std::ceil(sphere.centre[axis] - sphere.radius)),
          static_cast<std::int64_t>(std::floor(sphere.centre[axis] + sphere.radius))};
}

double offset_squared(const SphereOnLattice& sphere, int axis, std::int64_t node) {
  const double d = static_cast<double>(node) - sphere.centre[axis];
  return d * d;
}

template <class Row>
void for_each_row(const SphereOnLattice& sphere, Row&& row) {
  const RowSpan zs = axis_range(sphere, 2);
  const RowSpan ys = axis_range(sphere, 1);
  for (std::int64_t k = zs.first; k <= zs.last; ++k) {
    const double z2 = offset_squared(sphere, 2, k);
    for (std::int64_t j = ys.first; j <= ys.last; ++j) row(j, k, row_span(sphere, z2 + offset_squared(sphere, 1, j)));
  }
}

std::int64_t lattice_nodes_inside(const SphereOnLattice& sphere) {
  std::int64_t total = 0;
  for_each_row(sphere, [&](std::int64_t, std::int64_t, RowSpan span) {
    if (span.last >= span.first) total += span.last - span.first + 1;
  });
  return total;
}

void add_share(const plain_grid& grid, const SphereOnLattice& sphere, float share) {
  const std::int64_t counts[3] = {grid.nx, grid.ny, grid.nz};
  for_each_row(sphere, [&](std::int64_t j, std::int64_t k, RowSpan span) {
    if (j < 0 || j >= counts[1] || k < 0 || k >= counts[2]) return;
    const std::int64_t first = std::max<std::int64_t>(span.first, 0);
    const std::int64_t last = std::min<std::int64_t>(span.last, counts[0] - 1);
    const std::int64_t row = counts[0] * (j + counts[1] * k);
    for (std::int64_t i = first; i <= last; ++i) grid.values[row + i] += share;
  });
}

// The sphere in grid units, or nothing when it is not finite, is too large
// or misses the grid on some axis.
std::optional<SphereOnLattice> place_sphere(const plain_grid& grid, const float* sphere) {
  const float radius = sphere[3] * grid.inverse_spacing - 0.5F;
  if (!std::isfinite(radius)) return std::nullopt;
  if (std::fabs(radius) > kMaxSpreadRadius) {
    refuse_grid_call(kRoutine, "a sphere spans too many nodes");
    return std::nullopt;
  }
  const std::int64_t counts[3] = {grid.nx, grid.ny, grid.nz};
  SphereOnLattice placed;
  for (int axis = 0; axis < 3; ++axis) {
    const float u = (sphere[axis] - grid_low_corner(grid, axis)) * grid.inverse_spacing;
    if (!std::isfinite(u)) return std::nullopt;
    if (u - radius > static_cast<float>(counts[axis] - 1) || u + radius < 0.0F) return std::nullopt;
    placed.centre[axis] = u;
  }
  // A sphere smaller than half a node has R < 0; the test on R^2 still takes
  // the nodes within |R| of its centre.
  placed.radius = std::fabs(radius);
  placed.radius_squared = static_cast<double>(radius) * radius;
  return placed;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void grid_spread_in_spheres(plain_grid grid, const float* spheres, int count, const float* sphere_values) {
  if (count <= 0) return;
  if (spheres == nullptr || sphere_values == nullptr || grid.values == nullptr) {
    tk::refuse_grid_call(tk::kRoutine, "no spheres, values or grid values given");
    return;
  }
  if (!tk::checked_node_count(grid, tk::kRoutine)) return;
  for (int s = 0; s < count; ++s) {
    const float value = sphere_values[s];
    if (value == 0.0F) continue;
    const std::optional<tk::SphereOnLattice> sphere = tk::place_sphere(grid, spheres + 4 * static_cast<std::int64_t>(s));
    if (!sphere) continue;
    const std::int64_t lattice_nodes = tk::lattice_nodes_inside(*sphere);
    if (lattice_nodes > 0) tk::add_share(grid, *sphere, value / static_cast<float>(lattice_nodes));
  }
}
