// Points where a labelled or a 0..1 grid changes side along its edges, as
// the owner's "vpnt" list of x, y, z floats.
#include <algorithm>
#include <cstdint>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/dielectric/dielectric_crossings.h"

namespace vlt::toolkit {

namespace {

constexpr float kValueBoundary = 0.5F;

bool labels_differ(const plain_grid& grid, std::int64_t a, std::int64_t b) {
  return (grid.integers[a] == 0) != (grid.integers[b] == 0);
}

bool values_differ(const plain_grid& grid, std::int64_t a, std::int64_t b) {
  const float low = grid.values[a];
  const float high = grid.values[b];
  return (low >= kValueBoundary && high < kValueBoundary) || (low < kValueBoundary && high > kValueBoundary);
}

struct crossing_list {
  int handle;
  float* points;
  int capacity;
  int count;
};

// A row adds up to three points per node, so room for 3 * nx is made
// before each row; the list is never written past its end.
void make_room_for_row(crossing_list& list, const plain_grid& grid) {
  const int row_most = 3 * grid.nx;
  if (list.capacity - list.count >= row_most) return;
  list.capacity += std::max(grid.ny * grid.nz, row_most);
  list.points = static_cast<float*>(realloc_Z_array(list.handle, list.capacity, 3 * sizeof(float), "vpnt",
                                                    list.points));
  vq_printf(list.handle, "making more room for more points!\n");
}

void append(crossing_list& list, float x, float y, float z) {
  float* p = list.points + 3 * static_cast<std::int64_t>(list.count);
  p[0] = x;
  p[1] = y;
  p[2] = z;
  ++list.count;
}

template <typename Differ>
void list_crossings(int handle, const plain_grid& grid, float** points, int* count, Differ differ) {
  crossing_list list{handle, nullptr, 6 * grid.ny * grid.nz, 0};
  list.points = static_cast<float*>(malloc_Z_array(handle, list.capacity, 3 * sizeof(float), "vpnt", *points));
  // An owner without a memory table gets no list rather than a write through null.
  if (list.points == nullptr) {
    *points = list.points;
    *count = 0;
    return;
  }
  const float s = grid.spacing;
  const float half = 0.5F * s;
  const float low[3] = {grid_low_corner(grid, 0), grid_low_corner(grid, 1), grid_low_corner(grid, 2)};
  const std::int64_t d = grid.nx;
  const std::int64_t a = d * grid.ny;
  for (int k = 0; k + 1 < grid.nz; ++k) {
    const float z = low[2] + static_cast<float>(k) * s;
    for (int j = 0; j + 1 < grid.ny; ++j) {
      make_room_for_row(list, grid);
      const float y = low[1] + static_cast<float>(j) * s;
      for (int i = 0; i + 1 < grid.nx; ++i) {
        const float x = low[0] + static_cast<float>(i) * s;
        const std::int64_t n = i + d * j + a * k;
        if (differ(grid, n, n + 1)) append(list, x + half, y, z);
        if (differ(grid, n, n + d)) append(list, x, y + half, z);
        if (differ(grid, n, n + a)) append(list, x, y, z + half);
      }
    }
  }
  vq_printf(handle, "looks like there are %d cuts\n", list.count);
  *points = list.points;
  *count = list.count;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void grid_label_crossings(int handle, plain_grid grid, float** points, int* count) {
  if (grid.integers == nullptr) {
    *count = 0;
    return;
  }
  tk::list_crossings(handle, grid, points, count, tk::labels_differ);
}

void grid_value_crossings(int handle, plain_grid grid, float** points, int* count) {
  if (grid.values == nullptr) {
    *count = 0;
    return;
  }
  tk::list_crossings(handle, grid, points, count, tk::values_differ);
}
