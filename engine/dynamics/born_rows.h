#pragma once
// The Born-radius loops run row by row on the engine's threads: each
// atom's sum over its partners is its own and keeps its order, so the
// thread count changes no bit. Rows are cut into tasks by the atom count
// alone, with enough pairs in a task to outweigh a hand-off, so a small
// molecule keeps to one thread.

#include <algorithm>

#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

inline constexpr int kBornPairsPerTask = 1 << 17;

// body(first, last) over the rows 1..count.
template <class Body>
void forBornRows(Engine& e, const Body& body) {
  const int n = e.atom_coordinates.count;
  if (n < 1) return;
  const int rows = std::max(1, kBornPairsPerTask / n);
  WorkerPool& pool = workerPool(e.pair_search.threads, (n + rows - 1) / rows);
  runOverRanges(pool, 1, n, rows, body);
}

}  // namespace vlt::engine
