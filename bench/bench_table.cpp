/*
 * Prints the timed cases as fixed-width text: a wide table that sets the programs side by side,
 * and a second one that splits a step of the core into stages. Cells of the wide table that may
 * lack a figure are made as strings first, so that "-" can stand in a numeric column. A case that
 * failed keeps its line there, with the reasons at its end, but a case without a row of ours is
 * left out of the second table.
 */
#include "bench/bench_table.h"

#include "bench/machine_info.h"

namespace vlt_bench {
namespace {

constexpr double kKbPerMb = 1024.0;

// pick chooses the field and format its precision, so one function fills many columns. format must
// hold exactly one conversion, for a double.
std::string figure(const CaseResult& result, double (*pick)(const BenchRow&), const char* format) {
  if (!result.row) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, pick(*result.row));
  return text;
}

double stepsPerSecond(const BenchRow& r) { return r.stepsPerSecond(); }
double gradientMs(const BenchRow& r) { return r.gradient_ms; }
double stepMs(const BenchRow& r) { return r.step_ms; }
double stepCpuMs(const BenchRow& r) { return r.step_cpu_ms; }
// The row holds KiB: 524288 is shown as 512.0.
double peakMb(const BenchRow& r) { return static_cast<double>(r.peak_kb) / kKbPerMb; }
// The int is widened to double to fit the signature figure expects; "%.0f" then prints it as a
// whole number.
double rebuilds(const BenchRow& r) { return r.rebuilds; }

// Our steps per second over a peer's: 1 or more is at least as fast.
std::string ratio(const CaseResult& ours, const CaseResult& peer, double peer_spread) {
  // A peer rate of 0, which a row without a step time gives, would be a division by zero.
  if (!ours.row || !peer.row || peer.row->stepsPerSecond() <= 0.0) return "-";
  char text[32];
  // 60 steps/s against 50 give "1.20", or "~1.20" when the peer's spread is 0.25. A spread of
  // exactly the limit gets no mark.
  std::snprintf(text, sizeof text, "%s%.2f", peer_spread > kUnsteadySpread ? "~" : "",
                ours.row->stepsPerSecond() / peer.row->stepsPerSecond());
  return text;
}

// Of the atom pairs the core computed, the percentage within the cutoff.
std::string insidePercent(const TableEntry& entry) {
  // A negative fraction stands for not known, so a true 0 still prints as 0.0.
  if (!entry.ours.row || entry.ours.row->inside < 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100.0 * entry.ours.row->inside);
  return text;
}

int atomsOf(const TableEntry& entry) {
  // The counts come from a row where there is one. With neither row, three atoms per water are
  // assumed, so 1000 waters show 3000.
  if (entry.ours.row) return entry.ours.row->atoms;
  if (entry.peer.row) return entry.peer.row->atoms;
  return 3 * entry.waters;
}

std::string failures(const TableEntry& entry) {
  // An entry can have both a row and a failure, since the median is taken from the runs that
  // worked.
  std::string note;
  if (!entry.ours.failure.empty()) note += "  ours failed: " + entry.ours.failure;
  if (!entry.peer.failure.empty()) note += "  peer failed: " + entry.peer.failure;
  if (!entry.gromacs.failure.empty()) note += "  gmx_d failed: " + entry.gromacs.failure;
  return note;
}

}  // namespace

void printMachine(std::FILE* out) {
  std::fprintf(out, "machine: %s, %d usable cores\n", cpuModel().c_str(), coreCount());
}

void printTable(std::FILE* out, const std::vector<TableEntry>& entries) {
  // The widths here match those of the row format below, so a column is changed in both.
  std::fprintf(out, "%7s %6s %4s | %9s %9s %6s %9s %6s | %9s %9s | %9s %9s | %9s %9s | %8s %8s | %8s %8s\n",
               "waters", "atoms", "thr", "steps/s", "peer", "ratio", "gmx_d", "ratio", "grad ms", "peer", "step ms",
               "peer", "CPU ms", "peer", "rebuilds", "inside %", "peak MB", "peer");
  for (const TableEntry& e : entries) {
    // The strings behind the c_str() calls are temporaries that live until the whole call has
    // finished. The failure note follows the last column, where its length shifts nothing.
    std::fprintf(out, "%7d %6d %4d | %9s %9s %6s %9s %6s | %9s %9s | %9s %9s | %9s %9s | %8s %8s | %8s %8s%s\n",
                 e.waters, atomsOf(e), e.threads, figure(e.ours, stepsPerSecond, "%.2f").c_str(),
                 figure(e.peer, stepsPerSecond, "%.2f").c_str(), ratio(e.ours, e.peer, e.peer_spread).c_str(),
                 figure(e.gromacs, stepsPerSecond, "%.2f").c_str(),
                 ratio(e.ours, e.gromacs, e.gromacs_spread).c_str(),
                 figure(e.ours, gradientMs, "%.3f").c_str(),
                 figure(e.peer, gradientMs, "%.3f").c_str(), figure(e.ours, stepMs, "%.3f").c_str(),
                 figure(e.peer, stepMs, "%.3f").c_str(), figure(e.ours, stepCpuMs, "%.3f").c_str(),
                 figure(e.peer, stepCpuMs, "%.3f").c_str(), figure(e.ours, rebuilds, "%.0f").c_str(),
                 insidePercent(e).c_str(),
                 figure(e.ours, peakMb, "%.1f").c_str(), figure(e.peer, peakMb, "%.1f").c_str(),
                 failures(e).c_str());
  }
  std::fprintf(out, "inside %%: of the atom pairs the core's pair kernel computed (every lane of the vector parts it "
                    "took up), those within the cutoff\n");
}

void printStepStages(std::FILE* out, const std::vector<TableEntry>& entries) {
  std::fprintf(out, "\nwhere a step goes, ms (the core):\n%6s %4s | %9s | %9s %11s %9s %9s\n", "atoms", "thr", "step",
               "search", "arithmetic", "sums", "rest");
  for (const TableEntry& e : entries) {
    if (!e.ours.row) continue;
    const BenchRow& r = *e.ours.row;
    // What the three timed stages leave of the step: 2.0 ms less 0.3, 1.2 and 0.1 leaves 0.4.
    const double rest = r.step_ms - r.search_ms - r.arithmetic_ms - r.sums_ms;
    std::fprintf(out, "%6d %4d | %9.3f | %9.3f %11.3f %9.3f %9.3f\n", r.atoms, r.threads, r.step_ms, r.search_ms,
                 r.arithmetic_ms, r.sums_ms, rest);
  }
}

}  // namespace vlt_bench
