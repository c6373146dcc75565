// Forward-difference gradient arrays behind a grid's values.

#include <cstdint>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace tk = vlt::toolkit;

int grid_gradient_arrays(plain_grid* grid) {
  if (grid == nullptr || grid->values == nullptr) return 0;
  const auto count = tk::checked_node_count(*grid, "grid_gradient_arrays");
  if (!count) return 0;
  const std::int64_t n = *count;
  // Room for four blocks of n floats: the values and one block per axis.
  const std::size_t needed = static_cast<std::size_t>(n) * 4 * sizeof(float);
  const std::size_t recorded = vq_memory_allocated_to_pointer(grid->values);
  // A recorded size of 0 is taken to mean an untracked array and is not enlarged. Enlarging may
  // move the block, so copies of the grid made earlier may hold a stale values pointer.
  if (recorded > 0 && recorded < needed) grid->values = static_cast<float*>(vq_memory_realloc(grid->values, needed));
  // Must be read after the possible move above.
  float* const v = grid->values;
  const float h = 1.0F / grid->spacing;
  // Distance in the linear index to the next node along x, y and z.
  const std::int64_t steps[3] = {1, grid->nx, std::int64_t{grid->nx} * grid->ny};
  std::int64_t index = 0;
  for (std::int64_t k = 0; k < grid->nz; ++k)
    for (std::int64_t j = 0; j < grid->ny; ++j)
      for (std::int64_t i = 0; i < grid->nx; ++i, ++index) {
        const std::int64_t at[3] = {i, j, k};
        const std::int64_t last[3] = {std::int64_t{grid->nx} - 1, std::int64_t{grid->ny} - 1,
                                      std::int64_t{grid->nz} - 1};
        for (int axis = 0; axis < 3; ++axis) {
          // Block 0 is only read, so the sweep can write as it goes. Values 1, 3, 7 along x at
          // spacing 0.5 give 4, 8 and a repeated 8; the repeated element was written earlier in
          // this same sweep, as indices rise.
          float& element = v[(axis + 1) * n + index];
          if (at[axis] < last[axis])
            element = h * (v[index + steps[axis]] - v[index]);
          else if (at[axis] > 0)
            // The last node along an axis repeats the one before it.
            element = v[(axis + 1) * n + index - steps[axis]];
          else
            // A single node along the axis has no neighbour to differ from.
            element = 0.0F;
        }
      }
  return 1;
}
