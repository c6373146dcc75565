/*
 * Checks the object system: types are registered under a tag, objects are reached through handles,
 * and a handle is translated to a position in one table by way of a hash. Built on this are
 * deletion, typed access, warning counts and the printer, whose output depends on the verbosity of
 * the object. Handles come from a repeatable sequence that the fixture restarts, so some tests
 * compare exact numbers.
 */
#include "toolkit/foundation/object_system/object_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/handle_hash.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt::toolkit::foundation_state;
using vlt::toolkit::object_record;

struct Sample {
  int value;
  float weight;
};

constexpr int kSampleTag = 3;
constexpr int kOtherTag = 8;

class ObjectSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    // If this fails the test body is skipped; otherwise make would write through the null that an
    // unregistered tag gives.
    ASSERT_EQ(register_object_type(kSampleTag, "molecule", sizeof(Sample), 100), 1);
    ASSERT_EQ(register_object_type(kOtherTag, "area", sizeof(Sample), 100), 1);
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  static int make(int value, int tag = kSampleTag) {
    int handle = 0;
    // The record pointer stays local because deletions move records, while the handle remains
    // valid.
    Sample* record = vlt::toolkit::make_object<Sample>(tag, handle);
    record->value = value;
    return handle;
  }
};

TEST_F(ObjectSystemTest, FirstHandlesAndTablesFollowTheSeededSequences) {
  // These numbers depend on the order of draws since the reset. Memory tables have handles too, so
  // an extra object or table before this point can change them.
  const int first = make(1);
  const int second = make(2);
  EXPECT_EQ(first, 1811414950);
  EXPECT_EQ(second, 840622304);
  // The system's own table came first, then the first object's.
  EXPECT_EQ(foundation_state().objects.system_table, 7086063);
  EXPECT_EQ(get_memory_handle(first), 51078988);
  EXPECT_EQ(make(3), 380225642);
}

TEST_F(ObjectSystemTest, TheSequenceRepeatsOnlyForAHandleNoLongerLive) {
  const int first = make(0);
  delete_object(first);
  // The sequence is back at the first handle, which is free again, after
  // 35046 draws of pairs. One pair on the way (the 15031st, 28949750) names
  // a live memory table and is skipped, so the wrap comes one object early.
  // The hash grows twice on the way, at 16384 and 32768 entries.
  std::vector<int> handles;
  for (int i = 1; i < 35045; ++i) handles.push_back(make(i));
  // Each growth adds one bit: from 16 to 17, then to 18.
  EXPECT_EQ(foundation_state().objects.hash.exponent, 18);
  EXPECT_EQ(std::count(handles.begin(), handles.end(), 28949750), 0);
  // 35046 draws less the skipped one leave 35045 handles: first and the 35044 in the vector. This
  // object therefore gets first again.
  EXPECT_EQ(make(35045), first);
  std::set<int> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), handles.size());
  // handles[i] was made with the value i + 1. The picks include the pair around 16384, where the
  // hash grew, to show that handles still lead to their own records.
  for (int i : {0, 16383, 16384, 35043}) EXPECT_EQ(object_record<Sample>(handles[static_cast<size_t>(i)], kSampleTag)->value, i + 1);
}

TEST_F(ObjectSystemTest, AWrappedHandleThatIsStillLiveIsDrawnAgain) {
  std::set<int> handles;
  // One object more than the 35046 draws of a full round, so the sequence wraps while the first
  // handles are live. Reusing one would leave the set smaller than the loop count.
  for (int i = 0; i < 35047; ++i) handles.insert(make(i));
  EXPECT_EQ(handles.size(), 35047u);
  EXPECT_EQ(object_type_count(kSampleTag), 35047);
}

TEST_F(ObjectSystemTest, DeletingMovesLaterRecordsDown) {
  const int a = make(10);
  const int b = make(20);
  const int c = make(30);
  ASSERT_EQ(translate_handle(c), 2);
  // b sat at position 1, so c moves from 2 to 1. Positions and record pointers can go stale on a
  // deletion; the handle does not.
  EXPECT_EQ(delete_object(b), 1);
  EXPECT_EQ(translate_handle(b), -1);
  EXPECT_EQ(translate_handle(c), 1);
  EXPECT_EQ(object_record<Sample>(c, kSampleTag)->value, 30);
  EXPECT_EQ(object_record<Sample>(a, kSampleTag)->value, 10);
  EXPECT_EQ(object_type_count(kSampleTag), 2);
  EXPECT_EQ(object_type_capacity(kSampleTag), 100);
  EXPECT_EQ(get_memory_handle(b), -1);
}

TEST_F(ObjectSystemTest, TypedAccessRefusesAHandleOfAnotherType) {
  const int sample = make(5);
  const int other = make(6, kOtherTag);
  EXPECT_NE(object_record<Sample>(sample, kSampleTag), nullptr);
  EXPECT_EQ(object_record<Sample>(other, kSampleTag), nullptr);
  EXPECT_EQ(object_record<Sample>(0, kSampleTag), nullptr);
  EXPECT_EQ(object_type_tag(other), kOtherTag);
  EXPECT_EQ(object_type_tag(12345), -1);
  // Not simply the registered name in capitals, or area would give AREA.
  EXPECT_STREQ(handle_type_name(other), "AREACALC");
  EXPECT_STREQ(handle_type_name(sample), "MOLECULE");
  EXPECT_STREQ(handle_type_name(0), "UNKNOWN");
}

TEST_F(ObjectSystemTest, RegistrationErrorsLeaveTheRegistryAlone) {
  printer_force_standard();
  struct Case {
    int tag;
    const char* message;
  };
  for (const Case& c : {Case{256, "maximum tag number for objects is 255\n"},
                        Case{-1, "tag number for objects cannot be less than 0\n"},
                        Case{3, "object molecule already registered at 3\n"}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(register_object_type(c.tag, "late", 4, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  // The refused call asked for 4 bytes under tag 3; the first registration must keep its size.
  EXPECT_EQ(foundation_state().objects.types[3].record_size, static_cast<int>(sizeof(Sample)));
  int handle = 0;
  EXPECT_EQ(vz_make_object(9, &handle), nullptr);
  EXPECT_EQ(handle, 0);
}

TEST_F(ObjectSystemTest, UnknownHandlesAreRefusedQuietlyOrWithAWarning) {
  EXPECT_EQ(delete_object(4242), 0);
  EXPECT_EQ(warning_count(), 1);
  int variable = 4242;
  EXPECT_EQ(delete_object_and_clear(&variable), 0);
  variable = make(1);
  EXPECT_EQ(delete_object_and_clear(&variable), 1);
  EXPECT_EQ(variable, 0);
  EXPECT_EQ(get_verbosity(4242), 0);
  EXPECT_EQ(vq_set_verbosity("standard", 4242), 0);
}

TEST_F(ObjectSystemTest, VerbosityKeywordsMatchExactly) {
  const int handle = make(1);
  for (const char* near : {"Standard", "standard ", "debu"}) {
    // The call returns 1 for an unknown keyword when the handle is live, so the level has to be
    // read back to see whether it took effect.
    EXPECT_EQ(vq_set_verbosity(near, handle), 1);
    EXPECT_EQ(get_verbosity(handle), 0);
  }
  struct Case {
    const char* keyword;
    int level;
  };
  for (const Case& c : {Case{"standard", 1}, Case{"debug", 3}, Case{"silent", 0}}) {
    EXPECT_EQ(vq_set_verbosity(c.keyword, handle), 1);
    EXPECT_EQ(get_verbosity(handle), c.level);
  }
}

TEST_F(ObjectSystemTest, PrinterFollowsTheObjectAndHandleZeroFollowsTheLastCall) {
  const int loud = make(1);
  const int quiet = make(2);
  vq_set_verbosity("standard", loud);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_printf(0, "before any call\n"), 0);
  EXPECT_EQ(vq_printf(loud, "%s=%d\n", "x", 5), 4);
  // Handle 0 borrows the level of the last call that named an object: loud here, quiet two calls
  // further down.
  EXPECT_EQ(vq_printf(0, "follows\n"), 8);
  EXPECT_EQ(vq_printf(quiet, "hidden\n"), 0);
  EXPECT_EQ(vq_printf(0, "hidden too\n"), 0);
  vq_set_verbosity("debug", quiet);
  // Level 3 is not a louder level 1: this printer call stays quiet at debug.
  EXPECT_EQ(vq_printf(quiet, "debug prints nothing\n"), 0);
  printer_force_standard();
  EXPECT_EQ(vq_printf(quiet, "forced\n"), 7);
  printer_override_off();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x=5\nfollows\nforced\n");
  printer_silence_all();
  EXPECT_EQ(vq_printf(loud, "silenced\n"), -1);
  EXPECT_EQ(vq_printf(0, "silenced\n"), -1);
}

TEST(HandleHashTest, SharedBucketsFallBackToTheTable) {
  vlt::toolkit::HandleHash hash;
  vlt::toolkit::allocate_handle_hash(hash);
  // Three handles with the same low 16 bits, one alone.
  std::vector<vlt::toolkit::HandleEntry> entries = {{0x10001}, {0x20001}, {0x7}, {-0xFFFF}};
  vlt::toolkit::rebuild_handle_hash(hash, entries.data(), 4);
  // 0x10001, 0x20001 and -0xFFFF, which is 0xFFFF0001 in 32 bits, end in 0001 and share bucket 1,
  // so the bucket alone cannot tell them apart.
  EXPECT_EQ(hash.counts[1], 3);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(vlt::toolkit::find_handle_position(hash, entries.data(), 4, entries[static_cast<size_t>(i)].handle), i);
  // Falls into the shared bucket 1 without being in the table; 0x8 below meets an empty bucket.
  EXPECT_EQ(vlt::toolkit::find_handle_position(hash, entries.data(), 4, 0x30001), -1);
  EXPECT_EQ(vlt::toolkit::find_handle_position(hash, entries.data(), 4, 0x8), -1);
}

TEST(HandleHashDeathTest, GrowingPastTwoToTheTwentyNineEnds) {
  vlt::toolkit::HandleHash hash;
  // Set by hand so that the limit is met without filling a table. EXPECT_EXIT runs the statement
  // in a child process, so the exit does not end the test program.
  hash.exponent = 29;
  EXPECT_EXIT(vlt::toolkit::grow_handle_hash(hash, nullptr, 0), ::testing::ExitedWithCode(vlt::toolkit::kExitHashFull),
              "");
}

TEST_F(ObjectSystemTest, DumpHandlesListsTheTableInCreationOrder) {
  const int a = make(1);
  const int b = make(2);
  printer_force_standard();
  testing::internal::CaptureStdout();
  dump_handles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "handle 0 is " + std::to_string(a) + "\nhandle 1 is " + std::to_string(b) + "\n");
}

}  // namespace
