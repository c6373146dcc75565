#pragma once
// How many CPUs this process may keep busy: a volunteer's client or
// container often grants the core only some of the machine's (an affinity
// mask, a CPU set, a CPU quota), and threads beyond those only take turns
// on them.

namespace vlt::engine {

// The CPUs of the calling thread's affinity mask, cut to the whole CPUs of
// its cgroup's quota (v2 "cpu.max", v1 "cpu.cfs_quota_us"), at least 1. A
// source that cannot be read sets no limit.
int usableCpus();

}  // namespace vlt::engine
