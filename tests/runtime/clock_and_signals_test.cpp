/*
 * Checks sleeping, yielding, signal handling and the system clock against the platform's own
 * calls. The signal tests run in a child process through runInChild, whose result is 0 or the
 * number of the step that failed. Their handlers only store into globals, which the test body then
 * reads to learn what was delivered and where.
 */
#include "runtime/clock_and_signals.h"
#include "runtime/threads.h"

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <cstdint>

#include "tests/support/bounded_wait.h"

namespace {

using vlt_test::runInChild;

constexpr std::uint64_t kFractionPerMicrosecond = 18446744073709;

TEST(Sleep, ZeroReturns) { EXPECT_EQ(v3Sleep(0), 0); }

// Covers both roads: below a second, and whole seconds plus the rest.
TEST(Sleep, SleepsAtLeastTheRequestedTime) {
  for (const std::uint32_t milliseconds : {30u, 1001u}) {
    // The steady clock is not moved by changes to the system time, which could falsify the
    // measured span.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(v3Sleep(milliseconds), 0);
    const auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(milliseconds)) << milliseconds << " ms";
  }
}

TEST(Yield, Succeeds) { EXPECT_EQ(v3Yield(), 0); }

volatile sig_atomic_t deliveries = 0;
volatile sig_atomic_t lastSignal = 0;

void countDelivery(int signal) {
  deliveries = deliveries + 1;
  lastSignal = signal;
}

// Signal dispositions are process-wide, so every registration runs in a child.
TEST(SignalRegister, InterruptAndTerminateStayInstalled) {
  for (const std::uint32_t signal : {kV3SignalInterrupt, kV3SignalTerminate}) {
    const int result = runInChild([signal] {
      const int number = static_cast<int>(signal);
      if (v3SignalRegister(signal, countDelivery) != 0) return 1;
      // The second round shows that the handler outlasts its first delivery. raise() returns only
      // after the handler has run, so the globals can be read at once.
      for (int round = 1; round <= 2; ++round) {
        if (raise(number) != 0) return 2;
        if (deliveries != round || lastSignal != number) return 3;
      }
      struct sigaction installed {};
      if (sigaction(number, nullptr, &installed) != 0) return 4;
      if (installed.sa_handler != countDelivery) return 5;
      // SA_RESETHAND would restore the default action after one signal, and without SA_RESTART a
      // blocked read would fail with EINTR.
      if ((installed.sa_flags & SA_RESTART) == 0 || (installed.sa_flags & SA_RESETHAND) != 0) {
        return 6;
      }
      return 0;
    });
    EXPECT_EQ(result, 0) << "signal " << signal << ", failing step";
  }
}

// A read interrupted by the handled signal carries on and gets its byte.
TEST(SignalRegister, InterruptedCallsRestart) {
  const int result = runInChild([] {
    if (v3SignalRegister(kV3SignalInterrupt, countDelivery) != 0) return 1;
    int ends[2];
    if (pipe(ends) != 0) return 2;
    // Taken before the fork, because getpid() in the helper would give the helper's own number.
    const pid_t reader = getpid();
    const pid_t helper = fork();
    if (helper < 0) return 3;
    if (helper == 0) {
      // The first pause gives the parent time to block in read(). The second holds the byte back,
      // so the read has to resume after the signal to get it.
      usleep(100000);
      kill(reader, SIGINT);
      usleep(100000);
      const char byte = 'r';
      // _exit ends the helper without running the exit handlers it inherited from the test
      // process.
      _exit(write(ends[1], &byte, 1) == 1 ? 0 : 1);
    }
    char byte = 0;
    const ssize_t got = read(ends[0], &byte, 1);
    waitpid(helper, nullptr, 0);
    if (got != 1 || byte != 'r') return 4;
    return deliveries == 1 ? 0 : 5;
  });
  EXPECT_EQ(result, 0) << "failing step";
}

TEST(SignalRegister, OtherSignalsAndMissingHandlersAreRefused) {
  const int result = runInChild([] {
    int step = 1;
    // A result from 1 to 9 is a position in this list, so 4 means signal 9. The later checks use
    // 20 and 21 to stay distinct.
    for (const std::uint32_t signal : {0u, 1u, 3u, 9u, 10u, 17u, 64u, 65u, 1000u}) {
      if (v3SignalRegister(signal, countDelivery) != -1) return step;
      ++step;
    }
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_DFL) return 20;
    if (v3SignalRegister(kV3SignalInterrupt, nullptr) != -1) return 21;
    return 0;
  });
  EXPECT_EQ(result, 0) << "failing step";
}

TEST(SystemClock, RefusesANullOutArgument) { EXPECT_EQ(v3SystemClock(nullptr), -1); }

// The fraction holds whole microseconds scaled by floor(2^64 / 10^6).
TEST(SystemClock, FollowsThePlatformClockFromTheYear2000) {
  timeval before{};
  timeval after{};
  // Starts with values that would fail the checks below if the call left them untouched.
  v3S128 now{7, 7};
  ASSERT_EQ(gettimeofday(&before, nullptr), 0);
  ASSERT_EQ(v3SystemClock(&now), 0);
  ASSERT_EQ(gettimeofday(&after, nullptr), 0);

  const auto seconds = static_cast<std::int64_t>(now.high);
  EXPECT_GE(seconds, before.tv_sec - kV3UnixToLibraryEpoch);
  EXPECT_LE(seconds, after.tv_sec - kV3UnixToLibraryEpoch);
  EXPECT_EQ(now.low % kFractionPerMicrosecond, 0u);
  const std::uint64_t microseconds = now.low / kFractionPerMicrosecond;
  EXPECT_LT(microseconds, 1000000u);
  // Microseconds compare only within one second: across a boundary, before may hold 999999 and
  // after 3.
  if (before.tv_sec == after.tv_sec) {
    EXPECT_GE(microseconds, static_cast<std::uint64_t>(before.tv_usec));
    EXPECT_LE(microseconds, static_cast<std::uint64_t>(after.tv_usec));
  }
}

// Atomic, since one thread writes these while another reads them.
std::atomic<int> signal_thread_seen{0};
std::atomic<std::uint64_t> signal_thread_id{0};

void recordOnSignalThread(int signal) {
  // The id is stored first because the test waits on signal_thread_seen and then reads the id. In
  // the other order it could read an old one.
  signal_thread_id = v3ThreadID();
  signal_thread_seen = signal;
}

// The signals reach the handler on its own thread, not the thread they were sent to.
TEST(SignalThread, TakesInterruptAndTerminateOnItsOwnThread) {
  const int result = runInChild([] {
    if (v3SignalThread(recordOnSignalThread) != 0) return 1;
    for (int signal : {SIGTERM, SIGINT}) {
      // Cleared before the signal is sent; clearing it afterwards could wipe out the delivery.
      signal_thread_seen = 0;
      if (kill(getpid(), signal) != 0) return 2;
      // The handler runs on another thread, so kill() may return before it has run.
      if (!vlt_test::waitUntil([signal] { return signal_thread_seen == signal; })) return 3;
      if (signal_thread_id == v3ThreadID()) return 4;
    }
    return 0;
  });
  EXPECT_EQ(result, 0) << "failing step";
  EXPECT_EQ(v3SignalThread(nullptr), -1);
}

}  // namespace
