#include "engine/setup/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using vlt::engine::WorkerPool;
using vlt::engine::WorkerThreads;

TEST(WorkerPoolTest, EveryTaskRunsExactlyOnceWhateverTheSizes) {
  for (int threads : {1, 4}) {
    WorkerPool pool(threads);
    for (int tasks : {0, 1, 2, 17}) {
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

TEST(WorkerPoolTest, OnePerCoreIsCutToWhatTheWorkCanKeepBusy) {
  WorkerThreads automatic;
  EXPECT_EQ(vlt::engine::workerPool(automatic, 1).size(), 1);
  EXPECT_EQ(vlt::engine::workerPool(automatic, 0).size(), 1);
  const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  EXPECT_EQ(vlt::engine::workerPool(automatic, 1000000).size(), cores);
  // A count asked for is kept, however little the work.
  WorkerThreads asked;
  asked.requested = 3;
  EXPECT_EQ(vlt::engine::workerPool(asked, 1).size(), 3);
}

}  // namespace
