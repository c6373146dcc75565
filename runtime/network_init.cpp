/*
 * Performs the module's one-time setup and supplies the socket teardown and timeout arithmetic
 * used by its other calls. A timed receive notes a start time, then alternates millisecondsLeft
 * and waitReadable, so repeated waits share one deadline. The initialised flag is set last in the
 * setup, and the lock is freed only once it is set.
 */
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "runtime/clock_and_signals.h"
#include "runtime/memory_blocks.h"
#include "runtime/network_internal.h"

namespace vlt::net {
namespace {

v3Mutex theGlobalLock{};
std::once_flag initOnce;
std::atomic<bool> initialised{false};

}  // namespace

v3Mutex& globalLock() { return theGlobalLock; }

void ensureInitialised() {
  std::call_once(initOnce, [] {
    // With SIGPIPE ignored, sending to a peer that has gone returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    v3MutexLock(&theGlobalLock, kV3MutexWait);
    v3MutexUnlock(&theGlobalLock);
    initialised = true;
  });
}

int shutdownSocket(v3NetSocket& socket) {
  int result = 0;
  const int handle = static_cast<int>(socket.handle);
  // ENOTCONN means there is no peer to shut down; the handle must still be closed.
  if (::shutdown(handle, SHUT_RDWR) == 0 || errno == ENOTCONN) {
    if (::close(handle) != 0) result = -11;
  } else {
    result = -11;
  }
  socket.state = kV3NetClosed;
  v3MemSet(socket.proxyText, sizeof socket.proxyText, 0);
  return result;
}

bool millisecondsLeft(const v3S128& start, std::uint32_t timeoutMs, std::uint32_t& left) {
  v3S128 now{};
  if (v3SystemClock(&now) != 0) return false;
  const v3S128 elapsed = v3S128Sub(now, start);
  const auto seconds = static_cast<std::int64_t>(elapsed.high);
  // The clock was set back; the full timeout is granted again.
  if (seconds < 0) {
    left = timeoutMs;
    return true;
  }
  // The top 32 bits of the fraction are scaled: 0x80000000, half a second, gives 500.
  const std::uint64_t fractionMs = ((elapsed.low >> 32) * 1000) >> 32;
  const std::uint64_t elapsedMs = static_cast<std::uint64_t>(seconds) * 1000 + fractionMs;
  left = elapsedMs >= timeoutMs ? 0 : static_cast<std::uint32_t>(timeoutMs - elapsedMs);
  return true;
}

int waitReadable(int handle, std::uint32_t milliseconds) {
  pollfd entry{handle, POLLIN, 0};
  // poll treats a negative timeout as endless, so large values are capped.
  const int timeout = milliseconds > 0x7fffffffU ? 0x7fffffff : static_cast<int>(milliseconds);
  const int ready = ::poll(&entry, 1, timeout);
  if (ready < 0) return -1;
  return ready > 0 ? 1 : 0;
}

}  // namespace vlt::net

void v3NetReleaseGlobalLock() {
  if (vlt::net::initialised) v3MutexFree(&vlt::net::globalLock());
}
