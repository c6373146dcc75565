#pragma once
// What a solve prints that the benchmark table needs: the finest grid's
// dimensions and the last energy line of the multigrid loop.

#include <array>
#include <optional>
#include <string_view>

namespace vlt_bench {

struct SolveReport {
  std::array<int, 3> dimensions{};
  int v_cycles = 0;           // multigrid iterations of the last solve
  double grid_energy = 0.0;   // E, kT
  double solvation_kt = 0.0;  // E - Eu, kT
};

// Nothing when either line is missing: the run did not solve.
std::optional<SolveReport> readSolveReport(std::string_view output);

}  // namespace vlt_bench
