#include "runtime/processes.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <span>

#include "runtime/clock_and_signals.h"
#include "runtime/network.h"
#include "runtime/path_convert.h"

namespace {

constexpr std::size_t kMaxSpawnArguments = 1022;

// The converted path, the arguments and the closing null.
using ArgumentVector = std::array<char*, kMaxSpawnArguments + 2>;

// Anything but one positive process id would make kill() address a process
// group or every process the caller may signal.
bool isProcessId(std::uint64_t id) {
  return id > 0 && id <= static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max());
}

bool isSendable(std::uint32_t signal) {
  return signal == kV3SignalInterrupt || signal == kV3SignalKill || signal == kV3SignalTerminate;
}

// Copies the arguments up to the first null, at most as many as fit before
// the closing null, which stays in place.
void collectArguments(va_list arguments, std::span<char*> into) {
  for (std::size_t i = 0; i + 1 < into.size(); ++i) {
    const char* argument = va_arg(arguments, const char*);
    if (argument == nullptr) return;
    into[i] = const_cast<char*>(argument);
  }
}

}  // namespace

std::uint64_t v3ProcessID() { return static_cast<std::uint64_t>(getpid()); }

std::uint8_t v3ProcessPriority(std::uint8_t level) {
  if (level != 0 && setpriority(PRIO_PROCESS, 0, v3LevelToNice(level)) != 0) return 0;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (nice == -1 && errno != 0) return 0;
  return v3NiceToLevel(nice);
}

int v3ProcessSpawn(std::uint64_t* id, const char* path, ...) {
  if (id == nullptr) return -1;
  *id = 0;
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return -1;

  ArgumentVector vector{};
  vector[0] = native;
  va_list arguments;
  va_start(arguments, path);
  collectArguments(arguments, std::span(vector).subspan(1));
  va_end(arguments);

  // Nobody waits for spawned children; with this the platform reaps them.
  signal(SIGCHLD, SIG_IGN);

  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execv(native, vector.data());
    // The child must not flush the parent's buffers or run its exit handlers.
    _exit(0);
  }
  *id = static_cast<std::uint64_t>(child);
  return 0;
}

int v3ProcessSignal(std::uint64_t id, std::uint32_t signal) {
  if (!isProcessId(id)) return -1;
  const auto pid = static_cast<pid_t>(id);
  if (signal == 0) return kill(pid, 0) == 0 || errno != ESRCH ? 0 : -1;
  if (!isSendable(signal)) return -1;
  return kill(pid, static_cast<int>(signal)) == 0 ? 0 : -1;
}

void v3ProcessEnd(std::uint32_t code) {
  // The network module's global lock is freed before the process ends.
  v3NetReleaseGlobalLock();
  std::exit(static_cast<int>(code));
}
