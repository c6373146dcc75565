#pragma once
// The benchmark's one table: a row per size and thread count, the engine's
// figures beside the peer program's.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/case_runner.h"

namespace vlt_bench {

// A ratio against a peer whose runs spread by more than this share of
// their median is marked '~': the load of the machine moved it.
inline constexpr double kUnsteadySpread = 0.2;

struct TableEntry {
  int waters = 0;
  int threads = 0;
  CaseResult ours;
  CaseResult peer;
  CaseResult gromacs;        // gmx_d
  double peer_spread = 0.0;  // of the peer's repeated runs, as medianRun gives it
  double gromacs_spread = 0.0;
};

// The machine line: CPU model and core count.
void printMachine(std::FILE* out);

void printTable(std::FILE* out, const std::vector<TableEntry>& entries);
// Where one of the core's steps goes: the non-bonded stages and the rest.
void printStepStages(std::FILE* out, const std::vector<TableEntry>& entries);

}  // namespace vlt_bench
