#pragma once
// Bounded waits for the runtime tests: polling with a deadline, and a forked
// child that is killed and reaped when the test gives up on it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vlt_test {

inline constexpr std::chrono::milliseconds kPatience{20000};

template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline constexpr int kChildTimedOut = -1000;
inline constexpr int kChildNotStarted = -1001;
inline constexpr int kChildUnknownEnd = -1002;

// Runs body in a forked child, which ends with body's result as its exit
// code (254 when body throws) without flushing or running exit handlers.
class Child {
 public:
  explicit Child(const std::function<int()>& body) : pid_(fork()) {
    if (pid_ == 0) _exit(run(body));
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }

  // The exit code, minus the signal number when a signal ended the child,
  // or one of the kChild codes.
  int wait(std::chrono::milliseconds limit = kPatience) {
    if (pid_ <= 0) return kChildNotStarted;
    int status = 0;
    pid_t ended = 0;
    if (!waitUntil([&] { return (ended = waitpid(pid_, &status, WNOHANG)) != 0; }, limit)) {
      return kChildTimedOut;
    }
    reaped_ = true;
    if (ended != pid_) return kChildUnknownEnd;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return kChildUnknownEnd;
  }

 private:
  static int run(const std::function<int()>& body) {
    try {
      return body();
    } catch (...) {
      return 254;
    }
  }

  pid_t pid_;
  bool reaped_ = false;
};

inline int runInChild(const std::function<int()>& body,
                      std::chrono::milliseconds limit = kPatience) {
  Child child(body);
  return child.wait(limit);
}

}  // namespace vlt_test
