/*
 * Answers questions about the machine and this process from /proc/cpuinfo, the engine's CPU count
 * and getrusage, keeping no state between calls.
 */
#include "bench/machine_info.h"

#include <sys/resource.h>

#include <fstream>

#include "engine/setup/usable_cpus.h"

namespace vlt_bench {

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    // A search from position 0 only, so it tests whether the line starts with the tag.
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string("unknown CPU") : line.substr(start);
  }
  return "unknown CPU";
}

int coreCount() { return vlt::engine::usableCpus(); }

long peakResidentKb() {
  // Zeroed first, so a failed call would report 0.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double processCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Joins whole seconds and microseconds: 2 s and 500000 us make 2500 ms.
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace vlt_bench
