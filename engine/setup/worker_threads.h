#pragma once
// The threads that the engine's pair loops share. Work is cut into tasks
// whose results do not depend on the thread that runs them, so the thread
// count changes the speed of a run, never its numbers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/setup/usable_cpus.h"

namespace vlt::engine {

class WorkerPool {
 public:
  // threads >= 1 counts the calling thread, which works too. A thread
  // that waits spins only while the pool has no more threads than the
  // process has CPUs (usable_cpus): beyond them a spinning thread holds
  // the CPU that a thread with work is waiting for.
  WorkerPool(int threads, int usable_cpus);
  explicit WorkerPool(int threads) : WorkerPool(threads, usableCpus()) {}
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }
  bool spins() const { return spins_; }

  // Runs of at most this many tasks give each thread its own share first
  // (tasks worker, worker + size(), ...), then let it take what the others
  // left: a loop over the same ranges finds its data in the cache of the
  // thread that touched it last.
  static constexpr int kOwnedTasks = 4096;

  // Runs body(task, worker) for every task in 0..tasks-1, each exactly once,
  // worker in 0..size()-1 naming the thread (for its scratch storage), and
  // returns when all are done. An exception from a task is rethrown here.
  // A task that asks this pool for a run gets it inline, on its own worker.
  void run(int tasks, const std::function<void(int task, int worker)>& body);

 private:
  // What a worker copies of a run when it joins it.
  struct Run {
    unsigned generation = 0;
    std::uint64_t serial = 0;  // as generation, but never wraps
    int tasks = 0;
    const std::function<void(int, int)>* body = nullptr;
  };

  // The run being served, published for workers that join it without the
  // mutex: a sequence number, odd while the run is written, lets a reader
  // see that it read parts of two runs and read again.
  Run current() const;
  void publish(const Run& run);

  void serve(int worker);
  void work(const Run& run, int worker);
  void workOwnedFirst(const Run& run, int worker);
  void runTask(const Run& run, int task, int worker);
  void finish(const Run& run, int count);

  const bool spins_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<unsigned> run_sequence_{0};
  std::atomic<unsigned> run_generation_{0};
  std::atomic<std::uint64_t> run_serial_{0};
  std::atomic<int> run_tasks_{0};
  std::atomic<const std::function<void(int, int)>*> run_body_{nullptr};
  // The run's generation in the high half, its next task in the low half:
  // a worker that joins a run late claims no task of the next.
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<int> finished_{0};
  // Per task of a run of at most kOwnedTasks: the serial of the run that
  // last took it. All tasks of a run are taken before it ends, so a worker
  // that joins a run late finds none left older than its run.
  std::unique_ptr<std::atomic<std::uint64_t>[]> taken_;
  std::uint64_t serial_ = 0;  // under the mutex
  std::atomic<unsigned> generation_{0};  // changed under the mutex; read without it while spinning
  std::atomic<bool> stopping_{false};
  std::exception_ptr failure_;
};

// requested: the thread count asked for; 0 takes one per CPU that the
// process may use.
struct WorkerThreads {
  int requested = 0;
  int usable_cpus = 0;  // usableCpus(), taken when the first pool is made
  std::unique_ptr<WorkerPool> pool;
};

// The pool for the count asked for; without one, one thread per usable CPU
// but no more than most (what the work at hand can keep busy). Made at
// first use or when the count changed.
WorkerPool& workerPool(WorkerThreads& threads, int most);

// Atoms per task of the per-atom loops around the pair loops that sum over
// atoms: the ranges fix the order of their sums, and so their bits.
inline constexpr int kAtomsPerTask = 2048;
// Atoms (or molecules) per task of the loops in which each atom's result is
// its own. Small: on many threads such a loop waits mostly for the atoms'
// cache lines to come over from the cores that last wrote or read them,
// and the more threads share that wait the shorter it is.
inline constexpr int kAtomsPerPass = 256;

// body(first, last) for consecutive ranges of first..last of at most
// `per_range` items, one task each. The cut depends on the counts alone.
template <class Body>
void runOverRanges(WorkerPool& pool, int first, int last, int per_range, const Body& body) {
  if (last < first) return;
  const int ranges = (last - first) / per_range + 1;
  pool.run(ranges, [&](int r, int) {
    const int from = first + r * per_range;
    body(from, last - from < per_range ? last : from + per_range - 1);
  });
}

// For work beside the pair loops: the pool that is already there when the
// count is automatic (sizing it anew would make fresh threads twice in
// every step), else workerPool(threads, most).
WorkerPool& sharedPool(WorkerThreads& threads, int most);

}  // namespace vlt::engine
