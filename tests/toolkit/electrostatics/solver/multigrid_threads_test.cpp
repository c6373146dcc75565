// The solve and the transfers through a parallel runner: tasks on several
// threads, or one after another backwards, give the bits of the serial run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/parallel_runners.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/solver/multigrid_relaxation.h"
#include "toolkit/electrostatics/solver/multigrid_transfers.h"
#include "toolkit/foundation/parallel/parallel_loops.h"

namespace {

using qel_testing::PbSolveTest;
using qel_testing::reversed;
using qel_testing::RunnerLog;
using qel_testing::solve_script;
using qel_testing::threaded;
using vlt::toolkit::grid_node_count;
using vlt::toolkit::ParallelRunner;
using vlt::toolkit::ScopedParallelRunner;

// Checks that splitting work into tasks does not change its numeric result by a single bit. The
// same job runs first with no runner installed, then under a ScopedParallelRunner that uses
// threads or runs the tasks in reverse, and the outputs are compared as raw bytes. One test does
// this for a whole solve through the fixture's state, the other for the transfer kernels on
// standalone grids. Each run starts from identical input, and a RunnerLog confirms that the work
// really was split.
struct Solved {
  std::vector<float> grid;
  float energy = 0.0F;
};

class MultigridThreadsTest : public PbSolveTest {
 protected:
  Solved solve(const std::string& script) {
    fresh_state();
    const auto r = run(script);
    EXPECT_EQ(r.result, 1) << r.out;
    Solved s;
    // With no grid the vector stays empty, which expect_same_bits rejects, so two runs that
    // produced nothing cannot pass as equal.
    if (state_->grid.values != nullptr) {
      s.grid.assign(state_->grid.values, state_->grid.values + grid_node_count(state_->grid));
    }
    s.energy = state_->last_grid_energy;
    return s;
  }
};

// Bytes are compared because == would accept 0.0 against -0.0. The size assertion comes first to
// keep memcmp within both buffers.
void expect_same_bits(const Solved& a, const Solved& b) {
  ASSERT_EQ(a.grid.size(), b.grid.size());
  ASSERT_FALSE(a.grid.empty());
  EXPECT_EQ(std::memcmp(a.grid.data(), b.grid.data(), a.grid.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(&a.energy, &b.energy, sizeof(float)), 0);
}

TEST_F(MultigridThreadsTest, SolveGivesTheSerialBitsWhateverRunsTheTasks) {
  load_atoms({{0.3F, 0.1F, -0.2F, 1.8F, 0.6F},
              {2.1F, 0.4F, 0.3F, 1.6F, -0.4F},
              {-1.2F, 1.5F, 0.2F, 1.7F, 0.3F},
              {0.4F, -2.2F, 1.1F, 1.5F, -0.5F}});
  // 81 nodes a side: the finest level's sweeps split into several tasks.
  const std::string script =
      solve_script(2.0F, 80.0F, 0.5F, 40.0F, "", "action: solve, convergence=0.0000001, iterations=5\n");
  const Solved serial = solve(script);
  RunnerLog threads_log;
  Solved threaded_run;
  {
    // The guard lives only in this block, so the threaded runner is gone before the reversed one
    // is installed.
    const ScopedParallelRunner guard(threaded(threads_log));
    threaded_run = solve(script);
  }
  RunnerLog reverse_log;
  Solved reversed_run;
  {
    const ScopedParallelRunner guard(reversed(reverse_log));
    reversed_run = solve(script);
  }
  // Without these counts a solve that never split would match the serial bits trivially.
  EXPECT_GT(threads_log.most_tasks.load(), 2);
  EXPECT_GT(reverse_log.most_tasks.load(), 2);
  expect_same_bits(serial, threaded_run);
  expect_same_bits(serial, reversed_run);
}

// A grid with its own storage, filled with values from a fixed sequence.
struct FilledGrid {
  std::vector<float> values;
  // Points into this object's own vector, so a copied FilledGrid would still refer to the
  // original's storage.
  plain_grid grid{};
  FilledGrid(int nx, int ny, int nz, std::uint32_t seed)
      : values(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz)) {
    std::uint32_t x = seed;
    for (float& v : values) {
      x = x * 1664525U + 1013904223U;
      // The top 24 bits fit a float exactly and give values in [-0.5, 0.5). Seed 7 steps to
      // 1025555898, the shift leaves 4006077, and the first value is about -0.2612.
      v = static_cast<float>(x >> 8) / 16777216.0F - 0.5F;
    }
    grid.values = values.data();
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = 1.0F;
    grid.inverse_spacing = 1.0F;
  }
};

struct TransferResult {
  std::vector<float> fine;
  std::vector<float> coarse;
};

// Fine and coarse grids of random values; the coarse one has planes of
// many nodes, so its 19 interior planes make several tasks.
TransferResult transfer(void (*kernel)(plain_grid, plain_grid, int), int part) {
  // Each fine side is 2n - 1 for a coarse side of n: 257 from 129, 129 from 65, 41 from 21.
  FilledGrid fine(257, 129, 41, 7U);
  FilledGrid coarse(129, 65, 21, 11U);
  kernel(fine.grid, coarse.grid, part);
  // Both grids go back, so a stray write to the kernel's source would show too.
  return TransferResult{fine.values, coarse.values};
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(MultigridThreadsTest, TransfersGiveTheSerialBitsWhateverRunsTheTasks) {
  for (auto* kernel : {&prolongate_grid, &restrict_grid}) {
    for (const int part : {0, 1}) {
      const TransferResult serial = transfer(kernel, part);
      // Both runners share this log, so the count checked after the loop covers the two together.
      RunnerLog log;
      for (const ParallelRunner& runner : {threaded(log), reversed(log)}) {
        const ScopedParallelRunner guard(runner);
        const TransferResult parallel = transfer(kernel, part);
        EXPECT_TRUE(same_bits(serial.fine, parallel.fine)) << part;
        EXPECT_TRUE(same_bits(serial.coarse, parallel.coarse)) << part;
      }
      EXPECT_GT(log.most_tasks.load(), 2);
    }
  }
}

}  // namespace
