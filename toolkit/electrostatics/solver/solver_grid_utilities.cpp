// Copy, compare, pack and swap operations on the solver's grids.

#include "toolkit/electrostatics/solver/solver_grid_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "toolkit/foundation/objects/printer.h"

namespace {

bool same_dimensions(const plain_grid& a, const plain_grid& b) { return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz; }

// The same size and value arrays on both sides; the first failure printed.
bool comparable(const plain_grid& first, const plain_grid& second) {
  // Only the node counts per axis are compared, not where the grids lie.
  if (!same_dimensions(first, second)) {
    vq_printf(0, "grids not the same size!\n");
    return false;
  }
  if (first.values == nullptr) {
    vq_printf(0, "first grid has no memory allocated for the val array!\n");
    return false;
  }
  if (second.values == nullptr) {
    vq_printf(0, "second grid has no memory allocated for the val array!\n");
    return false;
  }
  return true;
}

// A nonzero flag, a parity other than 0 or 1 or a missing value array makes the packing calls
// return with nothing written.
bool walkable(const plain_grid& grid, int flag, int parity) {
  return flag == 0 && (parity == 0 || parity == 1) && grid.values != nullptr;
}

}  // namespace

void copy_grid_values(plain_grid destination, plain_grid source) {
  if (!comparable(destination, source)) return;
  const std::int64_t n = vlt::toolkit::grid_node_count(source);
  std::copy(source.values, source.values + n, destination.values);
}

void report_grid_change(plain_grid a, plain_grid b) {
  // The change is read node by node from both grids, so they must match.
  if (!comparable(a, b)) return;
  const std::int64_t n = vlt::toolkit::grid_node_count(b);
  double sum = 0.0;  // a long single-precision sum would drift with the node count
  float largest = 0.0F;
  std::int64_t at = 0;
  for (std::int64_t p = 0; p < n; ++p) {
    const float change = a.values[p] - b.values[p];
    const float squared = change * change;
    sum += squared;
    // Comparing squares finds the largest change of either sign. On a tie the lower index stays,
    // and if nothing changed node 0 is reported.
    if (squared > largest) {
      largest = squared;
      at = p;
    }
  }
  // An empty grid would divide by zero here, so it reports 0.
  const float rms = n > 0 ? std::sqrt(static_cast<float>(sum / static_cast<double>(n))) : 0.0F;
  // Read again from the grids because the square has lost the sign: changes of 1 and -3 print an
  // rms of 2.236 and a maximum of -3.
  const float change_at = n > 0 ? a.values[at] - b.values[at] : 0.0F;
  vq_printf(0, "rms change= %f, maximum change= %f at %d\n", rms, change_at, static_cast<int>(at));
}

// The output needs room for every interior node of the colour: a 5 x 5 x 5 grid has 13 even and 14
// odd ones.
void pack_parity(plain_grid grid, level_face_maps maps, float* output, int flag, int parity) {
  if (!walkable(grid, flag, parity) || output == nullptr || maps.diagonal == nullptr) return;
  std::ptrdiff_t m = 0;
  const float* diagonal = maps.diagonal;
  // The counter m carries over from one visit to the next, so this walk has to stay serial; plane
  // blocks run as tasks would mix up the order.
  vlt::toolkit::walk_colour(grid.nx, grid.ny, grid.nz, parity, [&](std::ptrdiff_t p) { output[m++] = diagonal[p]; });
}

void multiply_parity_packed(plain_grid grid, const float* packed, int flag, int parity) {
  if (!walkable(grid, flag, parity) || packed == nullptr) return;
  std::ptrdiff_t m = 0;
  float* values = grid.values;
  // Factor m meets the node it was packed from only if the packing used the same dimensions and
  // parity.
  vlt::toolkit::walk_colour(grid.nx, grid.ny, grid.nz, parity,
                            [&](std::ptrdiff_t p) { values[p] = values[p] * packed[m++]; });
}

void pack_odd_parity(plain_grid grid, float* output) { grid_pack_parity(grid, output, 1, 1); }

void swap_grids(plain_grid* a, plain_grid* b) {
  if (a == nullptr || b == nullptr) return;
  // The array pointers change hands with the records and no node is copied; copies of either
  // record taken earlier still point at the old arrays.
  std::swap(*a, *b);
}

namespace vlt::toolkit {

int solve_node_count(const plain_grid& grid) { return static_cast<int>(grid_node_count(grid)); }

}  // namespace vlt::toolkit
