/*
 * Wraps the platform's sleep, yield, signal and time calls behind the library's own types and
 * return codes. The clock call turns seconds and microseconds into a 128-bit fixed-point number,
 * with whole seconds in the high half and the fraction in the low half, counted from the library's
 * epoch.
 */
#include "runtime/clock_and_signals.h"

#include <sched.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Rounded down, so even 999999 microseconds stay below 2^64; 500000 gives 9223372036854500000,
// just under half.
constexpr std::uint64_t kFractionPerMicrosecond = 18446744073709;  // floor(2^64 / 10^6)

bool isRegistrable(std::uint32_t signal) {
  return signal == kV3SignalInterrupt || signal == kV3SignalTerminate;
}

}  // namespace

// An interrupted sleep is not resumed.
int v3Sleep(std::uint32_t milliseconds) {
  // Whole seconds go to sleep because usleep may reject 1000000 or more: 2500 ms becomes 2 s and
  // 500000 microseconds.
  if (milliseconds >= 1000) sleep(milliseconds / 1000);
  usleep((milliseconds % 1000) * 1000);
  return 0;
}

int v3Yield() { return sched_yield(); }

// Classic semantics: the handler stays installed after delivery and
// interrupted system calls restart.
int v3SignalRegister(std::uint32_t signal, v3SignalHandler handler) {
  if (!isRegistrable(signal) || handler == nullptr) return -1;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(static_cast<int>(signal), &action, nullptr) == 0 ? 0 : -1;
}

int v3SystemClock(v3S128* now) {
  if (now == nullptr) return -1;
  *now = v3S128Make(0, 0);
  timeval platform{};
  if (gettimeofday(&platform, nullptr) != 0) return -1;
  const auto seconds = static_cast<std::int64_t>(platform.tv_sec);
  const auto microseconds = static_cast<std::uint64_t>(platform.tv_usec);
  const v3S128 sinceUnixEpoch =
      v3S128Make(static_cast<std::uint64_t>(seconds), microseconds * kFractionPerMicrosecond);
  const v3S128 epochOffset = v3S128Make(static_cast<std::uint64_t>(kV3UnixToLibraryEpoch), 0);
  *now = v3S128Sub(sinceUnixEpoch, epochOffset);
  return 0;
}
