#include "engine/setup/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vlt::engine {
namespace {

// A thread that waits for the next run, or for the last helper of this
// one, spins this long before it sleeps: the next run of a step mostly
// comes within microseconds, and waking a sleeper costs a system call.
constexpr auto kSpin = std::chrono::microseconds(50);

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

WorkerPool::WorkerPool(int threads) {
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

// Takes tasks until none is left.
void WorkerPool::work(int worker) {
  for (int task = next_task_++; task < tasks_; task = next_task_++) {
    const TaskScope scope(this, worker);
    try {
      (*body_)(task, worker);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

void WorkerPool::serve(int worker) {
  unsigned seen = 0;
  for (;;) {
    spinFor([&] { return stopping_ || generation_ != seen; });
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    // Joined under the mutex, so the caller sees this worker busy before
    // it could set up another run.
    seen = generation_;
    ++busy_;
    lock.unlock();
    work(worker);
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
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
  {
    std::unique_lock lock(mutex_);
    // A worker that woke after the last run ended finds no task in it;
    // it must be gone before that run's counters are reset.
    done_.wait(lock, [&] { return busy_ == 0; });
    body_ = &body;
    tasks_ = tasks;
    next_task_ = 0;
    failure_ = nullptr;
    ++generation_;
  }
  // Only as many workers as there are tasks beside the caller's are woken;
  // the others sleep on (one woken late finds no task and sleeps again).
  const int helpers = std::min(tasks - 1, static_cast<int>(workers_.size()));
  if (helpers == static_cast<int>(workers_.size())) {
    wake_.notify_all();
  } else {
    for (int w = 0; w < helpers; ++w) wake_.notify_one();
  }
  work(0);
  spinFor([&] { return busy_ == 0; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  body_ = nullptr;
  tasks_ = 0;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

WorkerPool& workerPool(WorkerThreads& threads, int most) {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  // A count asked for is kept as it is; one per core is cut to what the work
  // can keep busy.
  const int wanted =
      threads.requested > 0 ? threads.requested : std::clamp(most, 1, std::max(hardware, 1));
  if (!threads.pool || threads.pool->size() != wanted) threads.pool = std::make_unique<WorkerPool>(wanted);
  return *threads.pool;
}

WorkerPool& sharedPool(WorkerThreads& threads, int most) {
  if (threads.pool && threads.requested <= 0) return *threads.pool;
  return workerPool(threads, most);
}

}  // namespace vlt::engine
