#pragma once
// The figures of one timed case, and the line a child prints them on for
// the parent that gathers the table.

#include <optional>
#include <string>
#include <string_view>

namespace vlt_bench {

struct BenchRow {
  int waters = 0;
  int threads = 0;
  int atoms = 0;
  double gradient_ms = 0.0;  // one energy and gradient evaluation
  double step_ms = 0.0;      // one dynamics step
  double step_cpu_ms = 0.0;  // CPU time of all threads for one step: what the machine gives up
  // Of one step, in the non-bonded fast path (the core only; 0 for the peer):
  double search_ms = 0.0;      // candidate lists kept or remade
  double arithmetic_ms = 0.0;  // the pairs themselves
  double sums_ms = 0.0;        // the blocks added to the outputs
  int rebuilds = -1;         // candidate-list rebuilds during the steps; -1: not known
  double inside = -1.0;      // fraction of the atom pairs computed that lie within the cutoff; -1: not known
  long peak_kb = 0;          // peak resident memory of the process

  double stepsPerSecond() const { return step_ms > 0.0 ? 1000.0 / step_ms : 0.0; }
};

std::string encodeRow(const BenchRow& row);

// The row in the first line of output that carries one; nothing when no line does.
std::optional<BenchRow> findRow(std::string_view output);

}  // namespace vlt_bench
