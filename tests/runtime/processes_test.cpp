/*
 * Checks the process functions against the operating system itself: level and nice conversion,
 * priority changes, signals, spawning and ending. Work that would alter nice values, privileges or
 * the SIGCHLD disposition runs in a child through runInChild, so the test process keeps its own
 * state. The child's lambda returns 0 for success, a small number naming the failed step, or
 * kSkipped, which the parent turns into GTEST_SKIP. Signals are tried on Child objects, whose wait
 * shows how the process ended.
 */
#include "runtime/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "tests/support/bounded_wait.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace {

using vlt_test::Child;
using vlt_test::dropPrivileges;
using vlt_test::runInChild;
using vlt_test::waitUntil;

constexpr int kSkipped = 77;  // a child's precondition does not hold here

int currentNice() {
  // -1 is a valid nice value as well as getpriority's error return, so errno is cleared to keep
  // the two distinguishable.
  errno = 0;
  return getpriority(PRIO_PROCESS, 0);
}

// Passing a null new action only reads the disposition. A failed query counts as not ignored.
bool sigchldIgnored() {
  struct sigaction current {};
  return sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

[[noreturn]] int sleepForever() {
  // pause returns after a handled signal, so the loop puts the process back to sleep.
  for (;;) pause();
}

TEST(PriorityLevels, LevelToNice) {
  struct Case {
    std::uint8_t level;
    int nice;
  };
  // These pairs fit 20 - level * 20 / 254 in integer division: 126 gives 20 - 9 = 11 and 127 gives
  // 20 - 10 = 10. They sit on both sides of the steps, where a rounding change shows first.
  const Case cases[] = {{0, 20},    {12, 20},   {13, 19}, {25, 19},  {26, 18},
                        {126, 11},  {127, 10},  {253, 1}, {254, 0},  {255, 0}};
  // Unary plus promotes the 8-bit level to int, so it prints as a number and not as a character.
  for (const Case& c : cases) EXPECT_EQ(v3LevelToNice(c.level), c.nice) << "level " << +c.level;

  int previous = 20;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  // Starting previous at 20 also makes 20 the upper bound.
  for (int level = 0; level <= 255; ++level) {
    const int nice = v3LevelToNice(static_cast<std::uint8_t>(level));
    EXPECT_LE(nice, previous) << "level " << level;
    EXPECT_GE(nice, 0) << "level " << level;
    previous = nice;
  }
}

TEST(PriorityLevels, NiceToLevel) {
  struct Case {
    int nice;
    int level;
  };
  // From 0 to 19 the pairs fit 255 - nice * 256 / 20 in integer division: 9 gives 255 - 115 = 140.
  // Nice 20 and values outside the range give 0. The conversion is not an exact inverse: level 13
  // becomes nice 19, which comes back as 12.
  const Case cases[] = {{0, 255},  {1, 243},  {9, 140},  {10, 127},
                        {19, 12},  {20, 0},   {21, 0},   {-1, 0},
                        {std::numeric_limits<int>::min(), 0},
                        {std::numeric_limits<int>::max(), 0}};
  for (const Case& c : cases) EXPECT_EQ(v3NiceToLevel(c.nice), c.level) << "nice " << c.nice;
}

TEST(ProcessID, IsThePlatformProcessId) {
  EXPECT_EQ(v3ProcessID(), static_cast<std::uint64_t>(getpid()));
  const std::uint64_t parent = v3ProcessID();
  // Asking again in a child catches an id that was stored once and carried over from the parent.
  EXPECT_EQ(runInChild([parent] {
              const std::uint64_t own = v3ProcessID();
              return own != parent && own == static_cast<std::uint64_t>(getpid()) ? 0 : 1;
            }),
            0);
}

TEST(ProcessPriority, LevelZeroReportsTheCurrentLevelAndChangesNothing) {
  const int nice = currentNice();
  EXPECT_EQ(v3ProcessPriority(0), v3NiceToLevel(nice));
  EXPECT_EQ(currentNice(), nice);
}

TEST(ProcessPriority, LoweringSetsTheNiceValueAndReportsTheLevel) {
  const int result = runInChild([] {
    // Going from above nice 10 back to 10 is a raise, which needs privilege.
    if (currentNice() > 10 && geteuid() != 0) return kSkipped;
    struct Step {
      std::uint8_t level;
      std::uint8_t reported;
      int nice;
    };
    // Nice 20 is out of the platform's range; it keeps the lowest, 19.
    const Step steps[] = {{127, 127, 10}, {13, 12, 19}, {5, 12, 19}, {0, 12, 19}};
    // Counting starts at 1 because an exit code of 0 means success.
    int index = 1;
    for (const Step& step : steps) {
      if (v3ProcessPriority(step.level) != step.reported || currentNice() != step.nice) {
        return index;
      }
      ++index;
    }
    return 0;
  });
  if (result == kSkipped) GTEST_SKIP() << "already below nice 10 without privilege";
  EXPECT_EQ(result, 0) << "failing step";
}

TEST(ProcessPriority, RefusedRaiseGivesZeroAndKeepsTheNiceValue) {
  const int result = runInChild([] {
    if (!dropPrivileges()) return kSkipped;
    if (v3ProcessPriority(127) != 127) return 1;
    // Tries the raise directly first. If the system allows it even without privilege, there is no
    // refusal to observe.
    if (setpriority(PRIO_PROCESS, 0, 0) == 0) return kSkipped;  // may raise: nothing to refuse
    if (v3ProcessPriority(255) != 0) return 2;
    return currentNice() == 10 ? 0 : 3;
  });
  if (result == kSkipped) GTEST_SKIP() << "this process may raise its priority";
  EXPECT_EQ(result, 0) << "failing step";
}

TEST(ProcessSignal, ExistenceTest) {
  EXPECT_EQ(v3ProcessSignal(v3ProcessID(), 0), 0);

  Child ended([] { return 0; });
  ASSERT_EQ(ended.wait(), 0);
  // Signal 0 still succeeds on a zombie, so the id counts as gone only once the child has been
  // reaped.
  EXPECT_EQ(v3ProcessSignal(static_cast<std::uint64_t>(ended.pid()), 0), -1);
}

TEST(ProcessSignal, AProcessThatMayNotBeSignalledStillExists) {
  // As root, the test process is the target, since the child gives up root and may no longer
  // signal it. Otherwise process 1 is tried, and the EPERM probe below confirms that it is off
  // limits.
  const pid_t target = geteuid() == 0 ? getpid() : 1;
  const int result = runInChild([target] {
    if (!dropPrivileges()) return kSkipped;
    if (kill(target, 0) == 0 || errno != EPERM) return kSkipped;
    return v3ProcessSignal(static_cast<std::uint64_t>(target), 0) == 0 ? 0 : 1;
  });
  if (result == kSkipped) GTEST_SKIP() << "no process of another user to probe";
  EXPECT_EQ(result, 0);
}

TEST(ProcessSignal, SendsInterruptKillAndTerminate) {
  for (const std::uint32_t signal : {2u, 9u, 15u}) {
    Child sleeper(sleepForever);
    ASSERT_GT(sleeper.pid(), 0);
    EXPECT_EQ(v3ProcessSignal(static_cast<std::uint64_t>(sleeper.pid()), signal), 0);
    // wait reports death by a signal as the negated number, so 9 gives -9.
    EXPECT_EQ(sleeper.wait(), -static_cast<int>(signal)) << "signal " << signal;
  }
}

TEST(ProcessSignal, OtherSignalsAreRefusedWithoutSending) {
  Child sleeper(sleepForever);
  ASSERT_GT(sleeper.pid(), 0);
  const auto id = static_cast<std::uint64_t>(sleeper.pid());
  for (const std::uint32_t signal : {1u, 3u, 6u, 10u, 12u, 14u, 17u, 31u, 64u, 65u, 1000u}) {
    EXPECT_EQ(v3ProcessSignal(id, signal), -1) << "signal " << signal;
  }
  // Several of the refused numbers, such as 1, 3 and 14, end a process by default, so a timeout
  // here means that none was delivered.
  EXPECT_EQ(sleeper.wait(std::chrono::milliseconds(100)), vlt_test::kChildTimedOut)
      << "a refused signal reached the process";
}

// Such ids would make the platform address a process group or every process.
TEST(ProcessSignal, IdsThatNameNoSingleProcessAreRefused) {
  const auto self = static_cast<std::uint64_t>(getpid());
  // Narrowed to a signed 32-bit pid, these would become 0, -1, this process's own id and the most
  // negative int. The third would wrongly succeed if the upper bits were dropped.
  const std::uint64_t ids[] = {0, std::numeric_limits<std::uint64_t>::max(),
                               (std::uint64_t{1} << 32) + self,
                               std::uint64_t{1} << 31};
  for (const std::uint64_t id : ids) EXPECT_EQ(v3ProcessSignal(id, 0), -1) << "id " << id;
}

TEST(ProcessSpawn, RefusesMissingArgumentsBeforeTouchingSignals) {
  const int result = runInChild([] {
    if (v3ProcessSpawn(nullptr, "/bin/true", nullptr) != -1) return 1;
    // The value 99 shows that a refused call resets the id to 0 and does not merely leave it
    // alone.
    std::uint64_t id = 99;
    if (v3ProcessSpawn(&id, nullptr, nullptr) != -1 || id != 0) return 2;
    id = 99;
    const std::string tooLong(300, 'a');
    if (v3ProcessSpawn(&id, tooLong.c_str(), nullptr) != -1 || id != 0) return 3;
    // A successful spawn leaves SIGCHLD ignored, so finding it ignored here would mean a refused
    // call had gone too far.
    return sigchldIgnored() ? 4 : 0;
  });
  EXPECT_EQ(result, 0) << "failing step";
}

// The spawned child ends at once and must not flush the buffers it inherited.
TEST(ProcessSpawn, ProgramThatCannotRunStillGivesAnIdAndEndsQuietly) {
  const int result = runInChild([] {
    int ends[2];
    if (pipe(ends) != 0) return 1;
    FILE* out = fdopen(ends[1], "w");
    if (out == nullptr) return 2;
    static char buffer[64];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    // The byte stays in the buffer, so the spawned child inherits a copy. If that child flushed on
    // exit, the pipe would hold "xx".
    std::fputs("x", out);

    std::uint64_t id = 0;
    if (v3ProcessSpawn(&id, "/nonexistent-vlt-directory/no-program", "argument", nullptr) != 0) {
      return 3;
    }
    if (id == 0 || id == static_cast<std::uint64_t>(getpid())) return 4;
    // With SIGCHLD ignored the kernel reaps the child without a wait call, so its id disappears by
    // itself.
    if (!waitUntil([id] { return v3ProcessSignal(id, 0) == -1; })) return 5;
    if (!sigchldIgnored()) return 6;

    // Flushes the one expected byte and closes the write end, without which the read loop below
    // would never see end of file.
    std::fclose(out);
    std::string seen;
    char c = 0;
    while (read(ends[0], &c, 1) == 1) seen += c;
    close(ends[0]);
    return seen == "x" ? 0 : 7;
  });
  EXPECT_EQ(result, 0) << "failing step";
}

TEST(ProcessSpawn, RunsTheConvertedPathWithTheArgumentsInOrder) {
  if (access("/bin/sh", X_OK) != 0) GTEST_SKIP() << "no /bin/sh";
  const vlt_test::TempDir directory;
  ASSERT_TRUE(directory.ok());
  const std::string target = directory / "words";

  const int result = runInChild([&target] {
    // With sh -c, the words after the script become $0, $1 and $2: alpha, beta and the target
    // file.
    const char* script = "printf '%s %s' \"$0\" \"$1\" > \"$2\"";
    std::uint64_t id = 0;
    if (v3ProcessSpawn(&id, "/bin/|sh", "-c", script, "alpha", "beta", target.c_str(),
                       nullptr) != 0) {
      return 1;
    }
    // The output is complete only after the shell has ended, so the file is not read before the id
    // is gone.
    if (!waitUntil([id] { return v3ProcessSignal(id, 0) == -1; })) return 2;
    return vlt_test::readFile(target) == "alpha beta" ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "failing step";
}

void reportExitHandler() { std::fputs("exit handlers ran\n", stderr); }

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(ProcessEndDeathTest, ExitsWithTheCodeAfterExitHandlersAndFlushing) {
  EXPECT_EXIT(
      {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("buffered output\n", stderr);
        std::atexit(reportExitHandler);
        v3ProcessEnd(7);
      },
      testing::ExitedWithCode(7), "buffered output\nexit handlers ran");
}

}  // namespace
