#pragma once
// Per-atom loops on the engine's threads, over ranges cut by the atom
// count alone, so the thread count changes no bit: either each atom's
// result is its own, or a loop that sums keeps its ranges' sums apart.

#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// body(first, last) over atoms 1..count in ranges of per_range atoms.
template <class Body>
void forAtomRanges(Engine& e, int per_range, const Body& body) {
  const int n = e.atom_coordinates.count;
  WorkerPool& pool = sharedPool(e.pair_search.threads, n / per_range + 1);
  runOverRanges(pool, 1, n, per_range, body);
}

// The same where each atom's result is its own.
template <class Body>
void forAtomRanges(Engine& e, const Body& body) {
  forAtomRanges(e, kAtomsPerPass, body);
}

}  // namespace vlt::engine
