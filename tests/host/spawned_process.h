#pragma once
// A child program run by a test: its own arguments, working directory and
// settings, its standard output and error in files, and a bounded wait
// after which it is killed and reaped.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/bounded_wait.h"

extern char** environ;

namespace vlt_test {

inline constexpr auto kProcessPatience = std::chrono::seconds(90);

// A child program with its standard output and error in files; killed and
// reaped when the test gives up on it. input, when not -1, is a descriptor
// the child reads as its standard input; otherwise it shares the test's.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
          const std::vector<std::string>& settings, const std::string& output, const std::string& errors,
          int input = -1) {
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_texts = environment(settings);
    std::vector<char*> envp;
    for (std::string& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input != -1) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !reaped_; }

  // Whether the child has ended, without reaping it: a wait for something
  // the child should do can give up at once when it is gone.
  bool ended() const {
    if (pid_ <= 0 || reaped_) return true;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
  }

  // The exit code, minus the signal number when a signal ended it, or one
  // of the kChild codes; a child still running at the limit is killed.
  int wait(std::chrono::milliseconds limit = kProcessPatience) {
    if (pid_ <= 0) return kChildNotStarted;
    int status = 0;
    pid_t ended = 0;
    if (!waitUntil([&] { return (ended = waitpid(pid_, &status, WNOHANG)) != 0; }, limit)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return kChildTimedOut;
    }
    reaped_ = true;
    if (ended != pid_) return kChildUnknownEnd;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return kChildUnknownEnd;
  }

 private:
  // The test's environment with each "NAME=value" of settings put in
  // place of the same name (a bare "NAME=" removes it).
  static std::vector<std::string> environment(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    auto overridden = [&](const std::string& entry) {
      for (const std::string& setting : settings) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        if (entry.compare(0, name.size(), name) == 0) return true;
      }
      return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!overridden(*entry)) result.emplace_back(*entry);
    }
    for (const std::string& setting : settings) {
      if (setting.back() != '=') result.push_back(setting);
    }
    return result;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
};

// How a child ended (see Process::wait) and what it wrote.
struct Outcome {
  int code = kChildNotStarted;
  std::string output;
  std::string errors;
};

}  // namespace vlt_test
