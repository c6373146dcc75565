// Times the toolkit's finite-difference Poisson-Boltzmann solve (multigrid)
// on a Born ion and on a synthetic 2000-atom molecule at two grid spacings,
// and a synthetic 42-atom molecule in the molecular-surface model, the
// surface APBS builds, so that the two solvation energies compare directly;
// each solve in a child process of its own so that its peak memory is its
// own; then, when apbs is on PATH, the same systems with APBS beside them.
// A second table times one evaluation's two solves of the engine's term
// (solvent and reference, with forces) on the ethanol cluster at 0.5 A, on
// one thread and on all, beside APBS's two solves of the same grid. A third
// times engine steps of a cluster of a few hundred atoms run
// by the built core, without and with the Poisson-Boltzmann term.
//
//   vlt_pb_bench                       both tables
//   vlt_pb_bench --no-peer             without APBS
//   vlt_pb_bench --no-steps            without the step tables
// (--child CASE SPACING and --step-child THREADS are how the tables run
// one case.)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/apbs_peer.h"
#include "bench/ethanol_cluster.h"
#include "bench/child_process.h"
#include "bench/machine_info.h"
#include "bench/pb_solver_output.h"
#include "bench/pb_solver_run.h"
#include "bench/pb_step_solve.h"
#include "bench/pb_step_unit.h"
#include "bench/synthetic_protein.h"

namespace {

using namespace vlt_bench;

constexpr unsigned kSeed = 20240611;
constexpr int kProteinAtoms = 2000;
constexpr float kProteinNetCharge = 2.0F;  // e
constexpr int kSmallAtoms = 42;
constexpr float kSmallNetCharge = 1.0F;  // e
constexpr float kSpacings[] = {0.5F, 0.25F};
constexpr std::string_view kTimingLine = "vlt-pb-timing seconds=";
constexpr std::string_view kStepLine = "vlt-pb-step seconds=";

std::vector<PbAtom> protein2000() { return syntheticProtein(kProteinAtoms, kProteinNetCharge, kSeed); }
std::vector<PbAtom> molecule42() { return syntheticProtein(kSmallAtoms, kSmallNetCharge, kSeed); }

struct PbCase {
  const char* name;
  float edge;  // Angstrom: 32 c at 0.5 A and 64 c at 0.25 A, so APBS can take the same grid
  std::vector<PbAtom> (*atoms)();
  const char* model = nullptr;  // the Gaussian default when null
};

// The ion's box leaves 14 A of solvent around it; the molecule's (about 38 A
// across) about 5 A, enough with boundary values from all charges.
// The 42-atom molecule (about 10 A across) keeps 11 A of solvent.
constexpr PbCase kCases[] = {{"born-ion", 32.0F, bornIon},
                             {"protein-2000", 48.0F, protein2000},
                             {"mol42-molsurf", 32.0F, molecule42, "molecular"}};

int gridPoints(const PbCase& c, float spacing) { return static_cast<int>(std::lround(c.edge / spacing)) + 1; }

const PbCase& findCase(std::string_view name) {
  for (const PbCase& c : kCases)
    if (name == c.name) return c;
  throw std::invalid_argument("no case named " + std::string(name));
}

// Fast solves are repeated and their median taken; a slow one runs once.
int repeatsAfter(double first_seconds) {
  if (first_seconds < 2.0) return 5;
  if (first_seconds < 15.0) return 3;
  return 1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int runChildCase(std::string_view name, float spacing) {
  const PbCase& c = findCase(name);
  PbSolverSession session(c.atoms(), PbGrid{spacing, gridPoints(c, spacing), c.model});
  std::vector<double> seconds{session.timeSolve()};
  const int repeats = repeatsAfter(seconds.front());
  while (static_cast<int>(seconds.size()) < repeats) seconds.push_back(session.timeSolve());
  std::printf("%.*s%.6f runs=%zu\n", static_cast<int>(kTimingLine.size()), kTimingLine.data(), median(seconds),
              seconds.size());
  return 0;
}

struct OurRun {
  std::optional<SolveReport> report;
  double seconds = 0.0;
  int runs = 0;
  long peak_kb = 0;
  std::string failure;
};

OurRun solveInChild(const PbCase& c, float spacing) {
  const ChildResult child = runChild(ownExecutable(), {"--child", c.name, std::to_string(spacing)});
  OurRun run;
  run.peak_kb = child.peak_kb;
  const std::size_t at = child.output.rfind(kTimingLine);
  if (child.exit_code != 0 || at == std::string::npos) {
    run.failure = child.signal != 0 ? "killed by signal " + std::to_string(child.signal)
                                    : "exit code " + std::to_string(child.exit_code);
    return run;
  }
  const char* figures = child.output.c_str() + at + kTimingLine.size();
  char* end = nullptr;
  run.seconds = std::strtod(figures, &end);
  run.runs = std::atoi(end + std::string_view(" runs=").size());
  run.report = readSolveReport(child.output);
  if (!run.report) run.failure = "no energy or grid line in the output";
  return run;
}

struct TableRow {
  const PbCase* pb_case;
  int atoms;
  float spacing;
  OurRun ours;
  std::vector<ApbsRun> peer;  // one core, then all cores
};

void printHeader() {
  std::printf("\nPoisson-Boltzmann solve, interior 1, exterior 80, no salt (%s, %d cores)\n", cpuModel().c_str(),
              coreCount());
  std::printf("%-7s %-13s %6s %7s %-13s %10s %5s %8s %9s %12s\n", "solver", "case", "atoms", "spacing", "grid",
              "s/solve", "runs", "V-cycles", "peak MiB", "E-Eu kT");
}

void printOurs(const TableRow& row) {
  const OurRun& r = row.ours;
  if (!r.report) {
    std::printf("%-7s %-13s %6d %7.2f failed: %s\n", "vlt", row.pb_case->name, row.atoms,
                static_cast<double>(row.spacing), r.failure.c_str());
    return;
  }
  const auto& d = r.report->dimensions;
  const std::string grid = std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]);
  std::printf("%-7s %-13s %6d %7.2f %-13s %10.3f %5d %8d %9.1f %12.3f\n", "vlt", row.pb_case->name, row.atoms,
              static_cast<double>(row.spacing), grid.c_str(), r.seconds, r.runs, r.report->v_cycles,
              static_cast<double>(r.peak_kb) / 1024.0, r.report->solvation_kt);
}

// APBS's time is its whole run: set-up and both solves (exterior 80 and 1).
void printPeer(const TableRow& row, const ApbsRun& p) {
  const std::string solver = "apbs/" + std::to_string(p.threads);
  const bool same = row.ours.report && row.ours.report->dimensions[0] == p.dimension;
  const std::string grid = std::to_string(p.dimension) + "^3" + (same ? "" : "*");
  if (!p.solved) {
    std::printf("%-7s %-13s %6d %7.2f %-13s failed: %s\n", solver.c_str(), row.pb_case->name, row.atoms,
                static_cast<double>(row.spacing), grid.c_str(), p.failure.c_str());
    return;
  }
  std::printf("%-7s %-13s %6d %7.2f %-13s %10.3f %5d %8s %9.1f %12.3f\n", solver.c_str(), row.pb_case->name, row.atoms,
              static_cast<double>(row.spacing), grid.c_str(), p.seconds, 1, "-",
              static_cast<double>(p.peak_kb) / 1024.0, p.solvation_kt);
}

void printNotes(bool peer_ran) {
  std::printf("vlt: one thread, Gaussian dielectric model (mol42-molsurf: molecular surface, probe 1.4 A, harmonic "
              "smoothing); s/solve is the median wall time of one vq_run_qel; peak is the max RSS "
              "of a child process that runs only that case.\n");
  if (!peer_ran) return;
  std::printf("apbs/N: N OpenMP threads; smooth molecular surface (probe 1.4 A), mdh boundary, spl2 charges; its "
              "seconds are the whole run (two solves, exterior 80 and 1); * marks a grid of the nearest size APBS takes "
              "(32 c + 1), not ours.\n");
}

// Ours runs on one thread; APBS on one, for the like comparison, and on all cores.
std::vector<int> peerThreads() {
  if (coreCount() == 1) return {1};
  return {1, coreCount()};
}

constexpr int kClusterSide = 4;  // 64 ethanols, 256 atoms
constexpr float kTermSpacing = 0.5F;  // the forces macro's own, which the term keeps without a key
constexpr int kPbStepRepeats = 5;     // after one warm-up; the median is kept

int runStepChild(int threads) {
  const std::vector<PbAtom> atoms = ethanolClusterSolute(kClusterSide);
  timePbStepSolves(atoms, threads);  // warm-up: the process's first allocations
  std::vector<double> seconds;
  double solvation = 0.0;
  for (int run = 0; run < kPbStepRepeats; ++run) {
    const PbStepSolve step = timePbStepSolves(atoms, threads);
    seconds.push_back(step.seconds);
    solvation = step.solvation_kt;
  }
  std::printf("%.*s%.6f runs=%zu solvation=%.6f\n", static_cast<int>(kStepLine.size()), kStepLine.data(),
              median(seconds), seconds.size(), solvation);
  return 0;
}

struct StepSolveRun {
  int threads = 1;
  std::optional<SolveReport> report;  // the grid, from the first solve's log
  double seconds = 0.0;
  int runs = 0;
  double solvation_kt = 0.0;
  std::string failure;
};

StepSolveRun stepSolvesInChild(int threads) {
  const ChildResult child = runChild(ownExecutable(), {"--step-child", std::to_string(threads)});
  StepSolveRun run;
  run.threads = threads;
  const std::size_t at = child.output.rfind(kStepLine);
  if (child.exit_code != 0 || at == std::string::npos) {
    run.failure = child.signal != 0 ? "killed by signal " + std::to_string(child.signal)
                                    : "exit code " + std::to_string(child.exit_code);
    return run;
  }
  const char* figures = child.output.c_str() + at + kStepLine.size();
  char* end = nullptr;
  run.seconds = std::strtod(figures, &end);
  run.runs = std::atoi(end + std::string_view(" runs=").size());
  const std::size_t energy = child.output.find("solvation=", at);
  if (energy != std::string::npos) run.solvation_kt = std::strtod(child.output.c_str() + energy + 10, nullptr);
  run.report = readSolveReport(child.output);
  if (!run.report) run.failure = "no grid line in the output";
  return run;
}

void printStepSolveTable(bool with_peer) {
  const std::optional<std::string> apbs = with_peer ? findApbs() : std::nullopt;
  const std::vector<PbAtom> atoms = ethanolClusterSolute(kClusterSide);
  std::vector<StepSolveRun> ours;
  std::vector<ApbsRun> peer;    // on our grid
  std::vector<ApbsRun> native;  // on the nearest grid of APBS's default four levels, when ours is not one
  for (const int threads : peerThreads()) {
    ours.push_back(stepSolvesInChild(threads));
    const StepSolveRun& run = ours.back();
    if (!apbs || !run.report) continue;
    const int dimension = run.report->dimensions[0];
    peer.push_back(runApbs(*apbs, atoms, dimension, kTermSpacing, threads));
    if (apbsDimension(dimension) != dimension)
      native.push_back(runApbs(*apbs, atoms, apbsDimension(dimension), kTermSpacing, threads));
  }
  std::printf("\nOne Poisson-Boltzmann step of the term: %zu-atom ethanol cluster, solvent and reference solves, "
              "%.2f A (%s, %d cores)\n",
              atoms.size(), static_cast<double>(kTermSpacing), cpuModel().c_str(), coreCount());
  std::printf("%-8s %-13s %12s %5s %12s   %-8s %12s %12s\n", "threads", "grid", "vlt s/step", "runs", "vlt SE kT",
              "apbs", "apbs s", "apbs SE kT");
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const StepSolveRun& r = ours[i];
    if (!r.report) {
      std::printf("%-8d failed: %s\n", r.threads, r.failure.c_str());
      continue;
    }
    const auto& d = r.report->dimensions;
    const std::string grid = std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]);
    std::printf("%-8d %-13s %12.4f %5d %12.3f", r.threads, grid.c_str(), r.seconds, r.runs, r.solvation_kt);
    const auto printPeerColumns = [&r](const std::vector<ApbsRun>& runs, const char* mark) {
      for (const ApbsRun& p : runs) {
        if (p.threads != r.threads) continue;
        const std::string grid = std::to_string(p.dimension) + "^3" + mark;
        if (!p.solved) {
          std::printf("   %-8s failed: %s", grid.c_str(), p.failure.c_str());
        } else {
          std::printf("   %-8s %12.4f %12.3f", grid.c_str(), p.seconds, p.solvation_kt);
        }
      }
    };
    printPeerColumns(peer, "");
    printPeerColumns(native, "*");
    std::printf("\n");
  }
  std::printf("vlt: the term's toolkit calls (fresh objects, the forces macro twice: exterior 80, then the interior "
              "dielectric 1) on an engine worker pool of that many threads, area calculation left out; median of %d "
              "after a warm-up. apbs: the whole run (set-up and both solves, exterior 80 and 1) on the same nodes and "
              "spacing with OMP_NUM_THREADS threads, and (marked *) on the nearest grid of 32 c + 1 nodes, which its "
              "default four multigrid levels take; SE is solvent minus reference.\n",
              kPbStepRepeats);
  if (with_peer && !apbs)
    std::printf("peer skipped: no apbs on PATH (install the Debian package %s)\n", kApbsDebianPackage);
}

// One step table row: the unit's keys beyond ARCHIVE, which every run has.
struct StepSetting {
  const char* label;
  const char* keys;
};

constexpr StepSetting kStepSettings[] = {
    {"no term", ""},
    {"EXTRATERM", "EXTRATERM\n"},
    {"EXTRATERM QEL_GRIDSPACING 1.0", "EXTRATERM\nQEL_GRIDSPACING 1.0\n"},
    {"EXTRATERM QEL_LOOKUP 1", "EXTRATERM\nQEL_LOOKUP 1\n"},
};

constexpr int kClusterSteps = 50;
// 25 steps of 1 fs a frame, so 2 frames: 0.25 in the unit's units of 0.1 ps
// is exact in its single precision, where 0.2 would give 1.99999 frames.
constexpr double kClusterFramePs = 0.025;

StepTools builtTools() { return {VLTCORE_CORE_PATH, VLTPACK_PATH, VLTKEY_PATH}; }

constexpr int kStepRepeats = 3;  // the fastest run of each setting is kept

StepRun runStepSetting(const StepSetting& setting) {
  const StepUnit unit{std::string("ARCHIVE\n") + setting.keys, kClusterSteps, kClusterFramePs};
  StepRun fastest = timeClusterUnit(builtTools(), unit, kClusterSide);
  for (int repeat = 1; repeat < kStepRepeats && fastest.exit_code == 100; ++repeat) {
    StepRun run = timeClusterUnit(builtTools(), unit, kClusterSide);
    if (run.exit_code != 100) return run;
    if (run.to_last_frame_seconds < fastest.to_last_frame_seconds) fastest = std::move(run);
  }
  return fastest;
}

bool finished(const StepRun& run) { return run.prepared && run.exit_code == 100; }

// without: the run without the term, or nullptr for that run's own row.
void printStepRow(const StepSetting& setting, const StepRun& run, const StepRun* without) {
  if (!run.prepared) {
    std::printf("%-30s %6d failed: %s\n", setting.label, kClusterSteps, run.failure.c_str());
    return;
  }
  char term[32] = "-";
  if (without != nullptr && finished(*without) && finished(run))
    std::snprintf(term, sizeof term, "%.5f",
                  (run.to_last_frame_seconds - without->to_last_frame_seconds) / kClusterSteps);
  std::printf("%-30s %6d %8.3f %9.3f %10.5f %12s %5d\n", setting.label, kClusterSteps, run.core_seconds,
              run.to_last_frame_seconds, run.to_last_frame_seconds / kClusterSteps, term, run.exit_code);
}

void printStepTable() {
  std::vector<StepRun> runs;
  for (const StepSetting& setting : kStepSettings) runs.push_back(runStepSetting(setting));
  std::printf("\nEngine steps of a %d-atom united-atom ethanol cluster in vacuum, 1 fs, 300 K, run by the built core "
              "(%s, %d cores)\n",
              ethanolClusterAtoms(kClusterSide), cpuModel().c_str(), coreCount());
  std::printf("%-30s %6s %8s %9s %10s %12s %5s\n", "settings", "steps", "core s", "frames s", "s/step",
              "term s/step", "exit");
  for (std::size_t i = 0; i < runs.size(); ++i) printStepRow(kStepSettings[i], runs[i], i == 0 ? nullptr : &runs[0]);
  std::printf("Fastest of %d runs each. core s is the whole run, which ends on the core's 2 s status poll; frames s "
              "is from the core taking its lock to its writing the last frame (start-up, with its 0.5 s pause before "
              "the engine, included), and s/step is that over the steps; term s/step is the excess over the run "
              "without the term per step, the term's set-up included; exit 100 is a finished unit.\n",
              kStepRepeats);
}

int runTable(bool with_peer) {
  const std::optional<std::string> apbs = with_peer ? findApbs() : std::nullopt;
  std::vector<TableRow> rows;
  for (const PbCase& c : kCases) {
    const std::vector<PbAtom> atoms = c.atoms();
    for (const float spacing : kSpacings) {
      TableRow row{&c, static_cast<int>(atoms.size()), spacing, solveInChild(c, spacing), {}};
      if (apbs) {
        const int ours = row.ours.report ? row.ours.report->dimensions[0] : gridPoints(c, spacing);
        for (const int threads : peerThreads())
          row.peer.push_back(runApbs(*apbs, atoms, apbsDimension(ours), spacing, threads));
      }
      rows.push_back(std::move(row));
    }
  }
  printHeader();
  for (const TableRow& row : rows) {
    printOurs(row);
    for (const ApbsRun& p : row.peer) printPeer(row, p);
  }
  printNotes(apbs.has_value());
  if (with_peer && !apbs)
    std::printf("peer skipped: no apbs on PATH (install the Debian package %s)\n", kApbsDebianPackage);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "--child") return runChildCase(args[1], std::stof(std::string(args[2])));
    if (args.size() == 2 && args[0] == "--step-child") return runStepChild(std::stoi(std::string(args[1])));
    const auto given = [&args](std::string_view option) {
      return std::find(args.begin(), args.end(), option) != args.end();
    };
    const bool known = std::all_of(args.begin(), args.end(),
                                   [](std::string_view a) { return a == "--no-peer" || a == "--no-steps"; });
    if (!known) {
      std::fputs("usage: vlt_pb_bench [--no-peer] [--no-steps]\n", stderr);
      return 2;
    }
    const int solved = runTable(!given("--no-peer"));
    if (!given("--no-steps")) {
      printStepSolveTable(!given("--no-peer"));
      printStepTable();
    }
    return solved;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vlt_pb_bench: %s\n", error.what());
    return 2;
  }
}
