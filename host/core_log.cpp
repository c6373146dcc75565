#include "host/core_log.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

#include "host/host_state.h"
#include "runtime/print_engine.h"

namespace vlt {

namespace {

// Once the process has begun to end, only the thread that ends it logs.
bool mayLog(const HostState& host) {
  return !host.shutting_down.load() || host.shutdown_thread.load() == std::this_thread::get_id();
}

}  // namespace

// Three threads log; the lock keeps one v3File record from being used by
// two of them at once.
void CoreLog(const char* format, ...) {
  HostState& host = Host();
  va_list arguments;
  va_start(arguments, format);
  v3MutexLock(&host.log_lock, kV3MutexWait);
  if (!mayLog(host)) {
    v3MutexUnlock(&host.log_lock);
    va_end(arguments);
    return;
  }
  if (host.echo) {
    va_list copy;
    va_copy(copy, arguments);
    std::vprintf(format, copy);
    va_end(copy);
    std::fflush(stdout);
  }
  if (host.log_open) {
    v3PrintEngine(&host.core_log, nullptr, 1, kCoreLogMessageLimit, format, arguments);
  }
  v3MutexUnlock(&host.log_lock);
  va_end(arguments);
}

void OpenCoreLog() {
  HostState& host = Host();
  const std::string path = host.names.directory + "logfile_" + host.names.suffix + ".txt";
  host.core_log = v3File{};
  host.log_open =
      v3FileOpen(&host.core_log, path.c_str(), kV3FileWrite | kV3FileCreate | kV3FileTruncate, kV3LockNone) == 0;
}

void CloseCoreLog() {
  HostState& host = Host();
  v3MutexLock(&host.log_lock, kV3MutexWait);
  if (host.log_open && v3FileClose(&host.core_log) == 0) host.log_open = false;
  v3MutexUnlock(&host.log_lock);
}

}  // namespace vlt
