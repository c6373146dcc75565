#pragma once
// Runs one timed case in a child process of a benchmark executable and
// reads back its row.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_row.h"

namespace vlt_bench {

struct CaseResult {
  std::optional<BenchRow> row;
  std::string failure;  // why there is no row (of repeated runs: why some had none)
};

// extra_arguments go after the case's own.
CaseResult runCase(const std::string& program, const BenchOptions& options, int waters, int threads,
                   const std::vector<std::string>& extra_arguments = {});

// Of a case run several times: the run of median steps per second among
// those that gave a row (the lower middle one of an even count), and how
// widely the runs spread, (fastest - slowest) / median. A failure of any
// run stays in the failure text; nothing ran: an empty result.
struct RepeatedCase {
  CaseResult median;
  double spread = 0.0;
};
RepeatedCase medianRun(std::span<const CaseResult> runs);

// The main of a benchmark program: the table in the parent, one timed case
// (its first size and thread count) in each child, which prints its row, or
// the reason it has none.
int benchMain(int argc, char** argv, const char* program,
              const std::function<int(const BenchOptions&)>& parent,
              const std::function<BenchRow(const BenchOptions&, int waters, int threads)>& timed_case);

}  // namespace vlt_bench
