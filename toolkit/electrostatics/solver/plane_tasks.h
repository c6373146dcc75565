#pragma once
// Loops of the multigrid kernels cut into blocks of whole planes, run
// through the foundation's parallel hook. The cut depends on the grid alone,
// never on the thread count, and every block writes nodes of its own
// planes only, so the values are the same bits however the blocks run.

#include <cstddef>
#include <functional>

namespace vlt::toolkit {

// Calls body(first_plane, end_plane) for consecutive blocks covering planes
// [first, end), each block in a task of its own; nodes_per_plane sizes the
// blocks so that a task is worth handing to a thread.
void for_plane_blocks(std::ptrdiff_t first, std::ptrdiff_t end, std::ptrdiff_t nodes_per_plane,
                      const std::function<void(std::ptrdiff_t, std::ptrdiff_t)>& body);

// walk_colour's nodes (solver_grid_utilities.h) of planes [first, end).
template <class Visit>
inline void walk_colour_planes(std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t first, std::ptrdiff_t end,
                               int parity, Visit&& visit) {
  const std::ptrdiff_t plane = nx * ny;
  for (std::ptrdiff_t k = first; k < end; ++k)
    for (std::ptrdiff_t j = 1; j <= ny - 2; ++j) {
      const std::ptrdiff_t row = nx * j + plane * k;
      const std::ptrdiff_t start = ((1 + j + k) & 1) == parity ? 1 : 2;
      for (std::ptrdiff_t i = start; i <= nx - 2; i += 2) visit(row + i);
    }
}

// walk_colour in plane blocks: for sweeps whose visit writes node p only
// and reads nodes of the other colour, so blocks cannot see each other.
template <class Visit>
inline void walk_colour_in_tasks(std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz, int parity,
                                 const Visit& visit) {
  for_plane_blocks(1, nz - 1, nx * ny / 2, [&](std::ptrdiff_t first, std::ptrdiff_t end) {
    walk_colour_planes(nx, ny, first, end, parity, visit);
  });
}

}  // namespace vlt::toolkit
