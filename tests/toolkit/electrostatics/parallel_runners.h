#pragma once
// Runners for the toolkit's parallel hook that a serial run must match bit
// for bit: tasks on four threads of their own, and tasks run backwards.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "toolkit/foundation/parallel/parallel_loops.h"

namespace qel_testing {

// Whether a runner ever had more than one task to share out: the grids
// of the tests are chosen so that it must have.
struct RunnerLog {
  std::atomic<int> most_tasks{0};
  void saw(int tasks) {
    int seen = most_tasks.load();
    while (tasks > seen && !most_tasks.compare_exchange_weak(seen, tasks)) {
    }
  }
};

// Tasks taken from a shared counter by four threads of its own.
inline vlt::toolkit::ParallelRunner threaded(RunnerLog& log) {
  return [&log](int tasks, const std::function<void(int)>& body) {
    log.saw(tasks);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int task = next++; task < tasks; task = next++) body(task);
      });
    }
    for (std::thread& thread : threads) thread.join();
  };
}

inline vlt::toolkit::ParallelRunner reversed(RunnerLog& log) {
  return [&log](int tasks, const std::function<void(int)>& body) {
    log.saw(tasks);
    for (int task = tasks - 1; task >= 0; --task) body(task);
  };
}

}  // namespace qel_testing
