#include "engine/setup/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/setup/cgroup_cpu_limit.h"

namespace vlt::engine {
namespace {

// Larger than any kernel's CPU count; a mask the kernel cannot fit in it
// is taken as no mask.
constexpr int kMostCpus = 1 << 16;
// The cgroup and mount tables of a process stay far below this; a file
// that does not is not what we take it for.
constexpr std::size_t kMostFileBytes = 1 << 22;

struct CpuSetFree {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};
using CpuSet = std::unique_ptr<cpu_set_t, CpuSetFree>;

int affinityCpus() {
  // The kernel refuses (EINVAL) a set smaller than its own mask: grow it.
  for (int cpus = 1024; cpus <= kMostCpus; cpus *= 2) {
    const CpuSet set(CPU_ALLOC(cpus));
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set.get());
    if (sched_getaffinity(0, bytes, set.get()) == 0) return CPU_COUNT_S(bytes, set.get());
    if (errno != EINVAL) break;
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

// The whole text of a small file; nullopt when it cannot be read or is
// too long to be the file we mean.
std::optional<std::string> fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMostFileBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<int> smaller(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The smallest quota of the process's cgroup and the cgroups above it.
std::optional<int> quotaCpus() {
  const std::optional<std::string> cgroups = fileText("/proc/self/cgroup");
  const std::optional<std::string> mounts = fileText("/proc/self/mountinfo");
  if (!cgroups || !mounts) return std::nullopt;
  std::optional<int> limit;
  for (const std::string& dir : cgroupDirectories(*cgroups, *mounts, "")) {
    if (const auto cpu_max = fileText(dir + "/cpu.max")) limit = smaller(limit, cpuMaxLimit(*cpu_max));
  }
  for (const std::string& dir : cgroupDirectories(*cgroups, *mounts, "cpu")) {
    const auto quota = fileText(dir + "/cpu.cfs_quota_us");
    const auto period = fileText(dir + "/cpu.cfs_period_us");
    if (quota && period) limit = smaller(limit, cfsQuotaLimit(*quota, *period));
  }
  return limit;
}

}  // namespace

int usableCpus() {
  const int affinity = affinityCpus();
  const std::optional<int> quota = quotaCpus();
  return std::max(1, quota ? std::min(affinity, *quota) : affinity);
}

}  // namespace vlt::engine
