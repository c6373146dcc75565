#pragma once
// Where the fast non-bonded path keeps its candidate lists and per-thread
// scratch from one evaluation to the next. Only that path (in the dynamics
// library) knows the state's layout; the engine only owns it.

#include <memory>

#include "engine/setup/worker_threads.h"

namespace vlt::engine {

struct PairSearchState;

// Wall-clock seconds the fast path has spent in each of its stages since
// the engine began, so a benchmark can show where a step goes.
struct PairStageSeconds {
  double search = 0.0;      // candidate lists kept or remade
  double arithmetic = 0.0;  // the rows' pairs: gathers, tests, energies and gradients
  double sums = 0.0;        // the blocks added to the term's outputs
};

struct PairSearchArea {
  std::shared_ptr<PairSearchState> state;  // made at first use
  WorkerThreads threads;
  // The kernel's instruction set: 0 the widest the processor has; 1
  // baseline, 2 AVX2, 3 AVX-512 (for tests; never wider than the processor's).
  int vector_isa = 0;
  PairStageSeconds stage_seconds;
};

}  // namespace vlt::engine
