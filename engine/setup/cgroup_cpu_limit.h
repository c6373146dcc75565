#pragma once
// What a control group's files say about the CPUs its processes may keep
// busy, read from the files' texts alone (usable_cpus.cpp reads the files).
// A text that is not in the form the kernel writes gives "no limit"
// (nullopt): a bad or unexpected file must never shrink the engine's pool,
// and the CPU affinity still holds it to what the process may use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlt::engine {

// cgroup v2 "cpu.max": "<quota> <period>" in microseconds, or "max <period>"
// for none. The whole CPUs that the quota buys: quota / period rounded
// down, at least 1 (a share of one CPU still runs one thread).
std::optional<int> cpuMaxLimit(std::string_view cpu_max);

// cgroup v1 "cpu.cfs_quota_us" (-1 for none) and "cpu.cfs_period_us", by
// the same rule.
std::optional<int> cfsQuotaLimit(std::string_view quota, std::string_view period);

// The directory of this process's cgroup in the hierarchy of `controller`,
// from the texts of /proc/self/cgroup and /proc/self/mountinfo: "" names
// the unified (v2) hierarchy, a name such as "cpu" the v1 hierarchy that
// holds that controller. The cgroup's path is taken relative to the root
// of the mounted hierarchy (a container sees its own cgroup as the mount's
// root). nullopt when the process has no such cgroup, the hierarchy is not
// mounted, or the path lies outside the mount.
std::optional<std::string> cgroupDirectory(std::string_view proc_cgroup, std::string_view mountinfo,
                                           std::string_view controller);

// That directory and each one above it up to the mount of the hierarchy,
// the process's own first: a quota set on a parent (a systemd slice, a
// container's cgroup above its workers) holds every cgroup below it.
// Empty where cgroupDirectory gives nullopt.
std::vector<std::string> cgroupDirectories(std::string_view proc_cgroup, std::string_view mountinfo,
                                           std::string_view controller);

}  // namespace vlt::engine
