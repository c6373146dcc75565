#pragma once
// A hook through which a host lends the toolkit its threads. The toolkit
// cuts its loops into tasks whose results do not depend on the thread that
// runs them nor on the order they run in, so a runner changes the speed of
// a call, never its numbers.

#include <functional>

#include "toolkit/foundation/state/parallel_loops_state.h"

namespace vlt::toolkit {

// Through the installed runner; in task order on the calling thread when
// none is installed or there is a single task.
void toolkit_parallel_for(int tasks, const std::function<void(int task)>& body);

// Installs a runner for its lifetime and puts the previous one back.
class ScopedParallelRunner {
 public:
  explicit ScopedParallelRunner(ParallelRunner runner);
  ~ScopedParallelRunner();
  ScopedParallelRunner(const ScopedParallelRunner&) = delete;
  ScopedParallelRunner& operator=(const ScopedParallelRunner&) = delete;

 private:
  ParallelRunner previous_;
};

}  // namespace vlt::toolkit
