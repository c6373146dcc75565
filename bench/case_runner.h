#pragma once
// Runs one timed case in a child process of a benchmark executable and
// reads back its row.

#include <functional>
#include <optional>
#include <string>

#include "bench/bench_options.h"
#include "bench/bench_row.h"

namespace vlt_bench {

struct CaseResult {
  std::optional<BenchRow> row;
  std::string failure;  // why there is no row
};

CaseResult runCase(const std::string& program, const BenchOptions& options, int waters, int threads);

// The main of a benchmark program: the table in the parent, one timed case
// (its first size and thread count) in each child, which prints its row.
int benchMain(int argc, char** argv, const char* program,
              const std::function<int(const BenchOptions&)>& parent,
              const std::function<BenchRow(const BenchOptions&, int waters, int threads)>& timed_case);

}  // namespace vlt_bench
