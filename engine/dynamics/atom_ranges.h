#pragma once
// Per-atom loops on the engine's threads, over ranges cut by the atom
// count alone. Each atom's result is its own, so the thread count changes
// no bit.

#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// body(first, last) over atoms 1..count.
template <class Body>
void forAtomRanges(Engine& e, const Body& body) {
  const int n = e.atom_coordinates.count;
  WorkerPool& pool = sharedPool(e.pair_search.threads, n / kAtomsPerPass + 1);
  runOverRanges(pool, 1, n, kAtomsPerPass, body);
}

}  // namespace vlt::engine
