#pragma once
// Where the fast non-bonded path keeps its candidate lists and per-thread
// scratch from one evaluation to the next. Only that path (in the dynamics
// library) knows the state's layout; the engine only owns it.

#include <memory>

#include "engine/setup/worker_threads.h"

namespace vlt::engine {

struct PairSearchState;

struct PairSearchArea {
  std::shared_ptr<PairSearchState> state;  // made at first use
  WorkerThreads threads;
};

}  // namespace vlt::engine
