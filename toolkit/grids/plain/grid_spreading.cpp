// Trilinear spreading of one grid's values onto another grid's nodes.

#include <cmath>
#include <cstdint>

#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

namespace {

// The default range is empty, since last lies before first.
struct AxisSpread {
  std::int64_t first = 0;  // source nodes used, inclusive
  std::int64_t last = -1;
};

// The source nodes from the first beyond the destination's low face to the
// last that still has a destination node after it.
AxisSpread spread_range(const plain_grid& source, const plain_grid& destination, int axis, std::int64_t count) {
  const float source_low = grid_low_corner(source, axis);
  const float source_high = grid_high_corner(source, axis);
  const float destination_low = grid_low_corner(destination, axis);
  const float destination_high = grid_high_corner(destination, axis);
  // Starts from the whole axis; each side is then cut only where the source reaches beyond the
  // destination.
  AxisSpread range{0, count - 1};
  if (source_low < destination_low) {
    const auto cut = checked_truncation((destination_low - source_low) / source.spacing);
    // With a source low of 0, spacing 1 and a destination low of 2.5, the cut is 2 and the first
    // node is 3. A node exactly on the low face is left out too: a low of 2 also gives 3. A
    // quotient that cannot be truncated gives an empty range.
    range.first = cut ? std::int64_t{*cut} + 1 : count;
  }
  if (source_high > destination_high) {
    const auto cut = checked_truncation((source_high - destination_high) / source.spacing);
    // Ten source nodes from 0 to 9 and a destination high of 6.5 give a cut of 2 and a last node
    // of 10 - 2 - 2 = 6. With a high of 6 the cut is 3 and the last node is 5, so a node on the
    // high face is left out.
    range.last = cut ? count - *cut - 2 : -1;
  }
  return range;
}

// The two destination nodes a position in index units falls between, with
// their weights; a node outside the grid gets nothing, so rounding at a face
// never reaches past the array.
struct AxisShare {
  std::int64_t node[2] = {0, 0};
  float weight[2] = {0.0F, 0.0F};
  bool inside[2] = {false, false};
};

// Position 2.25 gives node 2 the weight 0.75 and node 3 the weight 0.25.
AxisShare share(float position, std::int64_t count) {
  AxisShare result;
  // Floor rather than plain truncation keeps the fraction between 0 and 1 below zero as well:
  // -0.25 gives base -1 and fraction 0.75, so node 0 still gets its 0.75 while node -1 is outside.
  const float floor_value = std::floor(position);
  const float fraction = position - floor_value;
  const auto base = checked_truncation(floor_value);
  // Nothing is marked inside yet, so a position with no usable base contributes nothing.
  if (!base) return result;
  for (int side = 0; side < 2; ++side) {
    result.node[side] = std::int64_t{*base} + side;
    result.weight[side] = side == 0 ? 1.0F - fraction : fraction;
    result.inside[side] = result.node[side] >= 0 && result.node[side] < count;
  }
  return result;
}

// The comparisons are strict, so boxes that only touch count as overlapping.
bool boxes_overlap(const plain_grid& source, const plain_grid& destination) {
  for (int axis = 0; axis < 3; ++axis) {
    if (grid_high_corner(source, axis) < grid_low_corner(destination, axis)) return false;
    if (grid_low_corner(source, axis) > grid_high_corner(destination, axis)) return false;
  }
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void grid_spread_onto(plain_grid source, plain_grid destination) {
  if (source.values == nullptr || destination.values == nullptr) return;
  if (tk::grid_node_count(source) == 0 || tk::grid_node_count(destination) == 0) return;
  // The negated tests turn away NaN as well as zero and negative values. The destination is read
  // through its inverse spacing, so whoever fills that grid must have set this field.
  if (!(source.spacing > 0.0F) || !(destination.inverse_spacing > 0.0F) || !std::isfinite(source.spacing) ||
      !std::isfinite(destination.inverse_spacing)) {
    tk::refuse_grid_call("grid_spread_onto", "both grids need a positive spacing");
    return;
  }
  if (!tk::boxes_overlap(source, destination)) return;
  const std::int64_t source_counts[3] = {source.nx, source.ny, source.nz};
  const std::int64_t counts[3] = {destination.nx, destination.ny, destination.nz};
  tk::AxisSpread ranges[3];
  float source_low[3];
  float destination_low[3];
  for (int axis = 0; axis < 3; ++axis) {
    ranges[axis] = tk::spread_range(source, destination, axis, source_counts[axis]);
    source_low[axis] = tk::grid_low_corner(source, axis);
    destination_low[axis] = tk::grid_low_corner(destination, axis);
  }
  // The source node's place in destination index units; the two spacings may differ.
  const auto position = [&](int axis, std::int64_t node) {
    return (source_low[axis] + static_cast<float>(node) * source.spacing - destination_low[axis]) *
           destination.inverse_spacing;
  };
  const std::int64_t layer = counts[0] * counts[1];
  for (std::int64_t k = ranges[2].first; k <= ranges[2].last; ++k) {
    // The z share is worked out once per layer and the y share once per row, as neither depends on
    // i.
    const tk::AxisShare z = tk::share(position(2, k), counts[2]);
    for (std::int64_t j = ranges[1].first; j <= ranges[1].last; ++j) {
      const tk::AxisShare y = tk::share(position(1, j), counts[1]);
      for (std::int64_t i = ranges[0].first; i <= ranges[0].last; ++i) {
        const float value = source.values[i + source_counts[0] * (j + source_counts[1] * k)];
        // A zero would add nothing, so its x share and eight updates are saved.
        if (value == 0.0F) continue;
        const tk::AxisShare x = tk::share(position(0, i), counts[0]);
        for (int c = 0; c < 2; ++c) {
          // The share of a node outside the grid is dropped, not moved to its neighbour.
          if (!z.inside[c]) continue;
          for (int b = 0; b < 2; ++b) {
            if (!y.inside[b]) continue;
            for (int a = 0; a < 2; ++a) {
              if (!x.inside[a]) continue;
              // Adds to what is already there, so several grids can be spread in turn; a caller
              // wanting one grid alone must zero the destination first.
              destination.values[x.node[a] + counts[0] * y.node[b] + layer * z.node[c]] +=
                  value * x.weight[a] * y.weight[b] * z.weight[c];
            }
          }
        }
      }
    }
  }
}
