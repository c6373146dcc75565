#pragma once
// What the table says about the machine, and the peak memory of this process.

#include <string>

namespace vlt_bench {

// The first "model name" of /proc/cpuinfo, or "unknown CPU".
std::string cpuModel();
// std::thread::hardware_concurrency(), at least 1.
int coreCount();
// Peak resident memory of this process in KiB (getrusage).
long peakResidentKb();
// CPU time (user and system, all threads) this process has used, in ms.
double processCpuMilliseconds();

}  // namespace vlt_bench
