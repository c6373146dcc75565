// A whole solve with boundary values from a few hundred charges, through
// a runner on four threads and one that runs its tasks backwards: the grid
// (its faces hold the boundary values) and the energies keep the serial bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/parallel_runners.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/foundation/parallel/parallel_loops.h"

namespace {

using qel_testing::PbSolveTest;
using qel_testing::reversed;
using qel_testing::RunnerLog;
using qel_testing::solve_script;
using qel_testing::test_atom;
using qel_testing::threaded;
using vlt::toolkit::grid_node_count;
using vlt::toolkit::ParallelRunner;
using vlt::toolkit::ScopedParallelRunner;

// 300 atoms in a 14 Angstrom cube from a fixed sequence, charges of both
// signs and some neutral atoms (which the faces skip).
std::vector<test_atom> charged_cluster() {
  std::vector<test_atom> atoms;
  std::uint32_t x = 12345U;
  const auto next = [&x] {
    x = x * 1664525U + 1013904223U;
    return static_cast<float>(x >> 8) / 16777216.0F;  // [0, 1)
  };
  for (int a = 0; a < 300; ++a) {
    const float px = 14.0F * next() - 7.0F;
    const float py = 14.0F * next() - 7.0F;
    const float pz = 14.0F * next() - 7.0F;
    const float radius = 1.4F + 0.5F * next();
    const float charge = a % 7 == 0 ? 0.0F : next() - 0.45F;
    atoms.push_back({px, py, pz, radius, charge});
  }
  return atoms;
}

struct Solved {
  std::vector<float> grid;
  float energy = 0.0F;
  float uniform_energy = 0.0F;
};

class BoundaryThreadsTest : public PbSolveTest {
 protected:
  Solved solve(const std::string& script) {
    fresh_state();
    const auto r = run(script);
    EXPECT_EQ(r.result, 1) << r.out;
    Solved s;
    if (state_->grid.values != nullptr)
      s.grid.assign(state_->grid.values, state_->grid.values + grid_node_count(state_->grid));
    s.energy = state_->last_grid_energy;
    s.uniform_energy = state_->uniform_grid_energy;
    return s;
  }
};

void expect_same_bits(const Solved& serial, const Solved& other, const std::string& where) {
  ASSERT_EQ(serial.grid.size(), other.grid.size()) << where;
  ASSERT_FALSE(serial.grid.empty()) << where;
  EXPECT_EQ(std::memcmp(serial.grid.data(), other.grid.data(), serial.grid.size() * sizeof(float)), 0) << where;
  EXPECT_EQ(std::memcmp(&serial.energy, &other.energy, sizeof(float)), 0) << where;
  EXPECT_EQ(std::memcmp(&serial.uniform_energy, &other.uniform_energy, sizeof(float)), 0) << where;
}

TEST_F(BoundaryThreadsTest, SolveGivesTheSerialBitsWithEitherBoundaryKind) {
  load_atoms(charged_cluster());
  // 81 nodes a side: the faces' 39000 nodes times the charges make many tasks.
  for (const char* boundary : {"boundary=coulombic\n", "boundary=dipolar\n"}) {
    const std::string script =
        solve_script(2.0F, 80.0F, 0.5F, 40.0F, boundary, "action: solve, convergence=0.0000001, iterations=3\n");
    const Solved serial = solve(script);
    RunnerLog log;
    for (const ParallelRunner& runner : {threaded(log), reversed(log)}) {
      Solved parallel;
      {
        const ScopedParallelRunner guard(runner);
        parallel = solve(script);
      }
      expect_same_bits(serial, parallel, boundary);
    }
    EXPECT_GT(log.most_tasks.load(), 2) << boundary;
  }
}

}  // namespace
