/*
 * Checks how a CPU limit is worked out from the texts that Linux provides about control groups.
 * Two functions turn quota and period into a whole number of CPUs, one for the single cgroup v2
 * text and one for the two separate v1 texts. Two more combine the process's cgroup list with its
 * mount table to find the directory of its group and the directories above it. The functions take
 * the texts as arguments, so the tests need no real cgroup files, and bad input yields an empty
 * result.
 */
#include "engine/setup/cgroup_cpu_limit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vlt::engine::cfsQuotaLimit;
using vlt::engine::cgroupDirectories;
using vlt::engine::cgroupDirectory;
using vlt::engine::cpuMaxLimit;

// The quota is divided by the period and rounded down, but a positive quota gives at least 1:
// 150000 / 100000 gives 1, 250000 / 100000 gives 2 and 50000 / 100000 gives 1. A result too large
// for an int is held at 2147483647.
TEST(CgroupCpuLimitTest, CpuMaxGivesTheWholeCpusOfItsQuotaAndNothingForBadTexts) {
  struct Case {
    std::string_view text;
    std::optional<int> cpus;
  };
  // Both numbers must be plain positive digits with nothing after them. A quota that overflows 64
  // bits gives no limit, unlike the largest 64-bit value, which is read and then capped. The last
  // case passes its length of 14 because a view built from the literal alone would end at the null
  // character and never show the rest.
  for (const Case& c : {
           Case{"max 100000\n", std::nullopt},
           Case{"150000 100000\n", 1},
           Case{"250000 100000\n", 2},
           Case{"50000 100000\n", 1},  // a share of one CPU still runs a thread
           Case{"400000 100000", 4},   // without the newline
           Case{"1600000 50000\n", 32},
           Case{"9223372036854775807 1\n", 2147483647},
           Case{"", std::nullopt},
           Case{"\n", std::nullopt},
           Case{"150000\n", std::nullopt},
           Case{"150000 100000 7\n", std::nullopt},
           Case{"150000 0\n", std::nullopt},
           Case{"0 100000\n", std::nullopt},
           Case{"-150000 100000\n", std::nullopt},
           Case{"150000 -100000\n", std::nullopt},
           Case{"+150000 100000\n", std::nullopt},
           Case{"1.5e5 100000\n", std::nullopt},
           Case{"150000x 100000\n", std::nullopt},
           Case{"max\n", std::nullopt},
           Case{"99999999999999999999 100000\n", std::nullopt},
           Case{std::string_view("150000\0 100000", 14), std::nullopt},
       }) {
    // The text is printed in quotes so that a failure on an empty text or a lone line break can be
    // recognised.
    EXPECT_EQ(cpuMaxLimit(c.text), c.cpus) << '"' << c.text << '"';
  }
}

// Here -1 is the kernel's way to say that no quota is set. Other negative values and zero give no
// limit either, and so does a missing or zero period, which could not be divided by.
TEST(CgroupCpuLimitTest, CfsQuotaGivesTheWholeCpusOfItsQuotaAndNothingForNoneOrBadTexts) {
  struct Case {
    std::string_view quota, period;
    std::optional<int> cpus;
  };
  // Each text may hold one number only: "150000 100000" is a valid v2 text but is refused as a v1
  // quota.
  for (const Case& c : {
           Case{"-1\n", "100000\n", std::nullopt},
           Case{"150000\n", "100000\n", 1},
           Case{"250000\n", "100000\n", 2},
           Case{"50000\n", "100000\n", 1},
           Case{"300000\n", "100000\n", 3},
           Case{"-2\n", "100000\n", std::nullopt},
           Case{"0\n", "100000\n", std::nullopt},
           Case{"150000\n", "0\n", std::nullopt},
           Case{"150000\n", "", std::nullopt},
           Case{"", "100000\n", std::nullopt},
           Case{"150000 100000\n", "100000\n", std::nullopt},
           Case{"lots\n", "100000\n", std::nullopt},
       }) {
    EXPECT_EQ(cfsQuotaLimit(c.quota, c.period), c.cpus) << '"' << c.quota << "\" \"" << c.period << '"';
  }
}

// A host with both hierarchies: the v2 one beside v1 controllers.
constexpr std::string_view kHybridCgroups =
    "12:pids:/user.slice/user-1000.slice\n"
    "4:cpu,cpuacct:/user.slice/job\n"
    "1:name=systemd:/user.slice/job\n"
    "0::/user.slice/job\n";
// The fourth field of a mount line is the root inside the hierarchy and the fifth is the mount
// point. Optional fields such as shared:10 may follow the options, so the file system type has to
// be found after the lone dash. The sysfs and tmpfs lines must be passed over.
constexpr std::string_view kHybridMounts =
    "22 1 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "26 22 0:23 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "27 26 0:24 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:10 - cgroup2 cgroup2 rw\n"
    "31 26 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:14 - cgroup cgroup "
    "rw,cpu,cpuacct\n"
    "32 26 0:29 / /sys/fs/cgroup/pids rw,nosuid,nodev,noexec,relatime shared:15 - cgroup cgroup rw,pids\n";

// The mount's root is cut from the front of the cgroup path and the rest is added to the mount
// point. With root /docker/abc mounted at /sys/fs/cgroup/cpu, the path /docker/abc/worker becomes
// /sys/fs/cgroup/cpu/worker. The root must end at a whole path component, so /docker/abcdef does
// not match it.
TEST(CgroupCpuLimitTest, TheCgroupDirectoryIsItsPathBelowTheMountOfItsHierarchy) {
  // An empty controller name asks for the v2 hierarchy, whose cgroup line starts with "0::". An
  // empty directory means that the group could not be placed below a mount.
  struct Case {
    std::string_view name;
    std::string_view cgroups, mounts, controller;
    std::optional<std::string> directory;
  };
  // A path that leads out with ".." or does not start with a slash gives nothing. A mount whose
  // root does not hold the path is skipped and the next one tried. The blank in a mount point is
  // written as \040 in the table and must be decoded before the path is used.
  for (const Case& c : {
           Case{"v2 on a hybrid host", kHybridCgroups, kHybridMounts, "", "/sys/fs/cgroup/unified/user.slice/job"},
           Case{"v1 cpu on a hybrid host", kHybridCgroups, kHybridMounts, "cpu",
                "/sys/fs/cgroup/cpu,cpuacct/user.slice/job"},
           Case{"a v1 controller that is not mounted", kHybridCgroups, kHybridMounts, "cpuset", std::nullopt},
           // A controller name is a whole word of the lists, not a part of one.
           Case{"cpu is not cpuacct", "3:cpuacct:/a\n", "9 1 0:2 / /cg rw - cgroup cgroup rw,cpuacct\n", "cpu", std::nullopt},
           Case{"v2 only, in the container's own namespace", "0::/\n",
                "40 30 0:35 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n", "", "/sys/fs/cgroup"},
           // Without a namespace of its own a container's hierarchy is
           // mounted from its cgroup down.
           Case{"v1, the mount's root is the cgroup", "5:cpu,cpuacct:/docker/abc\n",
                "50 40 0:40 /docker/abc /sys/fs/cgroup/cpu ro master:5 - cgroup cgroup rw,cpu,cpuacct\n", "cpu",
                "/sys/fs/cgroup/cpu"},
           Case{"v1, the cgroup below the mount's root", "5:cpu:/docker/abc/worker\n",
                "50 40 0:40 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n", "cpu",
                "/sys/fs/cgroup/cpu/worker"},
           Case{"a root that only starts like the path", "5:cpu:/docker/abcdef\n",
                "50 40 0:40 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n", "cpu", std::nullopt},
           Case{"the second mount holds the path", "0::/work\n",
                "1 0 0:1 /other /a rw - cgroup2 cgroup2 rw\n2 0 0:1 / /b rw - cgroup2 cgroup2 rw\n", "", "/b/work"},
           Case{"a cgroup outside the namespace", "0::/../../elsewhere\n",
                "40 30 0:35 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "", std::nullopt},
           Case{"escaped blanks in the mount point", "0::/job\n",
                "40 30 0:35 / /mnt/my\\040cgroups rw - cgroup2 cgroup2 rw\n", "", "/mnt/my cgroups/job"},
           Case{"no v2 line", "4:cpu:/a\n", kHybridMounts, "", std::nullopt},
           Case{"v2 not mounted", "0::/a\n", "22 1 0:21 / /sys rw - sysfs sysfs rw\n", "", std::nullopt},
           Case{"a relative cgroup path", "0::job\n", "40 30 0:35 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "",
                std::nullopt},
           Case{"a mount line cut short", "0::/job\n", "40 30 0:35 / /sys/fs/cgroup rw - cgroup2\n", "", std::nullopt},
           Case{"a mount line without its separator", "0::/job\n", "40 30 0:35 / /sys/fs/cgroup rw cgroup2 x rw\n", "",
                std::nullopt},
           Case{"garbage", "not a cgroup table", "nor a mount table", "", std::nullopt},
           Case{"empty", "", "", "cpu", std::nullopt},
       }) {
    EXPECT_EQ(cgroupDirectory(c.cgroups, c.mounts, c.controller), c.directory) << c.name;
  }
}

// A quota on a slice above the process holds it too, so the walk goes up
// to the mount, and never past it.
TEST(CgroupCpuLimitTest, TheDirectoriesRunFromTheCgroupUpToItsMount) {
  using Dirs = std::vector<std::string>;
  // The directories are expected in order, from the group itself up to the mount point, which is
  // included.
  struct Case {
    std::string_view name;
    std::string_view cgroups, mounts, controller;
    Dirs directories;
  };
  // For a mount at "/" the steps are /a/b, /a and "/", without a doubled slash and without an
  // empty name at the top. Where the group is the mount's root, that one directory is the whole
  // list.
  for (const Case& c : {
           Case{"v2 on a hybrid host", kHybridCgroups, kHybridMounts, "",
                Dirs{"/sys/fs/cgroup/unified/user.slice/job", "/sys/fs/cgroup/unified/user.slice",
                     "/sys/fs/cgroup/unified"}},
           Case{"v1 cpu on a hybrid host", kHybridCgroups, kHybridMounts, "cpu",
                Dirs{"/sys/fs/cgroup/cpu,cpuacct/user.slice/job", "/sys/fs/cgroup/cpu,cpuacct/user.slice",
                     "/sys/fs/cgroup/cpu,cpuacct"}},
           Case{"the namespace's root alone", "0::/\n",
                "40 30 0:35 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "", Dirs{"/sys/fs/cgroup"}},
           Case{"not above the mount's root", "5:cpu:/docker/abc/worker\n",
                "50 40 0:40 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n", "cpu",
                Dirs{"/sys/fs/cgroup/cpu/worker", "/sys/fs/cgroup/cpu"}},
           Case{"a hierarchy mounted at /", "0::/a/b\n", "1 0 0:1 / / rw - cgroup2 cgroup2 rw\n", "",
                Dirs{"/a/b", "/a", "/"}},
           Case{"no cgroup", "", kHybridMounts, "", Dirs{}},
       }) {
    // When no directory is found the result is an empty list, so a caller can loop over it without
    // a separate check.
    EXPECT_EQ(cgroupDirectories(c.cgroups, c.mounts, c.controller), c.directories) << c.name;
  }
}

}  // namespace
