/*
 * Writes a BenchRow as one tagged line and finds that line again among a child's other output. The
 * two formats and argument lists share one field order, so a new field has to go into both, and
 * into the count of converted values.
 */
#include "bench/bench_row.h"

#include <cstdio>
#include <string>

namespace vlt_bench {
namespace {

constexpr std::string_view kTag = "ROW ";

}  // namespace

std::string encodeRow(const BenchRow& r) {
  char line[256];
  // 17 significant digits bring a double back exactly.
  std::snprintf(line, sizeof line, "ROW %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g %d %.17g %ld\n", r.waters, r.threads,
                r.atoms, r.gradient_ms, r.step_ms, r.step_cpu_ms, r.search_ms, r.arithmetic_ms, r.sums_ms, r.rebuilds,
                r.inside, r.peak_kb);
  return line;
}

std::optional<BenchRow> findRow(std::string_view output) {
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    const std::string line(output.substr(at, end - at));
    at = end + 1;
    if (line.compare(0, kTag.size(), kTag) != 0) continue;
    BenchRow r;
    // A tagged line that yields fewer than 12 values is passed over and the search goes on.
    if (std::sscanf(line.c_str(), "ROW %d %d %d %lf %lf %lf %lf %lf %lf %d %lf %ld", &r.waters, &r.threads, &r.atoms,
                    &r.gradient_ms, &r.step_ms, &r.step_cpu_ms, &r.search_ms, &r.arithmetic_ms, &r.sums_ms,
                    &r.rebuilds, &r.inside, &r.peak_kb) == 12) {
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace vlt_bench
