/*
 * Builds lookup tables of n^2 + 1 ints holding integer square roots, without computing a root.
 * make_isqrt_table checks the size, obtains the block and passes it to fill_isqrt_table, which
 * picks a filler by mode; the fillers write whole runs of equal values.
 */
#include "toolkit/foundation/numerics/isqrt_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

// Value j fills j^2 .. j^2 + 2j.
void fill_floor_roots(std::span<int> table, int n) {
  for (std::int64_t j = 0; j < n; ++j) {
    // For n = 3 the runs are 0, 1..3 and 4..8, so entry 9 is left for fill_isqrt_table to set.
    std::fill(table.begin() + j * j, table.begin() + (j + 1) * (j + 1), static_cast<int>(j));
  }
}

// Value i fills i^2 - i + 1 .. i^2 + i, where k is nearer i^2 than either
// neighbouring square; the top run up to n^2 is n.
void fill_rounded_roots(std::span<int> table, int n) {
  table[0] = 0;
  for (std::int64_t i = 1; i < n; ++i) {
    std::fill(table.begin() + (i * i - i + 1), table.begin() + (i * i + i + 1), static_cast<int>(i));
  }
  // For n = 3 the loop ends at entry 6 and top is 7, so entries 7..9 become 3.
  const std::int64_t top = std::int64_t{n} * (n - 1) + 1;
  std::fill(table.begin() + std::max<std::int64_t>(top, 1), table.end(), n);
}

}  // namespace

void fill_isqrt_table(std::span<int> table, int n, int mode) {
  if (mode == 0) {
    fill_floor_roots(table, n);
    table[table.size() - 1] = n;
  } else if (mode == 1) {
    fill_rounded_roots(table, n);
  } else {
    std::fill(table.begin(), table.end(), 0);
  }
}

}  // namespace vlt::toolkit

int* make_isqrt_table(int handle, int n, int mode) {
  if (n < 0) return nullptr;
  // Worked out in 64 bits so the limit test sees the true size: n = 46340 passes, while 46341
  // would overflow an int.
  const std::int64_t entries = std::int64_t{n} * n + 1;
  if (entries > std::numeric_limits<int>::max()) return nullptr;
  const int count = static_cast<int>(entries);
  void* block = handle == 0 ? vq_memory_alloc(static_cast<std::size_t>(count) * sizeof(int))
                            : malloc_Z_array(handle, count, static_cast<int>(sizeof(int)), "isqrt", nullptr);
  if (!block) return nullptr;
  int* table = static_cast<int*>(block);
  vlt::toolkit::fill_isqrt_table({table, static_cast<std::size_t>(count)}, n, mode);
  return table;
}
