// Times the engine on water boxes of several sizes and thread counts, each
// case in a child process of its own, beside the peer program when it was
// built and gmx_d when it is on PATH; then the bundled example unit run end
// to end by the core.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_table.h"
#include "bench/case_runner.h"
#include "bench/child_process.h"
#include "bench/engine_case.h"
#include "bench/example_unit.h"
#include "bench/gromacs_peer.h"
#include "bench/machine_info.h"
#include "bench/program_on_path.h"
#include "bench/water_box.h"

namespace {

using vlt_bench::BenchOptions;

std::string peerProgram() {
#ifdef VLT_PEER_BENCH_PATH
  // The build supplies the path as a macro. Without it the function returns an empty string, which
  // callers test before they run or announce the peer.
  return VLT_PEER_BENCH_PATH;
#else
  return {};
#endif
}

// The programs take turns on a case, round after round, so that a change
// in the machine's load falls on all of them alike; the table shows each
// one's median run.
vlt_bench::TableEntry timeCase(const BenchOptions& options, int waters, int threads,
                               const std::optional<std::string>& gromacs) {
  const std::string self = vlt_bench::ownExecutable();
  const std::string peer = peerProgram();
  std::vector<vlt_bench::CaseResult> ours, peers, gromacs_runs;
  for (int round = 1; round <= options.rounds; ++round) {
    // Progress goes to standard error, so redirected tables stay free of it.
    std::fprintf(stderr, "timing %d waters on %d thread(s), round %d of %d\n", waters, threads, round, options.rounds);
    ours.push_back(vlt_bench::runCase(self, options, waters, threads));
    if (!peer.empty()) peers.push_back(vlt_bench::runCase(peer, options, waters, threads));
    // The same executable as for the core's own case: the extra option alone makes the child time
    // gmx_d.
    if (gromacs) gromacs_runs.push_back(vlt_bench::runCase(self, options, waters, threads, {"--gromacs", *gromacs}));
  }
  vlt_bench::TableEntry entry;
  entry.waters = waters;
  entry.threads = threads;
  // Only the median of our own runs is kept, since the '~' mark judges the peers' spread and not
  // ours.
  entry.ours = vlt_bench::medianRun(ours).median;
  // With no peer the list is empty, and medianRun gives neither row nor failure: the columns show
  // "-" and no note is added.
  const vlt_bench::RepeatedCase peer_median = vlt_bench::medianRun(peers);
  entry.peer = peer_median.median;
  entry.peer_spread = peer_median.spread;
  const vlt_bench::RepeatedCase gromacs_median = vlt_bench::medianRun(gromacs_runs);
  entry.gromacs = gromacs_median.median;
  entry.gromacs_spread = gromacs_median.spread;
  return entry;
}

std::vector<vlt_bench::TableEntry> timeAllCases(const BenchOptions& options,
                                                const std::optional<std::string>& gromacs) {
  std::vector<vlt_bench::TableEntry> entries;
  // Sizes on the outside and thread counts inside set the order of the table's rows. Two sizes,
  // four counts and three rounds make 24 runs of each program.
  for (const int waters : options.sizes) {
    for (const int threads : vlt_bench::threadCounts(options, vlt_bench::coreCount()))
      entries.push_back(timeCase(options, waters, threads, gromacs));
  }
  return entries;
}

// A child's case on gmx_d: the core's box and start velocities.
vlt_bench::BenchRow timeGromacsCase(const BenchOptions& options, int waters, int threads) {
  // Only the number of waters reaches the child, so the box is built again here. The velocities
  // are derived from that same box and have to go with it.
  const vlt_bench::WaterBox box = vlt_bench::buildWaterBox(waters);
  return vlt_bench::timeGromacs(options.gromacs, options, box, vlt_bench::startVelocities(box), threads);
}

void reportExampleUnit() {
  // The build supplies these paths as macros, so the example runs against the programs and
  // directory named at build time.
  const vlt_bench::ExampleRun run =
      vlt_bench::timeExampleUnit({VLTCORE_CORE_PATH, VLTPACK_PATH, VLTKEY_PATH, VLTCORE_EXAMPLE_DIR});
  std::printf("\nexample unit (examples/water-box, 500 steps of 2 fs, as ./run-example):\n");
  // A unit that could not be set up ends only this section; the tables are already printed and the
  // exit status does not change.
  if (!run.prepared) {
    std::printf("  not run: %s\n", run.failure.c_str());
    return;
  }
  // Exit code 100 is the one that counts as finished, so even a 0 is reported as NOT finished.
  std::printf("  vltcore wall time %.3f s, exit code %d%s\n", run.core_seconds, run.exit_code,
              run.exit_code == 100 ? " (finished)" : " (NOT finished)");
}

int runParent(const BenchOptions& options) {
  vlt_bench::printMachine(stdout);
  std::printf("water boxes: %d warm-up steps, then %d energy+gradient calls and %d steps of 1 fs\n",
              options.warmup, options.calls, options.steps);
  if (peerProgram().empty()) std::printf("peer program not built (OpenMM not found): peer columns empty\n");
  // Looked up once, so each case uses the same executable and the heading names the one that is
  // timed.
  const std::optional<std::string> gromacs = vlt_bench::findProgram(vlt_bench::kGromacsProgram);
  if (gromacs) {
    std::printf("gmx_d: %s, the same steps on one rank, its speed from its log\n", gromacs->c_str());
  } else {
    std::printf("no %s on PATH (the Debian package %s is not installed): gmx_d columns empty\n",
                vlt_bench::kGromacsProgram, vlt_bench::kGromacsDebianPackage);
  }
  std::printf("each case %d time(s), the programs in turn; the table shows each one's median\n\n", options.rounds);
  // Shows the heading before the long timing begins, even when standard output is a file or a
  // pipe.
  std::fflush(stdout);
  // All cases are timed before the first row is printed, as both tables are made from the same
  // entries.
  const std::vector<vlt_bench::TableEntry> entries = timeAllCases(options, gromacs);
  vlt_bench::printTable(stdout, entries);
  // The limit is a fraction, so 0.2 is printed as 20%.
  std::printf("ratio: the core's steps/s over that peer's; ~: the peer's runs spread by over %.0f%% of their median\n",
              100.0 * vlt_bench::kUnsteadySpread);
  vlt_bench::printStepStages(stdout, entries);
  reportExampleUnit();
  // Failed cases do not change this status; they show in the table's notes.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Parent and children enter through the same main. benchMain calls runParent or the function
  // below, depending on --child.
  return vlt_bench::benchMain(argc, argv, "vlt_engine_bench", runParent,
                              [](const BenchOptions& options, int waters, int threads) {
                                // A path in --gromacs turns the child's case over to gmx_d;
                                // without one it times the core.
                                if (!options.gromacs.empty()) return timeGromacsCase(options, waters, threads);
                                return vlt_bench::timeEngine(options, waters, threads);
                              });
}
