#include "engine/setup/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vlt::engine {
namespace {

// A thread that waits for the next run, or for the last helper of this
// one, spins this long before it sleeps (in a pool that fits the CPUs).
// The runs of a step come within a millisecond or two of each other (the
// serial terms between them), and a sleeper costs a system call to wake
// and, on a busy host, can take milliseconds to run again: with a 50
// microsecond spin the 8-thread step of 30000 atoms took nearly twice as
// long.
constexpr auto kSpin = std::chrono::milliseconds(2);

// The pool and worker this thread runs a task for. A run that a task asks
// of its own pool goes on inline as that worker (with its scratch
// storage), since waiting for the pool there would wait for itself.
thread_local const WorkerPool* task_pool = nullptr;
thread_local int task_worker = 0;

// Marks this thread as running a task, and restores what it ran before
// (a task of another pool may have asked for this run).
class TaskScope {
 public:
  TaskScope(const WorkerPool* pool, int worker) : pool_(task_pool), worker_(task_worker) {
    task_pool = pool;
    task_worker = worker;
  }
  ~TaskScope() {
    task_pool = pool_;
    task_worker = worker_;
  }
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  const WorkerPool* pool_;
  int worker_;
};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

template <class Ready>
void spinFor(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int round = 1; !ready(); ++round) {
    relax();
    if (round % 64 == 0 && std::chrono::steady_clock::now() > until) return;
  }
}

}  // namespace

WorkerPool::WorkerPool(int threads, int usable_cpus)
    : spins_(std::max(threads, 1) <= usable_cpus),
      taken_(std::make_unique<std::atomic<std::uint64_t>[]>(static_cast<std::size_t>(kOwnedTasks))) {
  const int extra = std::max(threads, 1) - 1;
  workers_.reserve(static_cast<std::size_t>(extra));
  for (int w = 1; w <= extra; ++w) workers_.emplace_back([this, w] { serve(w); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::runTask(const Run& run, int task, int worker) {
  {
    const TaskScope scope(this, worker);
    try {
      (*run.body)(task, worker);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

// A worker's tasks are counted once it has run them all: one addition per
// worker, not per task, on the line that every thread shares.
void WorkerPool::finish(const Run& run, int count) {
  if (count == 0) return;
  if ((finished_ += count) == run.tasks) {
    std::lock_guard lock(mutex_);
    done_.notify_all();
  }
}

// This worker's share, then whatever is left. A task is taken by moving
// its serial on to the run's; one at the run's or later is taken.
void WorkerPool::workOwnedFirst(const Run& run, int worker) {
  int count = 0;
  const auto take = [&](int task) {
    std::atomic<std::uint64_t>& taken = taken_[static_cast<std::size_t>(task)];
    std::uint64_t last = taken.load();
    if (last >= run.serial || !taken.compare_exchange_strong(last, run.serial)) return;
    runTask(run, task, worker);
    ++count;
  };
  const int threads = size();
  for (int task = worker; task < run.tasks; task += threads) take(task);
  for (int task = 0; task < run.tasks; ++task) take(task);
  finish(run, count);
}

// Takes tasks of the run until none is left or another run has begun.
void WorkerPool::work(const Run& run, int worker) {
  if (run.tasks <= kOwnedTasks) {
    workOwnedFirst(run, worker);
    return;
  }
  constexpr std::uint64_t kTaskBits = 0xffffffffU;
  int count = 0;
  for (;;) {
    std::uint64_t claim = claim_.load();
    do {
      if ((claim >> 32) != run.generation || static_cast<int>(claim & kTaskBits) >= run.tasks) {
        finish(run, count);
        return;
      }
    } while (!claim_.compare_exchange_weak(claim, claim + 1));
    runTask(run, static_cast<int>(claim & kTaskBits), worker);
    ++count;
  }
}

WorkerPool::Run WorkerPool::current() const {
  for (;;) {
    const unsigned before = run_sequence_.load(std::memory_order_acquire);
    Run run;
    run.generation = run_generation_.load(std::memory_order_relaxed);
    run.serial = run_serial_.load(std::memory_order_relaxed);
    run.tasks = run_tasks_.load(std::memory_order_relaxed);
    run.body = run_body_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before % 2 == 0 && run_sequence_.load(std::memory_order_relaxed) == before) return run;
    relax();
  }
}

// Only the caller of run() writes, under the mutex.
void WorkerPool::publish(const Run& run) {
  const unsigned sequence = run_sequence_.load(std::memory_order_relaxed);
  run_sequence_.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  run_generation_.store(run.generation, std::memory_order_relaxed);
  run_serial_.store(run.serial, std::memory_order_relaxed);
  run_tasks_.store(run.tasks, std::memory_order_relaxed);
  run_body_.store(run.body, std::memory_order_relaxed);
  run_sequence_.store(sequence + 2, std::memory_order_release);
}

// A spinning worker joins a run without the mutex: on many threads, each
// taking it in turn to read the run held the run's start back by
// microseconds.
void WorkerPool::serve(int worker) {
  unsigned seen = 0;
  for (;;) {
    const auto ready = [&] { return stopping_ || generation_ != seen; };
    if (spins_) spinFor(ready);
    if (!ready()) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, ready);
    }
    if (stopping_) return;
    const Run run = current();
    seen = run.generation;
    work(run, worker);
  }
}

void WorkerPool::run(int tasks, const std::function<void(int, int)>& body) {
  if (task_pool == this) {
    for (int task = 0; task < tasks; ++task) body(task, task_worker);
    return;
  }
  // Work that one thread does alone costs no hand-off: no lock, no wake-up.
  if (workers_.empty() || tasks <= 1) {
    for (int task = 0; task < tasks; ++task) body(task, 0);
    return;
  }
  Run run;
  {
    std::lock_guard lock(mutex_);
    run = {generation_ + 1, ++serial_, tasks, &body};
    failure_ = nullptr;
    // Reset before the run is published: a worker may join it at once.
    finished_ = 0;
    claim_ = std::uint64_t{run.generation} << 32;
    publish(run);
    generation_ = run.generation;
  }
  // Only as many workers as there are tasks beside the caller's are woken;
  // the others sleep on (one woken late finds no task and sleeps again).
  const int helpers = std::min(tasks - 1, static_cast<int>(workers_.size()));
  if (helpers == static_cast<int>(workers_.size())) {
    wake_.notify_all();
  } else {
    for (int w = 0; w < helpers; ++w) wake_.notify_one();
  }
  work(run, 0);
  if (spins_) spinFor([&] { return finished_ == tasks; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == tasks; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

WorkerPool& workerPool(WorkerThreads& threads, int most) {
  if (threads.usable_cpus <= 0) threads.usable_cpus = usableCpus();
  // A count asked for is kept as it is; one per usable CPU is cut to what
  // the work can keep busy.
  const int wanted = threads.requested > 0 ? threads.requested : std::clamp(most, 1, threads.usable_cpus);
  if (!threads.pool || threads.pool->size() != wanted) {
    threads.pool = std::make_unique<WorkerPool>(wanted, threads.usable_cpus);
  }
  return *threads.pool;
}

WorkerPool& sharedPool(WorkerThreads& threads, int most) {
  if (threads.pool && threads.requested <= 0) return *threads.pool;
  return workerPool(threads, most);
}

}  // namespace vlt::engine
