#include "engine/setup/worker_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using vlt::engine::WorkerPool;
using vlt::engine::WorkerThreads;

// Holds the calling thread (and the threads it starts) to the first `cpus`
// of the CPUs it may use, and gives it back its own mask at the end.
class AffinityScope {
 public:
  explicit AffinityScope(int cpus) {
    CPU_ZERO(&own_);
    if (sched_getaffinity(0, sizeof own_, &own_) != 0) return;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
      if (CPU_ISSET(cpu, &own_)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    }
    held_ = taken == cpus && sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  ~AffinityScope() {
    if (held_) sched_setaffinity(0, sizeof own_, &own_);
  }
  AffinityScope(const AffinityScope&) = delete;
  AffinityScope& operator=(const AffinityScope&) = delete;

  bool held() const { return held_; }

 private:
  cpu_set_t own_;
  bool held_ = false;
};

TEST(WorkerPoolTest, EveryTaskRunsExactlyOnceWhateverTheSizes) {
  struct Case {
    int threads, cpus;
  };
  // The last pool has more threads than CPUs: its threads sleep at once.
  for (const Case& c : {Case{1, 1}, Case{4, 4}, Case{4, 1}}) {
    const int threads = c.threads;
    WorkerPool pool(threads, c.cpus);
    EXPECT_EQ(pool.spins(), threads <= c.cpus);
    // Runs again of the same size, smaller after larger, and past the runs
    // whose threads take their own share first.
    for (int tasks : {0, 1, 2, 17, 17, 3, WorkerPool::kOwnedTasks, WorkerPool::kOwnedTasks + 1, 17}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(tasks));
      pool.run(tasks, [&](int task, int worker) {
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, pool.size());
        ++runs[static_cast<std::size_t>(task)];
      });
      for (const auto& count : runs) EXPECT_EQ(count.load(), 1) << threads << " threads, " << tasks << " tasks";
    }
  }
}

TEST(WorkerPoolTest, ASingleTaskRunsOnTheCallingThread) {
  // Work for one thread is no reason to wake the others.
  WorkerPool pool(4);
  std::thread::id ran_on;
  pool.run(1, [&](int, int worker) {
    EXPECT_EQ(worker, 0);
    ran_on = std::this_thread::get_id();
  });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(WorkerPoolTest, AFailingTaskIsRethrownToTheCaller) {
  for (int threads : {1, 3}) {
    WorkerPool pool(threads);
    for (int tasks : {1, 5}) {
      EXPECT_THROW(pool.run(tasks, [&](int task, int) { if (task == tasks - 1) throw std::runtime_error("x"); }),
                   std::runtime_error);
    }
    // The pool still works afterwards.
    std::atomic<int> done{0};
    pool.run(6, [&](int, int) { ++done; });
    EXPECT_EQ(done.load(), 6);
  }
}

TEST(WorkerPoolTest, ARunAskedForInsideATaskGoesOnInlineAsThatWorker) {
  // Waiting for the pool from inside its own task would wait forever.
  WorkerPool pool(3);
  std::vector<std::atomic<int>> inner(8 * 5);
  std::atomic<int> foreign{0};
  pool.run(8, [&](int outer, int worker) {
    pool.run(5, [&](int task, int inner_worker) {
      if (inner_worker != worker) ++foreign;
      ++inner[static_cast<std::size_t>(outer * 5 + task)];
    });
  });
  for (const auto& count : inner) EXPECT_EQ(count.load(), 1);
  EXPECT_EQ(foreign.load(), 0);
}

TEST(WorkerPoolTest, OnePerCoreIsCutToWhatTheWorkCanKeepBusy) {
  WorkerThreads automatic;
  EXPECT_EQ(vlt::engine::workerPool(automatic, 1).size(), 1);
  EXPECT_EQ(vlt::engine::workerPool(automatic, 0).size(), 1);
  EXPECT_EQ(vlt::engine::workerPool(automatic, 1000000).size(), vlt::engine::usableCpus());
  // A count asked for is kept, however little the work.
  WorkerThreads asked;
  asked.requested = 3;
  EXPECT_EQ(vlt::engine::workerPool(asked, 1).size(), 3);
}

// A client or container that lets the process use one or two CPUs gets a
// pool of that many threads; a larger count asked for is made, but its
// threads do not spin.
TEST(WorkerPoolTest, ThePoolIsSizedByTheAffinityMaskAndDoesNotSpinBeyondIt) {
  // A CPU quota may hold the process to fewer CPUs than its mask.
  const int usable = vlt::engine::usableCpus();
  for (int cpus : {1, 2}) {
    const AffinityScope scope(cpus);
    if (!scope.held()) {
      // A process held to one CPU can test only that.
      if (cpus == 1) GTEST_SKIP() << "the test cannot be held to one CPU";
      break;
    }
    const int expected = std::min(cpus, usable);
    EXPECT_EQ(vlt::engine::usableCpus(), expected);
    WorkerThreads automatic;
    const WorkerPool& fitting = vlt::engine::workerPool(automatic, 1000000);
    EXPECT_EQ(fitting.size(), expected) << cpus << " CPUs";
    EXPECT_TRUE(fitting.spins());
    WorkerThreads asked;
    asked.requested = 3;
    const WorkerPool& crowded = vlt::engine::workerPool(asked, 1000000);
    EXPECT_EQ(crowded.size(), 3);
    EXPECT_FALSE(crowded.spins()) << cpus << " CPUs";
  }
}

// Ranges cover every item once, hold at most per_range items each and are
// cut by the counts alone, whatever the pool's size.
TEST(WorkerPoolTest, RangesCoverEveryItemOnceAndDependOnTheCountsAlone) {
  struct Case {
    int first, last, per_range;
  };
  for (const Case& c : {Case{1, 1, 4}, Case{1, 10, 4}, Case{1, 12, 4}, Case{5, 4, 3}, Case{3, 2050, 2048}}) {
    std::vector<std::vector<int>> cuts;
    for (int threads : {1, 3}) {
      vlt::engine::WorkerPool pool(threads);
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.last + 1));
      std::vector<int> firsts(static_cast<std::size_t>(c.last + 1), 0);
      vlt::engine::runOverRanges(pool, c.first, c.last, c.per_range, [&](int from, int to) {
        EXPECT_LE(to - from + 1, c.per_range);
        firsts[static_cast<std::size_t>(from)] = to;
        for (int i = from; i <= to; ++i) ++seen[static_cast<std::size_t>(i)];
      });
      for (int i = c.first; i <= c.last; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
      cuts.push_back(firsts);
    }
    EXPECT_EQ(cuts[0], cuts[1]);
  }
}

}  // namespace
