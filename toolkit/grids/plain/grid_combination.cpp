// Adding, subtracting or putting a smaller grid's values into a larger grid
// where the two overlap.

#include <algorithm>
#include <cstdint>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

namespace {

// A half-open range of node numbers along one axis; begin equal to end means no overlap.
struct AxisRange {
  std::int64_t begin = 0;  // in the smaller grid
  std::int64_t end = 0;    // exclusive
};

// The smaller grid's node i is the larger grid's node offset + i; only
// nodes inside both are kept.
AxisRange overlap(std::int64_t offset, std::int64_t smaller_count, std::int64_t larger_count) {
  // Offset -2 with counts 5 and 10 gives 2 to 5: nodes 2, 3 and 4 land on the larger grid's 0, 1
  // and 2. Offset 8 gives 0 to 2, landing on 8 and 9.
  AxisRange range{std::max<std::int64_t>(0, -offset), std::min(smaller_count, larger_count - offset)};
  // Offset 12 with a larger count of 10 would end at -2; raising the end to begin keeps the length
  // at 0 instead of negative.
  if (range.end < range.begin) range.end = range.begin;
  return range;
}

float combined(int operation, float larger, float smaller) {
  switch (operation) {
    case kGridAdd: return larger + smaller;
    case kGridSubtract: return larger - smaller;
    // Only kGridPut gets here, as grid_combine_subgrid has left by then for an operation without a
    // message.
    default: return smaller;
  }
}

// The null result doubles as the test for an unknown operation, so a new operation needs a case
// both here and in combined.
const char* count_message(int operation) {
  switch (operation) {
    case kGridAdd: return "%d elements added\n";
    case kGridSubtract: return "%d elements subtracted\n";
    case kGridPut: return "%d elements put\n";
    default: return nullptr;
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int grid_combine_subgrid(plain_grid* larger, plain_grid smaller, int operation) {
  if (larger == nullptr) return 0;
  if (larger->spacing == 0.0F) {
    vq_printf(0, "ZERO grid spacing!\n");
    return 0;
  }
  int offsets[3] = {0, 0, 0};
  if (grid_offset(*larger, smaller, &offsets[0], &offsets[1], &offsets[2]) == 0) return 0;
  const char* message = tk::count_message(operation);
  // An unknown operation changes and prints nothing, yet returns 1 once the offsets have been
  // found.
  if (message == nullptr) return 1;
  if (larger->values == nullptr || smaller.values == nullptr) {
    tk::refuse_grid_call("grid_combine_subgrid", "both grids need values");
    return 0;
  }
  const tk::AxisRange x = tk::overlap(offsets[0], smaller.nx, larger->nx);
  const tk::AxisRange y = tk::overlap(offsets[1], smaller.ny, larger->ny);
  const tk::AxisRange z = tk::overlap(offsets[2], smaller.nz, larger->nz);
  // The strides are 64-bit so that the index products below are not formed in int.
  const std::int64_t big_nx = larger->nx;
  const std::int64_t big_layer = big_nx * larger->ny;
  const std::int64_t small_nx = smaller.nx;
  const std::int64_t small_layer = small_nx * smaller.ny;
  std::int64_t visited = 0;
  for (std::int64_t k = z.begin; k < z.end; ++k)
    for (std::int64_t j = y.begin; j < y.end; ++j) {
      // The larger grid's index for i = 0 of this row. It can lie before the row when the x offset
      // is negative; adding i from x.begin on brings it back inside.
      const std::int64_t big_row = offsets[0] + big_nx * (offsets[1] + j) + big_layer * (offsets[2] + k);
      const std::int64_t small_row = small_nx * j + small_layer * k;
      for (std::int64_t i = x.begin; i < x.end; ++i) {
        float& target = larger->values[big_row + i];
        target = tk::combined(operation, target, smaller.values[small_row + i]);
      }
      visited += x.end - x.begin;
    }
  vq_printf(0, message, static_cast<int>(visited));
  return 1;
}

int grid_add_subgrid(plain_grid* larger, plain_grid smaller) { return grid_combine_subgrid(larger, smaller, kGridAdd); }
int grid_subtract_subgrid(plain_grid* larger, plain_grid smaller) {
  return grid_combine_subgrid(larger, smaller, kGridSubtract);
}
int grid_put_subgrid(plain_grid* larger, plain_grid smaller) { return grid_combine_subgrid(larger, smaller, kGridPut); }
