#pragma once
// What the table says about the machine, and the peak memory of this process.

#include <string>

namespace vlt_bench {

// The first "model name" of /proc/cpuinfo, or "unknown CPU".
std::string cpuModel();
// The CPUs this process may keep busy (its affinity mask and CPU quota, as
// the engine's pool counts them), at least 1: "all cores" means these.
int coreCount();
// Peak resident memory of this process in KiB (getrusage).
long peakResidentKb();
// CPU time (user and system, all threads) this process has used, in ms.
double processCpuMilliseconds();

}  // namespace vlt_bench
