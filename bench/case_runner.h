#pragma once
// Runs one timed case in a child process of a benchmark executable and
// reads back its row.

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

}  // namespace vlt_bench
