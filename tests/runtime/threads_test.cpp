/*
 * Exercises the thread and mutex wrappers with real threads, comparing their results with what
 * pthread reports for the same thread. A started thread hands its findings back through atomics in
 * storage that outlives the test body, either a static or a shared_ptr the task also holds. The
 * test then waits with a deadline, joins, and only afterwards checks the values. The mutex tests
 * also run on one thread to pin down how the record's state changes through lock, unlock and free.
 */
#include "runtime/threads.h"

#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/bounded_wait.h"
#include "runtime/mutex.h"
#include "runtime/processes.h"

namespace {

using vlt_test::runInChild;
using vlt_test::waitUntil;

using Task = std::function<void()>;

// Threads get their work as a heap Task they own, so a thread that outlives
// a failed test never touches the test's frame.
void* runTask(void* argument) {
  // Taking ownership first frees the task even if the call below throws.
  const std::unique_ptr<Task> task(static_cast<Task*>(argument));
  (*task)();
  return nullptr;
}

// Returns v3ThreadBegin's own code; id is filled in by that call. On failure the task is still
// owned here and is freed on return.
int startTask(std::uint64_t& id, Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  const int result = v3ThreadBegin(&id, runTask, owned.get());
  // Once the start succeeds the thread owns the task and may already have deleted it, so the
  // pointer is only let go, not read.
  if (result == 0) static_cast<void>(owned.release());
  return result;
}

// A join with a deadline, so a thread that never ends cannot hang the test.
bool joinWithin(std::uint64_t id, void*& result,
                std::chrono::seconds limit = std::chrono::seconds(20)) {
  // pthread_timedjoin_np takes an absolute time on the realtime clock, hence now plus the limit
  // and not the limit alone.
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += limit.count();
  return pthread_timedjoin_np(static_cast<pthread_t>(id), &result, &deadline) == 0;
}

struct Seen {
  std::atomic<std::uint64_t> id{0};
  std::atomic<bool> done{false};
};

void* recordSelf(void* argument) {
  auto* seen = static_cast<Seen*>(argument);
  seen->id = v3ThreadID();
  seen->done = true;
  // Handing the argument back lets the join show that the thread's return value comes through.
  return argument;
}

TEST(ThreadBegin, RunsTheFunctionWithItsArgumentOnAJoinableThread) {
  static Seen seen;  // outlives the thread whatever happens to the test
  std::uint64_t id = 0;
  ASSERT_EQ(v3ThreadBegin(&id, recordSelf, &seen), 0);
  void* result = nullptr;
  ASSERT_TRUE(joinWithin(id, result));
  EXPECT_EQ(result, &seen);
  EXPECT_TRUE(seen.done);
  EXPECT_EQ(seen.id, id);
  EXPECT_NE(id, v3ThreadID());
  EXPECT_EQ(v3ThreadID(), static_cast<std::uint64_t>(pthread_self()));
}

TEST(ThreadBegin, RefusesMissingArguments) {
  EXPECT_EQ(v3ThreadBegin(nullptr, runTask, nullptr), -1);
  // Starts nonzero so that the 0 below can only have been written by the refused call.
  std::uint64_t id = 99;
  EXPECT_EQ(v3ThreadBegin(&id, nullptr, nullptr), -1);
  EXPECT_EQ(id, 0u);
}

struct Ending {
  std::atomic<bool> before{false};
  std::atomic<bool> after{false};
};

// Called through a plain pointer so that the code after the call is kept.
void* endMidway(void* argument) {
  auto* ending = static_cast<Ending*>(argument);
  void (*const end)() = v3ThreadEnd;
  ending->before = true;
  end();
  // Reached only if the end call returns, which would leave after set.
  ending->after = true;
  return argument;
}

TEST(ThreadEnd, EndsTheCallingThreadWithANullResult) {
  static Ending ending;  // outlives the thread whatever happens to the test
  std::uint64_t id = 0;
  ASSERT_EQ(v3ThreadBegin(&id, endMidway, &ending), 0);
  // Starts non-null, so the null checked below must come from the join.
  void* result = &ending;
  ASSERT_TRUE(joinWithin(id, result));
  EXPECT_EQ(result, nullptr);
  EXPECT_TRUE(ending.before);
  EXPECT_FALSE(ending.after);
}

// The default policy accepts only priority 0: levels 1 to 19 map to other
// priorities and are refused; level 0 and the levels that map to 0 are not.
TEST(ThreadPriority, ReportsWhetherTheDefaultPolicyTakesTheLevel) {
  int policy = 0;
  sched_param before{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &before), 0);
  for (int level = 0; level <= 255; ++level) {
    // 255 stands for accepted and 0 for refused: levels 0 and 20 expect 255, levels 1 and 19
    // expect 0.
    const int expected = level >= 1 && level <= 19 ? 0 : 255;
    EXPECT_EQ(v3ThreadPriority(static_cast<std::uint8_t>(level)), expected) << "level " << level;
  }
  // The loop acted on the test's own thread, so its policy and priority must come out unchanged.
  int policyAfter = 0;
  sched_param after{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyAfter, &after), 0);
  EXPECT_EQ(policyAfter, policy);
  EXPECT_EQ(after.sched_priority, before.sched_priority);
}

// The result starts at 1, which is neither the 0 nor the -1 the tests expect, so a task that never
// stored one is noticed. The mutex is freed when the last shared_ptr goes, whether the test or the
// thread lets go last.
struct SharedLock {
  v3Mutex lock{};
  std::atomic<int> result{1};
  std::atomic<bool> done{false};
  ~SharedLock() { v3MutexFree(&lock); }
};

TEST(Mutex, TryLockWhileAnotherThreadHoldsItFailsAtOnce) {
  const auto shared = std::make_shared<SharedLock>();
  ASSERT_EQ(v3MutexLock(&shared->lock, kV3MutexWait), 0);
  std::uint64_t id = 0;
  ASSERT_EQ(startTask(id, [shared] {
              shared->result = v3MutexLock(&shared->lock, kV3MutexTry);
              shared->done = true;
            }),
            0);
  // The outcome is kept and asserted only after the unlock; asserting here could return with the
  // lock held and leave a waiting thread stuck.
  const bool answered = waitUntil([&] { return shared->done.load(); });
  EXPECT_EQ(v3MutexUnlock(&shared->lock), 0);
  void* ignored = nullptr;
  ASSERT_TRUE(answered) << "the try-lock waited for the holder";
  ASSERT_TRUE(joinWithin(id, ignored));
  EXPECT_EQ(shared->result, -1);

  // The other thread's failed try must not have left the lock taken or unusable.
  EXPECT_EQ(v3MutexLock(&shared->lock, kV3MutexTry), 0);
  EXPECT_EQ(v3MutexUnlock(&shared->lock), 0);
}

TEST(Mutex, WaitModeBlocksUntilTheHolderUnlocks) {
  const auto shared = std::make_shared<SharedLock>();
  ASSERT_EQ(v3MutexLock(&shared->lock, kV3MutexWait), 0);
  std::uint64_t id = 0;
  ASSERT_EQ(startTask(id, [shared] {
              shared->result = v3MutexLock(&shared->lock, kV3MutexWait);
              // Set while the lock is held, so done means the wait has ended.
              shared->done = true;
              v3MutexUnlock(&shared->lock);
            }),
            0);
  // Gives the thread time to reach the lock; if it starts later, done is still false and the check
  // below holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(shared->done) << "the lock was taken while held";
  ASSERT_EQ(v3MutexUnlock(&shared->lock), 0);
  ASSERT_TRUE(waitUntil([&] { return shared->done.load(); }));
  void* ignored = nullptr;
  ASSERT_TRUE(joinWithin(id, ignored));
  EXPECT_EQ(shared->result, 0);
}

TEST(Mutex, HolderCannotTakeItAgainWithoutWaiting) {
  v3Mutex lock{};
  ASSERT_EQ(v3MutexLock(&lock, kV3MutexWait), 0);
  // The lock is not recursive: even its holder is turned away.
  EXPECT_EQ(v3MutexLock(&lock, kV3MutexTry), -1);
  EXPECT_EQ(v3MutexUnlock(&lock), 0);
  v3MutexFree(&lock);
}

TEST(Mutex, UnknownModesInitialiseButDoNotLock) {
  for (const std::uint32_t mode : {0u, 12u, 15u, 0xFFFFFFFFu}) {
    v3Mutex lock{};
    EXPECT_EQ(v3MutexLock(&lock, mode), -1) << "mode " << mode;
    // The record is set up although the mode is refused, which is why the try-lock below can
    // succeed on it.
    EXPECT_EQ(lock.state, kV3Initialised) << "mode " << mode;
    EXPECT_EQ(v3MutexLock(&lock, kV3MutexTry), 0) << "mode " << mode << " left it locked";
    EXPECT_EQ(v3MutexUnlock(&lock), 0);
    v3MutexFree(&lock);
  }
}

TEST(Mutex, UnlockNeedsAnInitialisedRecord) {
  v3Mutex zeroed{};
  EXPECT_EQ(v3MutexUnlock(&zeroed), -1);
  v3Mutex stale{};
  // A nonzero state is not enough to count as initialised.
  stale.state = 41;
  EXPECT_EQ(v3MutexUnlock(&stale), -1);
  EXPECT_EQ(v3MutexUnlock(nullptr), -1);
  EXPECT_EQ(v3MutexLock(nullptr, kV3MutexWait), -1);
  // Returns nothing to check; the test only needs the call to come back.
  v3MutexFree(nullptr);
}

TEST(Mutex, FreedRecordCanBeLockedAgain) {
  v3Mutex lock{};
  // Freeing a record that was never locked leaves it zeroed and ready for a first lock.
  v3MutexFree(&lock);
  EXPECT_EQ(lock.state, 0u);
  ASSERT_EQ(v3MutexLock(&lock, kV3MutexWait), 0);
  ASSERT_EQ(v3MutexUnlock(&lock), 0);
  v3MutexFree(&lock);
  EXPECT_EQ(lock.state, 0u);
  // After the free, unlock is refused until another lock call initialises the record again.
  EXPECT_EQ(v3MutexUnlock(&lock), -1);
  ASSERT_EQ(v3MutexLock(&lock, kV3MutexTry), 0);
  EXPECT_EQ(lock.state, kV3Initialised);
  EXPECT_EQ(v3MutexUnlock(&lock), 0);
  v3MutexFree(&lock);
}

// In a child: the self-test waits for its threads without a deadline.
TEST(ThreadTest, Passes) { EXPECT_EQ(runInChild([] { return -v3ThreadTest(); }), 0); }

}  // namespace
