// Times the engine on water boxes of several sizes and thread counts, each
// case in a child process of its own, beside the peer program when it was
// built; then the bundled example unit run end to end by the core.

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_table.h"
#include "bench/case_runner.h"
#include "bench/child_process.h"
#include "bench/engine_case.h"
#include "bench/example_unit.h"
#include "bench/machine_info.h"

namespace {

using vlt_bench::BenchOptions;

std::string peerProgram() {
#ifdef VLT_PEER_BENCH_PATH
  return VLT_PEER_BENCH_PATH;
#else
  return {};
#endif
}

std::vector<vlt_bench::TableEntry> timeAllCases(const BenchOptions& options) {
  const std::string self = vlt_bench::ownExecutable();
  const std::string peer = peerProgram();
  std::vector<vlt_bench::TableEntry> entries;
  for (const int waters : options.sizes) {
    for (const int threads : vlt_bench::threadCounts(options, vlt_bench::coreCount())) {
      std::fprintf(stderr, "timing %d waters on %d thread(s)\n", waters, threads);
      vlt_bench::TableEntry entry;
      entry.waters = waters;
      entry.threads = threads;
      entry.ours = vlt_bench::runCase(self, options, waters, threads);
      if (!peer.empty()) entry.peer = vlt_bench::runCase(peer, options, waters, threads);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

void reportExampleUnit() {
  const vlt_bench::ExampleRun run =
      vlt_bench::timeExampleUnit({VLTCORE_CORE_PATH, VLTPACK_PATH, VLTKEY_PATH, VLTCORE_EXAMPLE_DIR});
  std::printf("\nexample unit (examples/water-box, 500 steps of 2 fs, as ./run-example):\n");
  if (!run.prepared) {
    std::printf("  not run: %s\n", run.failure.c_str());
    return;
  }
  std::printf("  vltcore wall time %.3f s, exit code %d%s\n", run.core_seconds, run.exit_code,
              run.exit_code == 100 ? " (finished)" : " (NOT finished)");
}

int runParent(const BenchOptions& options) {
  vlt_bench::printMachine(stdout);
  std::printf("water boxes: %d warm-up steps, then %d energy+gradient calls and %d steps of 1 fs\n",
              options.warmup, options.calls, options.steps);
  if (peerProgram().empty()) std::printf("peer program not built (OpenMM not found): peer columns empty\n");
  std::printf("\n");
  std::fflush(stdout);
  const std::vector<vlt_bench::TableEntry> entries = timeAllCases(options);
  vlt_bench::printTable(stdout, entries);
  vlt_bench::printStepStages(stdout, entries);
  reportExampleUnit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vlt_bench::benchMain(argc, argv, "vlt_engine_bench", runParent, vlt_bench::timeEngine);
}
