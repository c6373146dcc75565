#include "engine/setup/worker_threads.h"

#include <algorithm>
#include <utility>

namespace vlt::engine {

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

// Takes tasks until none is left; called with the mutex held.
void WorkerPool::work(int worker) {
  while (next_task_ < tasks_) {
    const int task = next_task_++;
    mutex_.unlock();
    try {
      (*body_)(task, worker);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    mutex_.lock();
  }
}

void WorkerPool::serve(int worker) {
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    ++busy_;
    work(worker);
    if (--busy_ == 0) done_.notify_all();
  }
}

void WorkerPool::run(int tasks, const std::function<void(int, int)>& body) {
  // Work that one thread does alone costs no hand-off: no lock, no wake-up.
  if (workers_.empty() || tasks <= 1) {
    for (int task = 0; task < tasks; ++task) body(task, 0);
    return;
  }
  std::unique_lock lock(mutex_);
  body_ = &body;
  tasks_ = tasks;
  next_task_ = 0;
  failure_ = nullptr;
  ++generation_;
  // Only as many workers as there are tasks beside the caller's are woken;
  // the others sleep on (one woken late finds no task and sleeps again).
  const int helpers = std::min(tasks - 1, static_cast<int>(workers_.size()));
  if (helpers == static_cast<int>(workers_.size())) {
    wake_.notify_all();
  } else {
    for (int w = 0; w < helpers; ++w) wake_.notify_one();
  }
  ++busy_;
  work(0);
  --busy_;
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
