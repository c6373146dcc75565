#include "bench/quiet_host.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

namespace vlt_bench {
namespace {

constexpr std::size_t kLogLinesShown = 12;

std::deque<std::string> lastLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::deque<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
    if (lines.size() > kLogLinesShown) lines.pop_front();
  }
  return lines;
}

}  // namespace

// The engine's state is not fit to go on with; the run directory is left
// in place for a look.
void QuietHost::ReportFaultyWorkUnit() {
  std::fprintf(stderr, "benchmark stopped: the engine reported the water box as a faulty unit; end of %s:\n",
               engine_log_.c_str());
  for (const std::string& line : lastLines(engine_log_)) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace vlt_bench
