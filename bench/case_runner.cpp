/*
 * Holds both ends of the exchange between the benchmark's parent and its children. In the parent,
 * runCase starts a child for one case and takes a row or a failure text from its output, and
 * medianRun reduces repeated results to one. In the child, benchMain times the case and prints the
 * row, or a tagged reason, on standard output, which is the stream the parent reads.
 */
#include "bench/case_runner.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

#include "bench/child_process.h"

namespace vlt_bench {
namespace {

// A child that fails prints its reason on this line too, for the table.
constexpr std::string_view kFailureTag = "FAILED ";

std::string childFailure(std::string_view output) {
  const std::size_t at = output.find(kFailureTag);
  // The tag counts only at the start of the output or of a line, so the same word inside other
  // text is not taken for a reason.
  if (at == std::string_view::npos || (at > 0 && output[at - 1] != '\n')) return {};
  const std::string_view rest = output.substr(at + kFailureTag.size());
  return std::string(rest.substr(0, rest.find('\n')));
}

std::string oneLine(std::string text) {
  // childFailure reads up to the first line end, so a message of several lines would lose its
  // tail.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

CaseResult runCase(const std::string& program, const BenchOptions& options, int waters, int threads,
                   const std::vector<std::string>& extra_arguments) {
  std::vector<std::string> arguments = childArguments(options, waters, threads);
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  const ChildResult child = runChild(program, arguments);
  CaseResult result;
  result.row = findRow(child.output);
  // Both are required: a child that printed its row and then ended badly is a failure, and its row
  // is dropped below.
  if (child.exit_code == 0 && result.row) return result;
  result.row.reset();
  result.failure = child.signal != 0 ? "killed by signal " + std::to_string(child.signal)
                                     : "exit code " + std::to_string(child.exit_code);
  if (const std::string reason = childFailure(child.output); !reason.empty()) result.failure += ", " + reason;
  return result;
}

RepeatedCase medianRun(std::span<const CaseResult> runs) {
  // Pointers into runs, so sorting moves no rows; they hold only as long as the caller's results
  // do.
  std::vector<const CaseResult*> rows;
  RepeatedCase repeated;
  for (const CaseResult& run : runs) {
    if (run.row) rows.push_back(&run);
    // The first failure text is kept and later ones are not added.
    if (!run.failure.empty() && repeated.median.failure.empty()) repeated.median.failure = run.failure;
  }
  if (rows.empty()) return repeated;
  std::sort(rows.begin(), rows.end(), [](const CaseResult* a, const CaseResult* b) {
    return a->row->stepsPerSecond() < b->row->stepsPerSecond();
  });
  // Picks a real run rather than an average: index 1 of three rows, and also index 1 of four.
  repeated.median.row = rows[(rows.size() - 1) / 2]->row;
  const double median = repeated.median.row->stepsPerSecond();
  // Rates of 40, 50 and 55 have a range of 15 and a median of 50, so the spread is 0.3.
  const double range = rows.back()->row->stepsPerSecond() - rows.front()->row->stepsPerSecond();
  repeated.spread = median > 0.0 ? range / median : 0.0;
  if (!repeated.median.failure.empty())
    repeated.median.failure +=
        " (" + std::to_string(runs.size() - rows.size()) + " of " + std::to_string(runs.size()) + " runs)";
  return repeated;
}

int benchMain(int argc, char** argv, const char* program,
              const std::function<int(const BenchOptions&)>& parent,
              const std::function<BenchRow(const BenchOptions&, int, int)>& timed_case) {
  // Set only after the options are read and ask for a child, so a parent's error puts no tagged
  // line on standard output.
  bool child = false;
  try {
    const BenchOptions options = parseOptions(argc, argv);
    if (!options.child) return parent(options);
    child = true;
    // at() throws when no size or thread count was given, and the handler below reports that like
    // any other failure.
    const BenchRow row = timed_case(options, options.sizes.at(0), options.threads.at(0));
    std::fputs(encodeRow(row).c_str(), stdout);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    if (child) std::fputs((std::string(kFailureTag) + oneLine(error.what()) + "\n").c_str(), stdout);
    return 2;
  }
}

}  // namespace vlt_bench
