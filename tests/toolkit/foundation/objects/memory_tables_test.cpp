/*
 * Exercises the memory tables, which keep the named arrays of an object together with their block
 * size, used size, guard pads and protected or exported marks. Arrays enter through the malloc,
 * calloc and realloc forms and are then found by name or address, resized, renamed, copied, purged
 * or freed. The fixture makes one object with its own table, and tests that need more tables make
 * further objects. Results are read from return values, printed notices, the message queues and,
 * where a fault ends the program, the exit code. The state is shared by the process and reset
 * around every test.
 */
#include "toolkit/foundation/objects/memory_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/printed.h"
#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

// Only gives the object type a size; the tests work on the object's memory table and leave this
// payload alone.
struct Empty {
  int unused;
};

class MemoryTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    // Type 4 has to be registered before make() can create an object of it, and both places must
    // use the same number.
    register_object_type(4, "grid", sizeof(Empty), 10);
    object = make();
    // Several tests compare printed notices word for word, so the object starts from a known
    // verbosity.
    vq_set_verbosity("standard", object);
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  // Creates another object of type 4 and returns the handle that make_object writes into its
  // argument.
  static int make() {
    int handle = 0;
    vlt::toolkit::make_object<Empty>(4, handle);
    return handle;
  }

  // With old left null this asks for a new array; with the address of an existing one it resizes
  // that entry, and the block may move.
  int* ints(int count, const char* name, void* old = nullptr) {
    return static_cast<int*>(malloc_Z_array(object, count, sizeof(int), name, old));
  }

  int object = 0;
};

TEST_F(MemoryTablesTest, ResizingKeepsTheEntryAndItsContentsByKind) {
  int* a = ints(3, "a");
  for (int i = 0; i < 3; ++i) a[i] = i + 1;
  EXPECT_EQ(get_named_array("a", object), a);

  // Shrinking hands back the same block and lowers only the used size.
  EXPECT_EQ(malloc_Z_array(object, 2, sizeof(int), "a", a), a);
  // The block keeps its 3 * 4 = 12 bytes, while the used size falls to 2 * 4 = 8.
  EXPECT_EQ(named_array_bytes(object, a), 12);
  EXPECT_EQ(array_used_bytes(object, a), 8);

  // Growing with contents kept.
  auto* grown = static_cast<int*>(realloc_Z_array(object, 1000, sizeof(int), "a", a));
  // Only two elements were in use before growing, so just these two are checked. From here on a
  // may be stale, and the test goes on with grown.
  EXPECT_EQ(grown[0], 1);
  EXPECT_EQ(grown[1], 2);
  EXPECT_EQ(named_array_bytes(object, grown), 4000);
  EXPECT_EQ(array_used_bytes(object, grown), 4000);

  // A zeroing shrink clears what stays.
  auto* zeroed = static_cast<int*>(calloc_Z_array(object, 2, sizeof(int), "a", grown));
  EXPECT_EQ(zeroed, grown);
  EXPECT_EQ(zeroed[0], 0);
  // The total counts blocks, not used sizes, so shrinking to 8 used bytes leaves it at 4000.
  EXPECT_EQ(print_table_total(object), 4000);
  // The sum over all objects also includes the system table, which has memory of its own and must
  // be added to the expected value.
  EXPECT_EQ(object_memory_total(), 4000 + vlt::toolkit::table_of(vlt::toolkit::foundation_state().objects.system_table)->total_bytes);
}

TEST_F(MemoryTablesTest, NamesAreCutToFortyWithAWarning) {
  const std::string long_name(41, 'n');
  void* data = ints(1, long_name.c_str());
  EXPECT_EQ(warning_count(), 1);
  // The lookup doesn't cut the name it is given, so the 41 characters miss the stored 40.
  EXPECT_EQ(get_named_array(long_name.c_str(), object), nullptr);
  EXPECT_EQ(get_named_array(long_name.substr(0, 40).c_str(), object), data);
}

TEST_F(MemoryTablesTest, FreeingNullOrARoguePointerFreesNothing) {
  int* kept = ints(2, "kept");
  int stranger = 0;
  EXPECT_EQ(free_Z_array(object, nullptr), nullptr);
  testing::internal::CaptureStdout();
  // The return value tells the outcome: null after a free, the unchanged pointer when it was
  // refused.
  EXPECT_EQ(free_Z_array(object, &stranger), &stranger);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: No match to pointer table!! table= 1, pointer="), std::string::npos);
  EXPECT_NE(out.find("Too dangerous to free this rogue pointer!\n"), std::string::npos);
  EXPECT_EQ(get_named_array("kept", object), kept);
  EXPECT_EQ(free_Z_array(object, kept), nullptr);
  EXPECT_EQ(get_named_array("kept", object), nullptr);
}

TEST_F(MemoryTablesTest, StrictnessDecidesWhatAGarbagePointerBecomes) {
  int garbage = 0;
  testing::internal::CaptureStdout();
  set_memory_strictness(object, 7);
  set_memory_strictness(object, 2);
  // At level 2 an unknown old pointer comes straight back and no entry is made, so a caller can't
  // take the result as proof of new memory.
  EXPECT_EQ(ints(4, "g", &garbage), &garbage);
  EXPECT_EQ(get_named_array("g", object), nullptr);
  set_memory_strictness(object, 1);
  // At level 1 the same call warns as before but then allocates, as if old had been null.
  int* fresh = ints(4, "g", &garbage);
  EXPECT_NE(fresh, &garbage);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "no Memory Strictness Level 7, hence unchanged.\n"
            "Memory Strictness set to Two= garbage pointers prevent memory assignment\n"
            "SEVERE WARNING: NO match to pointer table for g!!\n"
            "Returning with pointer UNASSIGNED.\n"
            "Memory Strictness set to One= warn then garbage pointers treated as NULL\n"
            "SEVERE WARNING: NO match to pointer table for g!!\n"
            "Assigning memory anyway.\n");
  testing::internal::CaptureStdout();
  // The origin shows how the level treated the old pointer: the entry made at level 1 is noted as
  // entering as NULL, the one made at level 0 with the address that was passed in.
  print_array_origin(object, fresh);
  set_memory_strictness(object, 0);
  print_array_origin(object, ints(1, "h", &garbage));
  const std::string origins = testing::internal::GetCapturedStdout();
  EXPECT_NE(origins.find("pointer entered the memory management as a NULL pointer\n"), std::string::npos);
  EXPECT_NE(origins.find("pointer entered the memory management as 0x"), std::string::npos);
}

TEST_F(MemoryTablesTest, StrictnessThreeEndsTheProgram) {
  int garbage = 0;
  set_memory_strictness(object, 3);
  // The statement runs in a child process, so the exit ends only the child and this test can check
  // its code.
  EXPECT_EXIT(ints(1, "g", &garbage), ::testing::ExitedWithCode(vlt::toolkit::kExitGarbagePointer),
              "");
}

TEST_F(MemoryTablesTest, GuardPadsCatchAnOverrunOnDemandAndOnAllocation) {
  testing::internal::CaptureStdout();
  // Padding has to be on before the array is allocated, since the pads are part of its block.
  set_memory_padding(object, 1);
  int* a = ints(3, "a");
  for (int i = 0; i < 3; ++i) a[i] = 7;
  // Filling the array up to its last element must leave both pads intact.
  EXPECT_EQ(check_array_guards(object, a), 0);
  a[3] = 1;  // one element past the end, inside the high pad
  // The result tells the sides apart: 0 for intact pads, 2 for a damaged high pad and, after the
  // write to a[-1], 3 for both.
  EXPECT_EQ(check_array_guards(object, a), 2);
  a[-1] = 1;
  EXPECT_EQ(check_array_guards(object, a), 3);
  set_bound_check_frequency(object, 1);
  ints(1, "b");  // the allocation runs a quiet check
  // Counts damaged entries, not damaged sides: a is broken at both ends and still adds one.
  EXPECT_EQ(check_memory_bounds(object), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("memory now to be padded, high and low\n"), std::string::npos);
  EXPECT_NE(out.find("BoundCheck Frequency set to One= check upon memory allocation\n"), std::string::npos);
  EXPECT_NE(out.find("high and low bounds violation of entry 0, values 4 0, name= a\n"), std::string::npos);
  EXPECT_NE(out.find("Checking memory bounds\n"), std::string::npos);
  EXPECT_NE(out.find("Summary: 1 bounds violations found\n"), std::string::npos);
}

TEST_F(MemoryTablesTest, AShrunkArrayIsGuardedAfterItsNewEnd) {
  set_memory_padding(object, 2);
  int* a = ints(4, "a");
  // The result can be ignored because a shrink keeps the address.
  ints(2, "a", a);
  EXPECT_EQ(check_array_guards(object, a), 0);
  // a[2] still lies inside the block of four, but the guard now starts right behind a[1], so this
  // write counts as an overrun.
  a[2] = 9;
  EXPECT_EQ(check_array_guards(object, a), 2);
}

TEST_F(MemoryTablesTest, GrowingAShrunkArrayBackInPlaceReturnsTheCallersData) {
  // A shrink keeps the block, so the bytes after the new end are still the
  // caller's: growing back within the block must hand them back, whichever
  // kind of call grows it, and the pads must still read as intact.
  vlt_test::printed([&] { set_memory_padding(object, 1); });
  // The first round grows with the malloc form and the second with the realloc form; the streamed
  // value shows which round failed.
  for (const bool kept : {false, true}) {
    int* a = ints(4, "a");
    for (int i = 0; i < 4; ++i) a[i] = 10 * (i + 1);
    // After this shrink the guard starts where a[2] was, so the 30 and 40 can only come back if
    // growing restores what the guard covered.
    ASSERT_EQ(ints(2, "a", a), a);
    EXPECT_EQ(check_array_guards(object, a), 0) << kept;
    void* back = kept ? realloc_Z_array(object, 4, sizeof(int), "a", a) : ints(4, "a", a);
    ASSERT_EQ(back, a) << kept;
    EXPECT_EQ(a[2], 30) << kept;
    EXPECT_EQ(a[3], 40) << kept;
    EXPECT_EQ(array_used_bytes(object, a), 16) << kept;
    EXPECT_EQ(check_array_guards(object, a), 0) << kept;
    // Frees the entry so that the second round starts with a new array instead of a second entry
    // of the same name.
    free_Z_array(object, a);
  }
}

TEST_F(MemoryTablesTest, FreeingAnEntrysBlockKeepsTheEntryEmptyAndLowersTheTotal) {
  // Padded, so the block must be freed from its low pad (the sanitizer
  // sees a free of the data address).
  vlt_test::printed([&] { set_memory_padding(object, 1); });
  int* a = ints(3, "a");
  ints(5, "b");
  // free_entry_block takes positions, not handles: first that of the table, then that of the entry
  // within it.
  const int table = find_memory_table(object);
  free_entry_block(table, 0);
  free_entry_block(table, 2);   // no such entry
  free_entry_block(-1, 0);      // no such table
  EXPECT_EQ(vlt::toolkit::table_of(object)->length(), 2);
  // The emptied entry can still be found by name and keeps its old address, which must no longer
  // be read or written.
  EXPECT_EQ(get_named_array("a", object), a);
  EXPECT_EQ(named_array_bytes(object, a), 0);
  EXPECT_EQ(array_used_bytes(object, a), 0);
  EXPECT_EQ(check_array_guards(object, a), 0);
  // Of the 12 + 20 bytes only the 20 of b remain; the two calls with positions out of range
  // changed nothing.
  EXPECT_EQ(vlt::toolkit::table_of(object)->total_bytes, 20);
  // Freeing the emptied entry removes it without touching the total again.
  EXPECT_EQ(vlt_test::printed([&] { EXPECT_EQ(free_Z_array(object, a), nullptr); }),
            "NOTE: vz_free found pointer a already had zero associated memory\n");
  EXPECT_EQ(get_named_array("a", object), nullptr);
  EXPECT_EQ(vlt::toolkit::table_of(object)->total_bytes, 20);
}

TEST_F(MemoryTablesTest, TheAddressOfAFreedBlockCanServeANewArray) {
  // The heap may hand a freed block's address to the next array of its size
  // (without the sanitizer's quarantine it does): the new array owns it,
  // and the emptied entry, which holds no memory, gives up its claim.
  for (int round = 0; round < 4; ++round) {
    ints(3, "emptied");
    // The entry just added is the last one, hence length() - 1. Emptied entries pile up over the
    // rounds, so a fixed position wouldn't do.
    free_entry_block(find_memory_table(object), vlt::toolkit::table_of(object)->length() - 1);
    int* fresh = ints(3, "fresh");
    // Looking up an address held by two entries ends the program, so this call also shows that the
    // emptied entry no longer claims the address.
    EXPECT_EQ(named_array_bytes(object, fresh), 12) << round;
    EXPECT_EQ(get_named_array("fresh", object), fresh) << round;
    EXPECT_EQ(free_Z_array(object, fresh), nullptr) << round;
  }
  EXPECT_EQ(vlt::toolkit::table_of(object)->total_bytes, 0);
  // Every emptied entry goes with a purge, whether it kept its address or not.
  const std::string purged = vlt_test::printed([&] { purge_memory_table(object); });
  // Only the end is compared, so notices printed for single entries before it don't matter.
  EXPECT_TRUE(purged.ends_with("memory table purged, 0 entries remain\n")) << purged;
}

TEST_F(MemoryTablesTest, RenamingAnArrayChangesOnlyItsName) {
  int* a = ints(2, "before");
  a[1] = 5;
  rename_array(object, a, "after");
  EXPECT_EQ(get_named_array("before", object), nullptr);
  EXPECT_EQ(get_named_array("after", object), a);
  EXPECT_EQ(a[1], 5);
  EXPECT_EQ(named_array_bytes(object, a), 8);
  // A new name keeps at most 39 characters.
  const std::string long_name(45, 'r');
  rename_array(object, a, long_name.c_str());
  // Renaming cuts one character earlier than allocating: the 45 characters are found under 39 and
  // not under 40, while malloc_Z_array stores up to 40.
  EXPECT_EQ(get_named_array(long_name.substr(0, 40).c_str(), object), nullptr);
  EXPECT_EQ(get_named_array(long_name.substr(0, 39).c_str(), object), a);
  int stranger = 0;
  EXPECT_EQ(vlt_test::printed([&] { rename_array(object, &stranger, "other"); }),
            "no such pointer found in memory table! therefore can't reassign pointer name\n");
  EXPECT_EQ(get_named_array("other", object), nullptr);
  EXPECT_EQ(get_named_array(long_name.substr(0, 39).c_str(), object), a);
}

TEST_F(MemoryTablesTest, AnUnexportedArrayIsPlainAgain) {
  int* shared = ints(1, "shared");
  ASSERT_EQ(export_array(object, shared), 1);
  EXPECT_EQ(unexport_array(object, shared), 1);
  EXPECT_EQ(count_exported_arrays(object), 0);
  EXPECT_EQ(count_exported_named("shared", object), 0);
  // Plain again: the exported lookup warns and a purge frees it.
  const int warnings = warning_count();
  // The lookup warns because the array isn't exported, yet it still returns the array.
  EXPECT_EQ(get_exported_array(object, "shared"), shared);
  EXPECT_EQ(warning_count(), warnings + 1);
  vlt_test::printed([&] { purge_memory_table(object); });
  EXPECT_EQ(get_named_array("shared", object), nullptr);

  int stranger = 0;
  const int errors = error_count();
  EXPECT_EQ(unexport_array(object, &stranger), 0);
  EXPECT_EQ(error_count(), errors + 1);
  char expected[96];
  std::snprintf(expected, sizeof expected, "no such pointer as %p found in the pointer table!\n",
                static_cast<void*>(&stranger));
  const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().errors;
  // queue.last is where the newest message starts in the buffer, and the string ends at that
  // message's NUL.
  EXPECT_EQ(std::string(queue.buffer.data() + queue.last), expected);
}

TEST_F(MemoryTablesTest, PurgeKeepsProtectedAndExportedArrays) {
  int* plain = ints(1, "plain");
  int* guarded = ints(1, "guarded");
  int* shared = ints(1, "shared");
  protect_array(object, guarded);
  EXPECT_EQ(export_array(object, shared), 1);
  EXPECT_EQ(count_exported_arrays(object), 1);
  testing::internal::CaptureStdout();
  // Frees only the plain array; being protected or being exported is each enough to survive.
  purge_memory_table(object);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "memory table purged, 2 entries remain\n");
  EXPECT_EQ(get_named_array("plain", object), nullptr);
  EXPECT_EQ(get_named_array("guarded", object), guarded);
  EXPECT_EQ(get_named_array("shared", object), shared);
  (void)plain;
}

TEST_F(MemoryTablesTest, ExportedLookupsWarnForMissingOrPlainArrays) {
  int* first = ints(1, "x");
  int* second = ints(1, "x");
  export_array(object, second);
  EXPECT_EQ(count_exported_named("x", object), 1);
  // Instances are numbered from 1 over plain and exported arrays alike, so the exported second "x"
  // is number 2 although it is the only exported one.
  EXPECT_EQ(get_exported_array_instance(object, "x", 2), second);
  EXPECT_EQ(warning_count(), 0);
  EXPECT_EQ(get_exported_array(object, "x"), first);  // found, but not exported
  EXPECT_EQ(get_exported_array_instance(object, "x", 3), nullptr);
  EXPECT_EQ(get_exported_array(object, "y"), nullptr);
  // One warning came from each of the last three lookups: a plain array, an instance beyond the
  // last and an unknown name.
  EXPECT_EQ(warning_count(), 3);
  // This passes the address of the local variable, not of the array it points to, so no entry
  // matches and an error is queued.
  EXPECT_EQ(export_array(object, &first), 0);
  EXPECT_EQ(error_count(), 1);
}

TEST_F(MemoryTablesTest, CopyingIsDeepAndTheCopyBelongsToItsObject) {
  int* a = ints(3, "a");
  for (int i = 0; i < 3; ++i) a[i] = 10 + i;
  protect_array(object, a);
  const int other = make();
  ASSERT_EQ(copy_memory_table(object, other), 1);
  auto* copy = static_cast<int*>(get_named_array("a", other));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy[2], 12);
  // Writing to the copy must not show in a, which proves that the two have separate blocks.
  copy[0] = 99;
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(named_array_bytes(other, copy), 12);
  // A target that isn't an object makes the copy return 0.
  EXPECT_EQ(copy_memory_table(object, 777), 0);
  // The copy goes with its object.
  const auto tables = vlt::toolkit::foundation_state().memory_tables.tables.size();
  delete_object(other);
  EXPECT_EQ(vlt::toolkit::foundation_state().memory_tables.tables.size(), tables - 1);
}

TEST_F(MemoryTablesTest, DeletingATableMovesTheLaterOnesDown) {
  const int second = make();
  const int third = make();
  // A table has a handle of its own, and find_memory_table accepts it as well as the handle of the
  // owning object.
  const int third_table = get_memory_handle(third);
  ASSERT_EQ(find_memory_table(third_table), 3);
  delete_object(second);
  // The table moved from position 3 to 2 while both handles still find it. Positions must be
  // looked up again after a delete; handles may be kept.
  EXPECT_EQ(find_memory_table(third_table), 2);
  EXPECT_EQ(find_memory_table(third), 2);
  EXPECT_EQ(find_memory_table(123), -1);
}

TEST_F(MemoryTablesTest, NamedScalarsLiveInTheTable) {
  EXPECT_EQ(make_named_float("t", object), 1);
  EXPECT_EQ(set_named_float(2.5f, "t", object), 1);
  EXPECT_EQ(get_named_float("t", object), 2.5f);
  // Setting doesn't create: without an entry of that name it returns 0.
  EXPECT_EQ(set_named_int(3, "none", object), 0);
  EXPECT_EQ(make_named_int_array("v", 3, object), 1);
  const int values[3] = {4, 5, 6};
  // No count is passed here, so the source has to match the three elements that v was made with.
  EXPECT_EQ(set_named_int_array(values, "v", object), 1);
  EXPECT_EQ(get_named_int_array("v", object)[2], 6);
  EXPECT_EQ(named_int_array_length("v", object), 3);
}

TEST_F(MemoryTablesTest, AnArrayTooLargeToRecordEndsAsOutOfMemory) {
  // 2^30 elements of 4 bytes are 4,294,967,296 bytes, one more than a 32-bit count can hold.
  EXPECT_EXIT(ints(1 << 30, "huge"), ::testing::ExitedWithCode(vlt::toolkit::kExitOutOfMemory), "");
}

TEST_F(MemoryTablesTest, OnePointerInTwoEntriesEndsTheProgram) {
  int outside[2] = {};
  // Registering the same address twice is accepted; the clash comes to light only when the address
  // is looked up, so just that call is expected to exit.
  register_external_array(object, 2, sizeof(int), "first", outside);
  register_external_array(object, 2, sizeof(int), "second", outside);
  EXPECT_EXIT(named_array_bytes(object, outside), ::testing::ExitedWithCode(vlt::toolkit::kExitCorruptTable),
              "");
}

}  // namespace
