// The parallel hook: every task once through a runner, in order without
// one, and the guard putting back what was there before.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/parallel/parallel_loops.h"

namespace {

using vlt::toolkit::ParallelRunner;
using vlt::toolkit::ScopedParallelRunner;
using vlt::toolkit::toolkit_parallel_for;

// The runner lives in the shared foundation state, so the reset on both sides keeps one test's
// runner from serving the next.
class ParallelLoopsTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

// Runs the tasks backwards and notes that it was asked.
ParallelRunner reversing(std::vector<int>& calls) {
  // Running backwards makes the runner visible in the order of the results. The reference means
  // that calls must outlive the guard.
  return [&calls](int tasks, const std::function<void(int)>& body) {
    calls.push_back(tasks);
    for (int task = tasks - 1; task >= 0; --task) body(task);
  };
}

TEST_F(ParallelLoopsTest, WithoutRunnerTasksRunInOrder) {
  std::vector<int> seen;
  toolkit_parallel_for(5, [&](int task) { seen.push_back(task); });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  // Zero and negative counts must not call the body at all; a stray call would add an entry of
  // about 100.
  toolkit_parallel_for(0, [&](int task) { seen.push_back(100 + task); });
  toolkit_parallel_for(-3, [&](int task) { seen.push_back(100 + task); });
  EXPECT_EQ(seen.size(), 5U);
}

TEST_F(ParallelLoopsTest, RunnerRunsEveryTaskOnceAndSingleTasksStayInline) {
  std::vector<int> calls;
  const ScopedParallelRunner guard(reversing(calls));
  std::vector<int> seen;
  toolkit_parallel_for(4, [&](int task) { seen.push_back(task); });
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
  // A single task skips the runner and is run directly, so calls still holds only the 4 from
  // before.
  toolkit_parallel_for(1, [&](int task) { seen.push_back(10 + task); });
  EXPECT_EQ(seen.back(), 10);
  EXPECT_EQ(calls, (std::vector<int>{4}));
}

TEST_F(ParallelLoopsTest, GuardRestoresThePreviousRunnerAndResetClearsIt) {
  std::vector<int> outer_calls;
  std::vector<int> inner_calls;
  const auto noop = [](int) {};
  {
    const ScopedParallelRunner outer(reversing(outer_calls));
    {
      const ScopedParallelRunner inner(reversing(inner_calls));
      // The counts 2, 3 and 6 differ so that each record shows which runner served which loop; the
      // 6 runs with no runner and appears in neither.
      toolkit_parallel_for(2, noop);
    }
    toolkit_parallel_for(3, noop);
  }
  toolkit_parallel_for(6, noop);
  EXPECT_EQ(inner_calls, (std::vector<int>{2}));
  EXPECT_EQ(outer_calls, (std::vector<int>{3}));
  EXPECT_FALSE(vlt::toolkit::foundation_state().parallel_runner);

  // Set without a guard, so only the reset can clear it.
  vlt::toolkit::foundation_state().parallel_runner = reversing(outer_calls);
  vlt::toolkit::reset_foundation_state();
  EXPECT_FALSE(vlt::toolkit::foundation_state().parallel_runner);
}

}  // namespace
