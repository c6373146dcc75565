/*
 * Starts a program with fork and execv, gathers its output through a pipe and collects its exit
 * status and peak memory. The argument and setting strings are built before the fork, so the child
 * finds them ready in its copy of the memory. The parent reads the pipe to its end before it
 * waits: in the other order, a child blocked on a full pipe would never exit.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vlt_bench {
namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void becomeChild(const std::vector<char*>& argv, const std::vector<std::string>& settings,
                              const ChildOptions& options, int output_fd) {
  // _exit leaves the stdio buffers copied from the parent unwritten. A failed chdir or execv
  // reaches the caller as exit code 127.
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(127);
  // putenv keeps the pointer rather than a copy, so the strings have to last until execv.
  for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
  // The duplicate does not inherit close-on-exec, so standard output survives execv while the
  // original descriptor is closed by it.
  if (output_fd >= 0) dup2(output_fd, STDOUT_FILENO);
  if (output_fd >= 0 && options.capture_output && options.capture_errors) dup2(output_fd, STDERR_FILENO);
  execv(argv[0], argv.data());
  _exit(127);
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

ChildResult waitFor(pid_t pid) {
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid: the child's own peak memory comes with it.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "wait4");
  }
  ChildResult result;
  result.peak_kb = usage.ru_maxrss;
  // Only one of the two applies, so a child ended by a signal keeps exit code -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, which must not grow or shrink from here on. execv needs the closing
  // null pointer.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings;
  for (const auto& [name, value] : options.environment) settings.push_back(name + "=" + value);

  int pipe_fds[2] = {-1, -1};
  const int sink = options.capture_output ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (options.capture_output && pipe2(pipe_fds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  // Puts text still buffered here ahead of whatever the child writes to a shared stream.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) becomeChild(argv, settings, options, options.capture_output ? pipe_fds[1] : sink);
  std::string output;
  if (options.capture_output) {
    // While this process holds a write end, the pipe never reports its end and readAll would not
    // return.
    close(pipe_fds[1]);
    output = readAll(pipe_fds[0]);
    close(pipe_fds[0]);
  } else if (sink >= 0) {
    close(sink);
  }
  ChildResult result = waitFor(pid);
  result.output = std::move(output);
  return result;
}

std::string ownExecutable() {
  std::error_code error;
  // The kernel's link to the running program, which depends neither on argv[0] nor on the current
  // directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::system_error(error, "cannot find this executable");
  return self.string();
}

}  // namespace vlt_bench
