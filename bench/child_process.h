#pragma once
// Runs a program as a child process and waits for it: each timed case gets
// a fresh process, so its peak memory is its own.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vlt_bench {

struct ChildOptions {
  std::filesystem::path working_directory;                    // empty: this process's
  std::vector<std::pair<std::string, std::string>> environment;  // added to this process's
  bool capture_output = true;                                 // false: standard output discarded
  bool capture_errors = false;  // with capture_output: standard error goes into the output too
};

struct ChildResult {
  int exit_code = -1;  // the child's exit status; -1 when it was ended by a signal or never ran
  int signal = 0;      // the signal that ended it
  std::string output;  // its standard output, when captured
  long peak_kb = 0;    // peak resident memory of the child (and the children it waited for), KiB
};

// program and arguments go to execv unchanged (no shell); the child's
// standard error stays this process's unless captured.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options = {});

// This executable, for re-running itself as a child.
std::string ownExecutable();

}  // namespace vlt_bench
