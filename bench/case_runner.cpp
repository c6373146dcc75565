#include "bench/case_runner.h"

#include <cstdio>
#include <exception>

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

int benchMain(int argc, char** argv, const char* program,
              const std::function<int(const BenchOptions&)>& parent,
              const std::function<BenchRow(const BenchOptions&, int, int)>& timed_case) {
  try {
    const BenchOptions options = parseOptions(argc, argv);
    if (!options.child) return parent(options);
    const BenchRow row = timed_case(options, options.sizes.at(0), options.threads.at(0));
    std::fputs(encodeRow(row).c_str(), stdout);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return 2;
  }
}

}  // namespace vlt_bench
