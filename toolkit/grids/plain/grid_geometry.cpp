// Where a plain grid lies: corners, extents, the centre node, a box around
// points, and how two grids' nodes line up.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "toolkit/foundation/numerics/number_rounding.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

namespace {

// Any axis other than 0 or 1 reads as z, so the callers must keep to 0, 1 and 2.
std::int32_t axis_count(const plain_grid& grid, int axis) {
  return axis == 0 ? grid.nx : axis == 1 ? grid.ny : grid.nz;
}

// (n - 1) / 2 in floating point, as the node positions use it.
float half_span(const plain_grid& grid, int axis) {
  // With an even count the centre lies between two nodes: 4 nodes at spacing 0.5 give 0.5 * 1.5 =
  // 0.75, so the nodes sit at -0.75, -0.25, 0.25 and 0.75 from the centre.
  return grid.spacing * ((static_cast<float>(axis_count(grid, axis)) - 1.0F) / 2.0F);
}

// The alignment limit of grid_offset: the f64 nearest to 1e-5, equality passing.
constexpr double kAlignmentTolerance = 0.00001;

// Indexed by axis, so the order must stay x, y, z. Each format takes an int and then a double, as
// grid_offset passes them.
const char* const kOffsetMessages[3] = {
    "grids are offset from each other in the x direction! %d %f\n",
    "grids are offset from each other in the y direction! %d %f\n",
    "grids are offset from each other in the z direction! %d %f\n",
};

}  // namespace

std::int64_t grid_node_count(const plain_grid& grid) {
  // Testing the counts first also keeps the division below from dividing by zero.
  if (grid.nx <= 0 || grid.ny <= 0 || grid.nz <= 0) return 0;
  const std::int64_t layer = std::int64_t{grid.nx} * grid.ny;
  // Dividing the limit tests for overflow before the product is formed. The layer itself cannot
  // overflow, being the product of two 32-bit counts. A product that does not fit is reported as
  // the largest 64-bit value.
  if (layer > std::numeric_limits<std::int64_t>::max() / grid.nz) return std::numeric_limits<std::int64_t>::max();
  return layer * grid.nz;
}

float grid_low_corner(const plain_grid& grid, int axis) { return grid.centre[axis] - half_span(grid, axis); }
float grid_high_corner(const plain_grid& grid, int axis) { return grid.centre[axis] + half_span(grid, axis); }

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Any of the six pointers may be null; that extent is then skipped.
int grid_extents(plain_grid grid, float* xmin, float* ymin, float* zmin, float* xmax, float* ymax, float* zmax) {
  float* const lows[3] = {xmin, ymin, zmin};
  float* const highs[3] = {xmax, ymax, zmax};
  for (int axis = 0; axis < 3; ++axis) {
    if (lows[axis] != nullptr) *lows[axis] = tk::grid_low_corner(grid, axis);
    if (highs[axis] != nullptr) *highs[axis] = tk::grid_high_corner(grid, axis);
  }
  return 1;
}

int grid_print_extents(plain_grid grid) {
  std::printf("grid extents are: %f to %f, %f to %f, %f to %f\n", static_cast<double>(tk::grid_low_corner(grid, 0)),
              static_cast<double>(tk::grid_high_corner(grid, 0)), static_cast<double>(tk::grid_low_corner(grid, 1)),
              static_cast<double>(tk::grid_high_corner(grid, 1)), static_cast<double>(tk::grid_low_corner(grid, 2)),
              static_cast<double>(tk::grid_high_corner(grid, 2)));
  return 1;
}

// With an even count the lower of the two middle nodes is taken. For 5 x 4 x 3 nodes, i = 2, j = 1
// and k = 1, giving 2 + 5 * (1 + 4 * 1) = 27.
int grid_centre_index(const plain_grid* grid) {
  if (grid == nullptr) return 0;
  // Each halving is an arithmetic shift, so a count of 0 gives -1 for its term.
  const std::int64_t i = (std::int64_t{grid->nx} - 1) >> 1;
  const std::int64_t j = (std::int64_t{grid->ny} - 1) >> 1;
  const std::int64_t k = (std::int64_t{grid->nz} - 1) >> 1;
  return static_cast<int>(i + grid->nx * (j + grid->ny * k));
}

int grid_around_points(const float* points, int count, float margin_x, float margin_y, float margin_z, float spacing,
                       plain_grid* grid) {
  // A zero spacing returns silently, before the other arguments are looked at.
  if (spacing == 0.0F) return 0;
  if (points == nullptr || grid == nullptr || count < 1) {
    tk::refuse_grid_call("grid_around_points", "needs at least one point and a grid");
    return 0;
  }
  const float margins[3] = {margin_x, margin_y, margin_z};
  float centre[3];
  int counts[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Both bounds start from the first point, so a single point gives an extent of 0 and the
    // margins alone set the size.
    float low = points[axis];
    float high = points[axis];
    for (std::int64_t p = 1; p < count; ++p) {
      const float value = points[3 * p + axis];
      if (value < low) low = value;
      if (value > high) high = value;
    }
    centre[axis] = (low + high) * 0.5F;
    // The margin counts on both sides. Points from 0 to 10 with margin 2 and spacing 0.5 give 14 /
    // 0.5 = 28 steps and so 31 nodes, whose 30 intervals span 15.
    const auto steps = tk::checked_truncation((high - low + 2.0F * margins[axis]) / spacing);
    // The limit of the largest int less 3 keeps the addition below from overflowing.
    if (!steps || *steps > std::numeric_limits<int>::max() - 3) {
      tk::refuse_grid_call("grid_around_points", "the points do not give a grid of a usable size");
      return 0;
    }
    counts[axis] = *steps + 3;
  }
  // The grid is written only after the three axes have passed, so a refusal on z does not leave it
  // half changed.
  for (int axis = 0; axis < 3; ++axis) grid->centre[axis] = centre[axis];
  grid->nx = counts[0];
  grid->ny = counts[1];
  grid->nz = counts[2];
  grid->spacing = spacing;
  grid->inverse_spacing = 1.0F / spacing;
  // The old arrays are dropped here, not released; a caller that owns them needs its own pointers
  // to them.
  grid->values = nullptr;
  grid->integers = nullptr;
  return 1;
}

int grid_offset(plain_grid larger, plain_grid smaller, int* ox, int* oy, int* oz) {
  const float spacing_difference = std::fabs(larger.spacing - smaller.spacing);
  if (static_cast<double>(spacing_difference) > tk::kAlignmentTolerance) {
    vq_printf(0, "cant add grids as the spacings are not consistent:to %f from %f\n",
              static_cast<double>(larger.spacing), static_cast<double>(smaller.spacing));
    return 0;
  }
  for (int axis = 0; axis < 3; ++axis) {
    // The sign is dropped because this step only asks whether the centres lie a whole number of
    // spacings apart; the direction enters in the offset further down.
    const float steps = std::fabs(larger.centre[axis] - smaller.centre[axis]) / larger.spacing;
    const int rounded = round_half_away(steps);
    // The negated comparison also rejects a NaN, such as the 0 / 0 of equal centres with a zero
    // spacing.
    if (!(static_cast<double>(std::fabs(static_cast<float>(rounded) - steps)) <= tk::kAlignmentTolerance)) {
      vq_printf(0, tk::kOffsetMessages[axis], rounded, static_cast<double>(steps));
      if (axis == 0) {
        vq_printf(0, "centers are: %f %f %f and %f %f %f\n", static_cast<double>(smaller.centre[0]),
                  static_cast<double>(smaller.centre[1]), static_cast<double>(smaller.centre[2]),
                  static_cast<double>(larger.centre[0]), static_cast<double>(larger.centre[1]),
                  static_cast<double>(larger.centre[2]));
        vq_printf(0, "spacings are: %f %f\n", static_cast<double>(smaller.spacing),
                  static_cast<double>(larger.spacing));
      }
      return 0;
    }
  }
  const int larger_counts[3] = {larger.nx, larger.ny, larger.nz};
  const int smaller_counts[3] = {smaller.nx, smaller.ny, smaller.nz};
  int* const offsets[3] = {ox, oy, oz};
  for (int axis = 0; axis < 3; ++axis) {
    // This is the distance between the low corners in node steps. Counts of 11 and 5 with the
    // smaller centre 1.0 higher at spacing 0.5 give 3 + 2 = 5. The result is not clipped: it is
    // negative when the smaller grid starts below the larger one, so a caller must bound its own
    // indices.
    const float offset = 0.5F * static_cast<float>(std::int64_t{larger_counts[axis]} - smaller_counts[axis]) +
                         (smaller.centre[axis] - larger.centre[axis]) / larger.spacing;
    // The outputs are written only once the spacing and the three axes have passed; after a return
    // of 0 they hold what they held before.
    if (offsets[axis] != nullptr) *offsets[axis] = round_half_away(offset);
  }
  return 1;
}
