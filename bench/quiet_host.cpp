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

[[noreturn]] void stopWith(const char* reason, const std::filesystem::path& engine_log) {
  std::fprintf(stderr, "benchmark stopped: %s; end of %s:\n", reason, engine_log.c_str());
  for (const std::string& line : lastLines(engine_log)) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace

// The engine's state is not fit to go on with; the run directory is left
// in place for a look.
void QuietHost::ReportFaultyWorkUnit() {
  stopWith("the engine reported the water box as a faulty unit", engine_log_);
}

void QuietHost::ReportFileError() { stopWith("the engine could not write its files", engine_log_); }

}  // namespace vlt_bench
