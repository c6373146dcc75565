#pragma once
// A sort on the engine's worker threads whose result does not depend on
// the thread count: chunks of a fixed size sorted by tasks, then merged
// pairwise by tasks, round by round. With an order that ties no two items
// it is the order of one sort; with ties, one fixed by the items alone.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/setup/area_index.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

inline constexpr std::size_t kSortPerTask = 1024;

template <class T, class Less>
void sortInParallel(std::vector<T>& items, WorkerPool& pool, const Less& less) {
  const std::size_t n = items.size();
  const auto offset = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
  const int chunks = static_cast<int>((n + kSortPerTask - 1) / kSortPerTask);
  pool.run(chunks, [&](int c, int) {
    const std::size_t from = at(c) * kSortPerTask;
    std::sort(items.begin() + offset(from), items.begin() + offset(std::min(n, from + kSortPerTask)), less);
  });
  if (n <= kSortPerTask) return;
  std::vector<T> merged(n);
  for (std::size_t run = kSortPerTask; run < n; run *= 2) {
    const int pairs = static_cast<int>((n + 2 * run - 1) / (2 * run));
    pool.run(pairs, [&](int p, int) {
      const std::size_t from = at(p) * 2 * run;
      const std::size_t middle = std::min(n, from + run), to = std::min(n, from + 2 * run);
      std::merge(items.begin() + offset(from), items.begin() + offset(middle), items.begin() + offset(middle),
                 items.begin() + offset(to), merged.begin() + offset(from), less);
    });
    items.swap(merged);
  }
}

}  // namespace vlt::engine
