// Red-black order: the interior values of one colour (parity of i + j + k)
// moved to or from a dense array, so that a sweep over one colour reads
// consecutive memory.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"

void grid_pack_parity(plain_grid grid, float* dense, int direction, int parity) {
  if (grid.values == nullptr || dense == nullptr || vlt::toolkit::grid_node_count(grid) == 0) return;
  const int colour = parity == 0 ? 0 : 1;
  const std::int64_t nx = grid.nx;
  const std::int64_t layer = nx * grid.ny;
  std::int64_t m = 0;
  for (std::int64_t k = 1; k <= std::int64_t{grid.nz} - 2; ++k)
    for (std::int64_t j = 1; j <= std::int64_t{grid.ny} - 2; ++j) {
      // The row starts at i = 1 when 1 + j + k already has the colour.
      const std::int64_t start = ((1 + j + k) & 1) == colour ? 1 : 2;
      for (std::int64_t i = start; i <= nx - 2; i += 2, ++m) {
        float& value = grid.values[i + nx * j + layer * k];
        if (direction != 0)
          dense[m] = value;
        else
          value = dense[m];
      }
    }
}
