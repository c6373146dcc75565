#pragma once
// The toolkit foundation's process-wide state: one struct, one accessor.
// Everything here comes into being on first use and lives until the process
// ends; tests start from a clean state with reset_foundation_state.

#include <array>
#include <cstdint>

#include "toolkit/foundation/state/best_n_lists_state.h"
#include "toolkit/foundation/state/file_registry_state.h"
#include "toolkit/foundation/state/fit_derivatives_state.h"
#include "toolkit/foundation/state/memory_table_state.h"
#include "toolkit/foundation/state/message_queues_state.h"
#include "toolkit/foundation/state/object_system_state.h"
#include "toolkit/foundation/state/parallel_loops_state.h"
#include "toolkit/foundation/state/popcount_table_state.h"
#include "toolkit/foundation/state/random_generators_state.h"
#include "toolkit/foundation/state/standard_output_state.h"
#include "toolkit/foundation/state/tracked_memory_state.h"

namespace vlt::toolkit {

struct FoundationState {
  MessageQueues queues;
  TrackedMemory tracked_memory;
  GeneratorTable generators;
  MemoryTables memory_tables;
  ObjectSystem objects;
  FileRegistry files;
  PopcountTable popcount;
  FitState fit;
  ParallelRunner parallel_runner;  // none: every loop on the calling thread
  OutputSink output_sink;          // none: the process's standard output
  // Roots 1, 2, 3 and the quartic's fourth of the last root or eigen solve.
  std::array<double, 4> cubic_roots{};
  BestNTable best_n_lists;
  // Which state this is: every reset makes a new one, so a library above
  // can tell that the blocks it keeps from this allocator are gone.
  std::uint64_t generation = 0;
};

FoundationState& foundation_state();
// Frees every table, block and generator, closes every registered file and
// starts again as a fresh process would.
void reset_foundation_state();

}  // namespace vlt::toolkit
