// Fills of a whole grid's values.

#include <algorithm>
#include <cstdint>

#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace tk = vlt::toolkit;

// A grid with any count at or below 0 has a node count of 0, so the fill then writes nothing.
void grid_zero_values(plain_grid grid) {
  if (grid.values == nullptr) return;
  std::fill_n(grid.values, tk::grid_node_count(grid), 0.0F);
}

int grid_fill_values(plain_grid grid, float value) {
  if (grid.values == nullptr) return 0;
  const std::int64_t count = tk::grid_node_count(grid);
  std::fill_n(grid.values, count, value);
  return static_cast<int>(count);
}

// Flag 1 is the one value that clears; any other leaves the values alone.
void grid_clear_values(plain_grid* grid, int flag) {
  if (grid == nullptr || flag != 1) return;
  grid_zero_values(*grid);
}

int grid_fill_function(plain_grid grid, grid_point_function function) {
  // An empty grid also returns 0, so a 1 means the function was called for at least one node.
  if (grid.values == nullptr || function == nullptr || tk::grid_node_count(grid) == 0) return 0;
  // Running sums from the low corner, as the nodes are visited.
  const float low_x = tk::grid_low_corner(grid, 0);
  float z = tk::grid_low_corner(grid, 2);
  std::int64_t index = 0;
  for (int k = 0; k < grid.nz; ++k, z += grid.spacing) {
    float y = tk::grid_low_corner(grid, 1);
    for (int j = 0; j < grid.ny; ++j, y += grid.spacing) {
      float x = low_x;
      // index simply counts up, which matches the linear index only because x is the innermost
      // loop and z the outermost.
      for (int i = 0; i < grid.nx; ++i, x += grid.spacing) grid.values[index++] = function(x, y, z);
    }
  }
  return 1;
}
