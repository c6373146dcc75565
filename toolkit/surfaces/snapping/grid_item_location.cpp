/*
 * Maps positions to grid nodes, reads the integer labels stored there, and remembers which labels
 * an item has already met. The node tests do the bounds checking, since the label readers index
 * the grid directly.
 */
#include "toolkit/surfaces/snapping/grid_item_location.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

namespace {

std::int64_t node_index(const plain_grid& grid, int x, int y, int z) {
  // x runs fastest, then y, then z: with nx = ny = 10, node (1, 2, 3) is 1 + 10 * (2 + 30) = 321.
  return x + static_cast<std::int64_t>(grid.nx) * (y + static_cast<std::int64_t>(grid.ny) * z);
}

int axis_count(const plain_grid& grid, int axis) {
  const int counts[3] = {grid.nx, grid.ny, grid.nz};
  return counts[axis];
}

}  // namespace

bool locate_on_grid(const plain_grid& grid, const float position[3], GridItemPlace* place) {
  for (int axis = 0; axis < 3; ++axis) {
    const float u = (position[axis] - grid_low_corner(grid, axis)) * grid.inverse_spacing;
    // The shift also picks the node: u = 2.995 gives node 3 with fraction -0.005, so a fraction
    // can be slightly negative.
    const float shifted = u + 0.01F;
    // The same small tolerance on both faces keeps items just on a face.
    if (!std::isfinite(shifted) || shifted < 0.0F ||
        shifted > static_cast<float>(axis_count(grid, axis) - 1) + 0.02F)
      return false;
    place->node[axis] = static_cast<int>(shifted);
    place->fraction[axis] = u - static_cast<float>(place->node[axis]);
  }
  return true;
}

int largest_fraction_axis(const GridItemPlace& place) {
  int axis = 0;
  if (place.fraction[1] > place.fraction[axis]) axis = 1;
  if (place.fraction[2] > place.fraction[axis]) axis = 2;
  return axis;
}

bool node_inside(const plain_grid& grid, const int node[3]) {
  for (int axis = 0; axis < 3; ++axis)
    if (node[axis] < 0 || node[axis] >= axis_count(grid, axis)) return false;
  return true;
}

// Leaves a margin of one node on every side, so offsets of -1 to 1 stay inside the grid; an axis
// with fewer than three nodes has no interior.
bool node_interior(const plain_grid& grid, const int node[3]) {
  for (int axis = 0; axis < 3; ++axis)
    if (node[axis] < 1 || node[axis] > axis_count(grid, axis) - 2) return false;
  return true;
}

std::int32_t node_label(const plain_grid& grid, const int node[3]) {
  return grid.integers[node_index(grid, node[0], node[1], node[2])];
}

std::int32_t neighbour_label(const plain_grid& grid, const int node[3], const NodeOffset& offset) {
  return grid.integers[node_index(grid, node[0] + offset.dx, node[1] + offset.dy, node[2] + offset.dz)];
}

TargetCheck::TargetCheck(int handle, int target_count)
    : handle_(handle), target_count_(std::max(target_count, 0)), entries_(nullptr) {
  if (handle_ != 0)
    entries_ = static_cast<std::int32_t*>(malloc_Z_array(handle_, target_count_ + 1, 4, "check", nullptr));
  if (entries_ == nullptr) {
    // A zero handle marks the local fallback, so the destructor frees only an array that came from
    // the table.
    handle_ = 0;
    local_.resize(static_cast<std::size_t>(target_count_) + 1);
    entries_ = local_.data();
  }
  std::fill(entries_, entries_ + target_count_ + 1, -1);
}

TargetCheck::~TargetCheck() {
  if (handle_ != 0) free_Z_array(handle_, entries_);
}

// After examine(4, 7) returns true, repeats return false until another item number overwrites
// entry 4, so nothing needs clearing between items.
bool TargetCheck::examine(std::int32_t label, int item) {
  if (label < 0 || label > target_count_ || entries_[label] == item) return false;
  entries_[label] = item;
  return true;
}

void TargetCheck::mark(std::int32_t label, int item) {
  if (label >= 0 && label <= target_count_) entries_[label] = item;
}

}  // namespace vlt::toolkit
