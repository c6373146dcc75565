#pragma once
// Linear node indices of a grid, x varying fastest: index = x + nx (y + ny z).

namespace vlt::toolkit {

struct GridPosition {
  int x = 0, y = 0, z = 0;
};

// nx and ny must be positive.
GridPosition grid_position(int index, int nx, int ny);

}  // namespace vlt::toolkit

// debug 1 also prints "grid position= x y z" through vq_printf with handle
// 0. 1; 0, with all three set to 0, when nx or ny is not positive.
int grid_index_to_xyz(int index, int nx, int ny, int* x, int* y, int* z, int debug);
// (x + y + z) mod 2, the red/black colour of the node; 0 when nx or ny is
// not positive.
int grid_index_parity(int index, int nx, int ny);
