/*
 * Exercises the vq_memory functions, which hand out heap blocks and record each pointer with its
 * size in tables held by the shared foundation state. The tests drive the allocator through its
 * public calls, then check counts, totals and queued messages, and look into the tables themselves
 * for slot reuse and growth. Because that state is global, the fixture resets it on both sides of
 * a test. Requests that cannot be met end the process, so those cases run as death tests in a
 * child, which matches the report on standard error and the exit status.
 */
#include "toolkit/foundation/objects/tracked_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/text/text_format.h"

namespace {

using vlt::toolkit::foundation_state;
using vlt::toolkit::format_text;

using vlt_test::printed;

// The address as a decimal number, the form used by the realloc messages and the block list. The
// warning for freeing an unrecorded pointer uses %p instead, so that test formats its own.
std::string digits(const void* pointer) { return format_text("%" PRIuPTR, reinterpret_cast<std::uintptr_t>(pointer)); }

std::string last_warning() { return printed(print_last_warning); }
std::string last_error() { return printed(print_last_error); }

// A read-only view of the tables, for what the public calls do not report: capacity, slots used,
// the height of the free stack and which slot holds a block.
const vlt::toolkit::TrackedMemory& memory() { return foundation_state().tracked_memory; }

class TrackedMemoryTest : public ::testing::Test {
 protected:
  // Counts, tables, the message queues and the strict and watch settings are expected to start
  // fresh, so that a first warning is numbered #1 whatever ran before.
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(TrackedMemoryTest, BlocksAreRecordedWithTheirSizes) {
  void* plain = vq_memory_alloc(100);
  auto* zeroed = static_cast<unsigned char*>(vq_memory_calloc(10, 8));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(zeroed, zeroed + 80), std::vector<unsigned char>(80, 0));
  EXPECT_EQ(vq_memory_count(), 2);
  // The total is the sum of the requested sizes, 100 + 10 * 8 = 180, so freeing the first block
  // leaves 80.
  EXPECT_EQ(vq_memory_total(), 180u);
  EXPECT_EQ(vq_memory_allocated_to_pointer(zeroed), 80u);

  vq_memory_free(plain);
  EXPECT_EQ(vq_memory_count(), 1);
  EXPECT_EQ(vq_memory_total(), 80u);
  EXPECT_EQ(warning_count(), 0);

  int outside = 0;
  // An address that was never recorded gives size 0 and queues a warning. The check for zero
  // warnings just above shows that the earlier calls queued none.
  EXPECT_EQ(vq_memory_allocated_to_pointer(&outside), 0u);
  EXPECT_EQ(last_warning(),
            "LAST WARNING MESSAGE (#1): no memory allocated to pointer sent to vq_memory_allocated_to_pointer\n\n");
}

TEST_F(TrackedMemoryTest, ReallocKeepsALargeEnoughBlockAndGrowsASmallOne) {
  auto* block = static_cast<unsigned char*>(vq_memory_alloc(64));
  for (int i = 0; i < 64; ++i) block[i] = static_cast<unsigned char>(i);
  // A request no larger than the recorded size returns the same pointer, and the record stays at
  // 64 even after asking for 32.
  EXPECT_EQ(vq_memory_realloc(block, 32), block);
  EXPECT_EQ(vq_memory_realloc(block, 64), block);
  EXPECT_EQ(vq_memory_allocated_to_pointer(block), 64u);

  // Growth may move the block, so the old pointer is not used after this call. The 64 bytes must
  // come along, and the count stays 1 because the existing record is updated, not joined by a
  // second one.
  auto* grown = static_cast<unsigned char*>(vq_memory_realloc(block, 1 << 20));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(grown[i], i);
  EXPECT_EQ(vq_memory_allocated_to_pointer(grown), std::size_t{1} << 20);
  EXPECT_EQ(vq_memory_count(), 1);

  // A null pointer makes realloc act as a plain allocation: a new record and no warning.
  void* fresh = vq_memory_realloc(nullptr, 10);
  EXPECT_EQ(vq_memory_allocated_to_pointer(fresh), 10u);
  EXPECT_EQ(vq_memory_count(), 2);
  EXPECT_EQ(warning_count(), 0);
}

// Free slots form a stack. Freeing b (slot 1) and then a (slot 0) means the next block lands in
// slot 0 and the one after in slot 1. Only when the stack is empty does a new slot open.
TEST_F(TrackedMemoryTest, FreedSlotsAreReusedMostRecentFirst) {
  void* a = vq_memory_alloc(1);
  void* b = vq_memory_alloc(2);
  vq_memory_alloc(3);
  vq_memory_free(b);
  vq_memory_free(a);
  // The used figure counts slots opened so far, not live blocks, so two frees leave it at 3.
  EXPECT_EQ(memory().used, 3);

  void* d = vq_memory_alloc(4);
  EXPECT_EQ(memory().blocks[0].get(), d);
  void* e = vq_memory_alloc(5);
  EXPECT_EQ(memory().blocks[1].get(), e);
  EXPECT_EQ(memory().used, 3);
  vq_memory_alloc(6);
  EXPECT_EQ(memory().used, 4);
  // The live blocks are those of 3, 4, 5 and 6 bytes, which makes 18.
  EXPECT_EQ(vq_memory_total(), 18u);
}

TEST_F(TrackedMemoryTest, UnrecordedPointersAreNotFreed) {
  int outside = 0;
  vq_memory_free(&outside);  // would crash or trip the sanitizer if it were freed
  EXPECT_EQ(last_warning(),
            "LAST WARNING MESSAGE (#1): attempt to free a pointer, " + format_text("%p", static_cast<void*>(&outside)) +
                ", not in the vq_memory system\n\n");
}

TEST_F(TrackedMemoryTest, FreeingNullLeavesTheFreeSlotsAlone) {
  void* a = vq_memory_alloc(8);
  vq_memory_alloc(8);
  vq_memory_free(a);
  // The free slot holds null; a null pointer must not be taken for it, or
  // the slot would be handed out twice.
  vq_memory_free(nullptr);
  EXPECT_EQ(warning_count(), 1);
  // One slot is free, so c takes slot 0 and d must open slot 2. Had the null free pushed slot 0
  // again, d would have overwritten the record of c.
  void* c = vq_memory_alloc(8);
  void* d = vq_memory_alloc(8);
  EXPECT_EQ(vq_memory_count(), 3);
  EXPECT_EQ(memory().blocks[0].get(), c);
  EXPECT_EQ(memory().blocks[2].get(), d);
  // Looking up null must not match an empty slot either: it gives size 0 and the second warning.
  EXPECT_EQ(vq_memory_allocated_to_pointer(nullptr), 0u);
  EXPECT_EQ(warning_count(), 2);
}

TEST_F(TrackedMemoryTest, StrictReallocRefusesAnUnrecordedPointer) {
  // In strict mode an unknown pointer is an error and nothing is recorded. The pointer here is to
  // a local variable, which the C realloc could not take, so the refusal has to come before any
  // such call.
  vq_memory_strict_on();
  int outside = 0;
  EXPECT_EQ(vq_memory_realloc(&outside, 16), nullptr);
  EXPECT_EQ(last_error(), "LAST ERROR MESSAGE (#1): old pointer " + digits(&outside) +
                              " was not found in the vq_memory system, STRICT_MEMORY is ON therefore return NULL\n\n");
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(TrackedMemoryTest, LenientReallocAdoptsAnUnrecordedBlock) {
  // The block comes from malloc because lenient mode passes the pointer on to be reallocated,
  // which is defined only for heap blocks.
  auto* outside = static_cast<char*>(std::malloc(4));
  ASSERT_NE(outside, nullptr);
  std::memcpy(outside, "abc", 4);
  // The address is turned into text before the call, since the old pointer is no longer valid once
  // the block has been reallocated.
  const std::string address = digits(outside);

  auto* adopted = static_cast<char*>(vq_memory_realloc(outside, 64));
  ASSERT_NE(adopted, nullptr);
  EXPECT_STREQ(adopted, "abc");
  EXPECT_EQ(last_warning(), "LAST WARNING MESSAGE (#1): old pointer " + address +
                                " was not found in the vq_memory system, reallocing anyway\n\n");
  EXPECT_EQ(vq_memory_allocated_to_pointer(adopted), 64u);
  // Once adopted, the block is freed like any other, without a further warning.
  vq_memory_free(adopted);
  EXPECT_EQ(vq_memory_count(), 0);
  EXPECT_EQ(warning_count(), 1);
}

// Tables are created by the first allocation, not at start. They hold 1000 slots, and the 1001st
// live block doubles them to 2000.
TEST_F(TrackedMemoryTest, TablesStartAt1000SlotsAndDouble) {
  EXPECT_EQ(memory().capacity, 0);
  vq_memory_alloc(1);
  EXPECT_EQ(memory().capacity, 1000);
  // Starts at 1 because one block already exists; these 999 fill the table exactly without growing
  // it.
  for (int n = 1; n < 1000; ++n) vq_memory_alloc(1);
  EXPECT_EQ(memory().capacity, 1000);
  EXPECT_EQ(memory().used, 1000);
  vq_memory_alloc(1);
  EXPECT_EQ(memory().capacity, 2000);
  EXPECT_EQ(memory().used, 1001);
  EXPECT_EQ(vq_memory_count(), 1001);
  EXPECT_EQ(vq_memory_total(), 1001u);
}

TEST_F(TrackedMemoryTest, FreeAllKeepsTheTablesAndReleaseDropsThem) {
  vq_memory_alloc(10);
  vq_memory_calloc(2, 10);
  vq_memory_free_all();
  EXPECT_EQ(vq_memory_count(), 0);
  EXPECT_EQ(vq_memory_total(), 0u);
  EXPECT_EQ(memory().capacity, 1000);
  // The list returns 1 here although no block is live, and 0 with a message after the release
  // below: the result tells whether the tables exist, not whether they hold anything.
  EXPECT_EQ(printed([] { EXPECT_EQ(vq_memory_list(), 1); }), "");

  vq_memory_alloc(10);
  EXPECT_EQ(memory().used, 2);  // a freed slot was taken
  vq_memory_release();
  EXPECT_EQ(memory().capacity, 0);
  EXPECT_EQ(memory().used, 0);
  // The free stack must be emptied with the tables, or a later allocation would take a slot number
  // that belonged to the dropped ones.
  EXPECT_EQ(memory().free_height, 0);
  EXPECT_EQ(vq_memory_count(), 0);
  EXPECT_EQ(printed([] { EXPECT_EQ(vq_memory_list(), 0); }), "no pointers found in vq_memory system\n");

  // Release is not final: the next allocation builds the tables again and starts at the first
  // slot.
  vq_memory_alloc(10);
  EXPECT_EQ(memory().capacity, 1000);
  EXPECT_EQ(memory().used, 1);
}

TEST_F(TrackedMemoryTest, ListShowsEveryLiveBlock) {
  void* a = vq_memory_alloc(12);
  void* b = vq_memory_alloc(34);
  void* c = vq_memory_alloc(56);
  // Freeing the middle block leaves a gap in the tables, which the list must pass over.
  vq_memory_free(b);
  EXPECT_EQ(printed([] { EXPECT_EQ(vq_memory_list(), 1); }),
            "pointer " + digits(a) + " has 12 bytes of memory\npointer " + digits(c) + " has 56 bytes of memory\n");
}

TEST_F(TrackedMemoryTest, WatchedSizePrintsOnAllocationAndGrowth) {
  const std::string line = "\nMemory allocated of size 24.\n\n";
  // Asking for 0 bytes shows that the off state is not mistaken for watching size 0.
  EXPECT_EQ(printed([] { vq_memory_alloc(0); }), "");  // nothing is watched at start
  EXPECT_EQ(vq_memory_watch_size(24), 24u);
  EXPECT_EQ(printed([] { vq_memory_alloc(24); }), line);
  // The watch compares the whole request, here 3 * 8 = 24, not the element size.
  EXPECT_EQ(printed([] { vq_memory_calloc(3, 8); }), line);
  void* small = nullptr;
  EXPECT_EQ(printed([&] { small = vq_memory_alloc(23); }), "");
  // Going from 23 to 24 bytes is a real growth, so the new size is checked against the watch.
  EXPECT_EQ(printed([&] { small = vq_memory_realloc(small, 24); }), line);
  void* large = vq_memory_alloc(100);
  EXPECT_EQ(printed([&] { vq_memory_realloc(large, 24); }), "");  // kept, not reallocated
  vq_memory_watch_off();
  EXPECT_EQ(printed([] { vq_memory_alloc(24); }), "");
}

TEST_F(TrackedMemoryTest, ReportShowsTotalsInDecimalMegabytesAndTheBlocks) {
  // 1000 + 500000 bytes are shown as 0.501000, so a megabyte is 1000000 bytes here; dividing by
  // 1048576 would give 0.477791.
  void* a = vq_memory_alloc(1000);
  void* b = vq_memory_alloc(500000);
  const std::string report = printed(report_memory);
  const std::string head =
      "\n*******\n"
      "Total vq_memory currently allocated=        0.501000 Mbytes\n"
      "Total vq_object_memory currently allocated= 0.000000 Mbytes\n"
      "Total memory currently allocated=           0.501000 Mbytes\n"
      "*******pointer/memory list*******\n"
      "pointer " +
      digits(a) + " has 1000 bytes of memory\npointer " + digits(b) +
      " has 500000 bytes of memory\n"
      "*******object memory********\n";
  // Only the head and the closing line are compared; whatever the object section prints between
  // them is left open.
  EXPECT_EQ(report.substr(0, head.size()), head);
  // Keeps the subtraction below from wrapping. The tail is 9 characters, seven stars and two line
  // ends.
  ASSERT_GE(report.size(), head.size() + 9);
  EXPECT_EQ(report.substr(report.size() - 9), "*******\n\n");
}

// A request no allocator can meet must reach the out-of-memory end. The
// children are started afresh so that the sanitizer, too, lets malloc
// return null there rather than stop the child itself.
class TrackedMemoryDeathTest : public TrackedMemoryTest {
 protected:
  // The "threadsafe" style runs the test binary again for each child, so the child reads the
  // environment set here as it starts. Options already present are kept, with the new one appended
  // after a colon.
  void SetUp() override {
    TrackedMemoryTest::SetUp();
    style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* options = std::getenv("ASAN_OPTIONS")) saved_options_ = options;
    const std::string options = saved_options_ ? *saved_options_ + ":" : "";
    ::setenv("ASAN_OPTIONS", (options + "allocator_may_return_null=1").c_str(), 1);
  }
  void TearDown() override {
    // An absent variable and an empty one are different states, which is why the saved value is
    // optional: absent means unset again, not set to empty.
    if (saved_options_)
      ::setenv("ASAN_OPTIONS", saved_options_->c_str(), 1);
    else
      ::unsetenv("ASAN_OPTIONS");
    GTEST_FLAG_SET(death_test_style, style_);
    TrackedMemoryTest::TearDown();
  }

  std::string style_;
  std::optional<std::string> saved_options_;
};

// Standard output goes to standard error, where the death test can read it;
// with the echo on, the queued error shows a second time.
void fail_after_one_block(const std::function<void()>& failing) {
  // Gives the report one known block to list, shown as 0.000100 Mbytes.
  vq_memory_alloc(100);
  message_echo_on();
  // Flushed before the descriptor is redirected, so that text already buffered does not end up in
  // the output being matched.
  std::fflush(stdout);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  failing();
}

// With a 64-bit size_t this is 9223372036854775807, the number the messages below expect.
constexpr std::size_t kAbsurd = SIZE_MAX / 2;

TEST_F(TrackedMemoryDeathTest, FailedAllocationReportsAndEndsWithStatus7) {
  const std::string expected =
      "(Out of memory trying to allocate 9223372036854775807 bytes of memory\n){2}"
      "\n\\*{7}\n"
      "Total vq_memory currently allocated=        0\\.000100 Mbytes\n"
      "Total vq_object_memory currently allocated= 0\\.000000 Mbytes\n"
      "Total memory currently allocated=           0\\.000100 Mbytes\n"
      "\\*{7}pointer/memory list\\*{7}\n"
      "pointer [0-9]+ has 100 bytes of memory\n"
      "\\*{7}object memory\\*{8}\n";
  EXPECT_EXIT(fail_after_one_block([] { vq_memory_alloc(kAbsurd); }), ::testing::ExitedWithCode(7), expected);
  // The inner allocation of 8 bytes runs first and succeeds, so the failing call is the growth in
  // realloc.
  EXPECT_EXIT(fail_after_one_block([] { vq_memory_realloc(vq_memory_alloc(8), kAbsurd); }),
              ::testing::ExitedWithCode(7), "Out of memory trying to allocate 9223372036854775807 bytes");
  EXPECT_EXIT(fail_after_one_block([] { vq_memory_calloc(kAbsurd, 1); }), ::testing::ExitedWithCode(7),
              "Out of memory trying to allocate 9223372036854775807 bytes");
  // Called directly, the out-of-memory end needs no failed allocation and reports the size it is
  // given.
  EXPECT_EXIT(fail_after_one_block([] { vq_memory_out_of_memory(5); }), ::testing::ExitedWithCode(7),
              "Out of memory trying to allocate 5 bytes of memory\n");
}

TEST_F(TrackedMemoryDeathTest, CallocWhoseProductOverflowsEndsWithStatus7) {
  // The product would wrap to SIZE_MAX - 1 and the message would end in 614. The expected number
  // ends in 615, so an overflowing product is reported as SIZE_MAX itself.
  EXPECT_EXIT(fail_after_one_block([] { vq_memory_calloc(SIZE_MAX, 2); }), ::testing::ExitedWithCode(7),
              "Out of memory trying to allocate 18446744073709551615 bytes of memory\n");
}

}  // namespace
