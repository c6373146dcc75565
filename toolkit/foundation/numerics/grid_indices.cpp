/*
 * Converts linear grid indices to coordinates and node parity, checking the sizes before
 * grid_position divides by them.
 */
#include "toolkit/foundation/numerics/grid_indices.h"

#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

GridPosition grid_position(int index, int nx, int ny) {
  GridPosition p;
  // Index 23 with nx 4 and ny 3 gives x 3, r 5, y 2 and z 1; back again, 3 + 4 * (2 + 3 * 1) is
  // 23.
  p.x = index % nx;
  const int r = (index - p.x) / nx;
  p.y = r % ny;
  p.z = (r - p.y) / ny;
  return p;
}

}  // namespace vlt::toolkit

int grid_index_to_xyz(int index, int nx, int ny, int* x, int* y, int* z, int debug) {
  const bool sized = nx > 0 && ny > 0;
  const vlt::toolkit::GridPosition p = sized ? vlt::toolkit::grid_position(index, nx, ny) : vlt::toolkit::GridPosition{};
  *x = p.x;
  *y = p.y;
  *z = p.z;
  if (sized && debug == 1) vq_printf(0, "grid position= %d %d %d\n", p.x, p.y, p.z);
  return sized ? 1 : 0;
}

int grid_index_parity(int index, int nx, int ny) {
  if (nx <= 0 || ny <= 0) return 0;
  const vlt::toolkit::GridPosition p = vlt::toolkit::grid_position(index, nx, ny);
  return (p.x + p.y + p.z) % 2;
}
