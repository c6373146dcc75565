#include "bench/case_runner.h"

#include "bench/child_process.h"

namespace vlt_bench {

CaseResult runCase(const std::string& program, const BenchOptions& options, int waters, int threads) {
  const ChildResult child = runChild(program, childArguments(options, waters, threads));
  CaseResult result;
  result.row = findRow(child.output);
  if (child.exit_code == 0 && result.row) return result;
  result.row.reset();
  result.failure = child.signal != 0 ? "killed by signal " + std::to_string(child.signal)
                                     : "exit code " + std::to_string(child.exit_code);
  return result;
}

}  // namespace vlt_bench
