#include "bench/pb_solver_output.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vlt_bench {
namespace {

constexpr std::string_view kDimensionsLine = "grid dimensions:";
constexpr std::string_view kEnergyLine = "FINAL grid energy at iteration";

// The rest of the first (or last) line that starts with prefix.
std::optional<std::string> lineAfter(std::string_view output, std::string_view prefix, bool last) {
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(start, end - start);
    if (line.starts_with(prefix)) {
      found = std::string(line.substr(prefix.size()));
      if (!last) return found;
    }
    start = end + 1;
  }
  return found;
}

// The numbers of a line in order; words that are not numbers ("is",
// the "kt" after a number) are passed over.
std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> numbers;
  const char* cursor = text.c_str();
  while (*cursor != '\0') {
    char* end = nullptr;
    const double value = std::strtod(cursor, &end);
    if (end != cursor) {
      numbers.push_back(value);
      cursor = end;
    } else {
      ++cursor;
    }
  }
  return numbers;
}

}  // namespace

std::optional<SolveReport> readSolveReport(std::string_view output) {
  const auto dimensions = lineAfter(output, kDimensionsLine, false);
  const auto energy = lineAfter(output, kEnergyLine, true);
  if (!dimensions || !energy) return std::nullopt;
  const std::vector<double> d = numbersIn(*dimensions);
  const std::vector<double> e = numbersIn(*energy);  // iteration, E, E - Eu, kcal
  if (d.size() < 3 || e.size() < 3) return std::nullopt;
  SolveReport report;
  for (int axis = 0; axis < 3; ++axis) report.dimensions[static_cast<std::size_t>(axis)] = static_cast<int>(d[static_cast<std::size_t>(axis)]);
  report.v_cycles = static_cast<int>(e[0]);
  report.grid_energy = e[1];
  report.solvation_kt = e[2];
  return report;
}

}  // namespace vlt_bench
