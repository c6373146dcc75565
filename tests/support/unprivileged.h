#pragma once
// The platform never refuses root, so a test of a permission refusal runs
// its body in a forked child that gives root up for the user nobody first;
// run as any other user, the child keeps that user. What the child works
// on must belong to it: handOver gives a test's directory to nobody.

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/bounded_wait.h"
#include "tests/support/test_files.h"

namespace vlt_test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNobodyGroup = 65534;
inline constexpr int kPrivilegesKept = 253;  // the child could not give root up
inline constexpr int kChildExpectationsFailed = 252;

// Gives up root for good; true when the process no longer runs as root.
inline bool dropPrivileges() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGroup) == 0 && ::setuid(kNobody) == 0 &&
         ::geteuid() != 0;
}

// Run as root, path and everything below it become nobody's.
inline bool handOver(const std::string& path) {
  if (!runningAsRoot()) return true;
  if (::lchown(path.c_str(), kNobody, kNobodyGroup) != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobodyGroup) != 0) return false;
  }
  return !error;
}

// Runs body in a child without root. The child's expectations report as
// they fail; the result is body's, kChildExpectationsFailed when body
// returned 0 after a failed expectation, or kPrivilegesKept (the caller
// skips then).
inline int runUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);  // or the child prints what the parent has buffered
  return runInChild([&body] {
    if (!dropPrivileges()) return kPrivilegesKept;
    int result = body();
    if (result == 0 && ::testing::Test::HasFailure()) result = kChildExpectationsFailed;
    std::fflush(nullptr);
    return result;
  });
}

}  // namespace vlt_test
