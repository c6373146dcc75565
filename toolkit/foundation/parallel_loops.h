#pragma once
// A hook through which a host lends the toolkit its threads. The toolkit
// cuts its loops into tasks whose results do not depend on the thread that
// runs them nor on the order they run in, so a runner changes the speed of
// a call, never its numbers.

#include <functional>

namespace vlt::toolkit {

// Runs body(task) for every task in 0..tasks-1, each exactly once, and
// returns when all are done.
using ParallelRunner = std::function<void(int tasks, const std::function<void(int task)>& body)>;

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
