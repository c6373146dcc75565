#include "toolkit/foundation/parallel/parallel_loops.h"

#include <utility>

#include "toolkit/foundation/state/foundation_state.h"

namespace vlt::toolkit {

void toolkit_parallel_for(int tasks, const std::function<void(int task)>& body) {
  if (tasks <= 0) return;
  // A copy: a task that installs a runner of its own cannot pull this one
  // from under the call.
  const ParallelRunner runner = foundation_state().parallel_runner;
  if (!runner || tasks == 1) {
    for (int task = 0; task < tasks; ++task) body(task);
    return;
  }
  runner(tasks, body);
}

ScopedParallelRunner::ScopedParallelRunner(ParallelRunner runner)
    : previous_(std::exchange(foundation_state().parallel_runner, std::move(runner))) {}

ScopedParallelRunner::~ScopedParallelRunner() { foundation_state().parallel_runner = std::move(previous_); }

}  // namespace vlt::toolkit
