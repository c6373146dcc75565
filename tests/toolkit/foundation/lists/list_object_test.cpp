/*
 * Checks list objects, which hold int items, a cursor and a name behind a handle. The tests drive
 * them through calls that take the handle and look into the ListRecord where the stored layout
 * matters. An item may itself be the handle of a list, so the later tests cover nesting,
 * flattening, refused cycles and deletion. Object tables and warning counts live in one shared
 * state, which the fixture resets around each test.
 */
#include "toolkit/foundation/lists/list_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt::toolkit::foundation_state;
using vlt::toolkit::list_record;
using vlt::toolkit::ListRecord;

struct Molecule {
  int atoms;
};

// Must differ from 2, the tag that lists register for themselves.
constexpr int kMoleculeTag = 3;

// Resetting before each test restarts the handle sequence, which is what makes a fixed first
// handle such as 1811414950 predictable.
class ListObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  static int make_molecule() {
    // The reset clears the registry and a tag that is already registered is refused, so the type
    // is registered with the first molecule of a test.
    if (!foundation_state().objects.types[kMoleculeTag].registered)
      register_object_type(kMoleculeTag, "molecule", sizeof(Molecule), 100);
    int handle = 0;
    vlt::toolkit::make_object<Molecule>(kMoleculeTag, handle);
    return handle;
  }

  // Adds the items in the order given. EXPECT is used because ASSERT needs a function that returns
  // void.
  static int make_list_of(const std::vector<int>& items) {
    const int list = vq_make_list();
    for (const int item : items) EXPECT_EQ(vq_add_to_list(item, list), 1);
    return list;
  }

  static std::vector<int> items_of(int list) {
    const ListRecord* record = list_record(list);
    // Pointers cannot fill an initializer list of ints, so the braces pick the range constructor
    // and copy the items. An empty list gives the range null to null, hence an empty vector.
    return {record->items, record->items + record->count};
  }

  static int current(int list) {
    int item = -99;
    EXPECT_EQ(vq_get_list_current(&item, list), 1);
    return item;
  }

  static std::string name_of(int list) {
    char buffer[vlt::toolkit::kListNameWidth];
    EXPECT_EQ(vq_get_list_name(buffer, list), 1);
    return buffer;
  }
};

TEST_F(ListObjectTest, MakingAListRegistersTheTypeAndStartsEmpty) {
  const int list = vq_make_list();
  EXPECT_EQ(list, 1811414950);
  EXPECT_EQ(object_type_tag(list), 2);
  EXPECT_STREQ(handle_type_name(list), "LIST");
  const auto& slot = foundation_state().objects.types[2];
  EXPECT_EQ(slot.name, "list");
  EXPECT_EQ(slot.growth, 10);
  EXPECT_EQ(slot.record_size, static_cast<int>(sizeof(ListRecord)));
  EXPECT_EQ(register_list_type(), 0);

  const ListRecord* record = list_record(list);
  EXPECT_EQ(record->items, nullptr);
  EXPECT_EQ(record->ulist, nullptr);
  EXPECT_EQ(record->capacity, 0);
  EXPECT_EQ(vq_get_list_length(list), 0);
  EXPECT_EQ(vq_is_list_named(list), 0);
  EXPECT_EQ(name_of(list), "");

  EXPECT_NE(vq_make_list(), list);
  EXPECT_EQ(object_type_count(2), 2);
}

TEST_F(ListObjectTest, TheCursorStopsAtBothEnds) {
  const int list = make_list_of({11, 22, 33});
  EXPECT_EQ(vq_get_list_length(list), 3);
  EXPECT_EQ(vq_get_list_length2(list), 3);
  EXPECT_EQ(current(list), 11);
  EXPECT_EQ(vq_list_previous(list), 0);
  EXPECT_EQ(current(list), 11);
  EXPECT_EQ(vq_list_next(list), 1);
  EXPECT_EQ(current(list), 22);
  EXPECT_EQ(vq_list_next(list), 1);
  EXPECT_EQ(vq_list_next(list), 0);
  EXPECT_EQ(current(list), 33);
  EXPECT_EQ(vq_list_previous(list), 1);
  EXPECT_EQ(current(list), 22);
  EXPECT_EQ(vq_list_rewind(list), 1);
  EXPECT_EQ(current(list), 11);
  EXPECT_EQ(vq_list_to_end(list), 1);
  EXPECT_EQ(current(list), 33);
}

TEST_F(ListObjectTest, SeekFindsTheFirstEqualItemOrEndsOnTheLast) {
  const int list = make_list_of({5, 7, 5, 9});
  vq_list_to_end(list);
  // The cursor starts on index 3, yet the match is the 5 at index 0 and not the one at index 2:
  // the search runs from the front.
  EXPECT_EQ(vq_list_seek(5, list), 1);
  EXPECT_EQ(list_record(list)->cursor, 0);
  EXPECT_EQ(vq_list_seek(9, list), 1);
  EXPECT_EQ(current(list), 9);
  vq_list_rewind(list);
  // A failed search is not neutral: it moves the cursor from the first item to the last, here 9.
  EXPECT_EQ(vq_list_seek(8, list), 0);
  EXPECT_EQ(current(list), 9);
  EXPECT_EQ(vq_list_seek(0, list), 0);
}

TEST_F(ListObjectTest, EmptyAndUnknownListsRefuseEveryCursorCall) {
  const int empty = vq_make_list();
  const int molecule = make_molecule();
  // Four ways to have nothing under the cursor: a list without items, a number that is no handle,
  // zero, and a live object of another type.
  for (const int list : {empty, 12345, 0, molecule}) {
    SCOPED_TRACE(list);
    int item = -99;
    EXPECT_EQ(vq_get_list_current(&item, list), 0);
    EXPECT_EQ(item, -99);
    EXPECT_EQ(vq_list_next(list), 0);
    EXPECT_EQ(vq_list_previous(list), 0);
    EXPECT_EQ(vq_list_rewind(list), 0);
    EXPECT_EQ(vq_list_to_end(list), 0);
    EXPECT_EQ(vq_remove_list_current(list), 0);
    EXPECT_EQ(vq_remove_from_list(4, list), 0);
    EXPECT_EQ(vq_list_seek(4, list), 0);
    // The exception in this group: seeking 0 gives 1 here, while a filled list without a 0 gives
    // 0. A result of 1 therefore does not prove that there is a current item.
    EXPECT_EQ(vq_list_seek(0, list), 1);
    EXPECT_EQ(vq_get_list_length(list), 0);
    EXPECT_EQ(vq_list_contains(0, list), 0);
    EXPECT_EQ(vq_list_contains_nested(0, list), 0);
    EXPECT_EQ(count_list_leaves(list), 0);
    EXPECT_EQ(vq_flatten_list(list), 0);
  }
  for (const int list : {12345, molecule}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(vq_add_to_list(4, list), 0);
    EXPECT_EQ(vq_set_list_name("x", list), 0);
    EXPECT_EQ(vq_is_list_named(list), 0);
    char buffer[vlt::toolkit::kListNameWidth] = "untouched";
    EXPECT_EQ(vq_get_list_name(buffer, list), 0);
    EXPECT_STREQ(buffer, "untouched");
  }
  EXPECT_EQ(object_type_tag(molecule), kMoleculeTag);
}

TEST_F(ListObjectTest, RemovingMovesTheLastItemIntoTheGap) {
  const int list = make_list_of({1, 2, 3});
  // The last item, 3, fills slot 0, so {1, 2, 3} becomes {3, 2}. Nothing else shifts, but the
  // order is lost.
  EXPECT_EQ(vq_remove_from_list(1, list), 1);
  EXPECT_EQ(items_of(list), (std::vector<int>{3, 2}));
  EXPECT_EQ(vq_remove_from_list(7, list), 0);
  EXPECT_EQ(items_of(list), (std::vector<int>{3, 2}));

  // Only the last occurrence goes.
  const int repeats = make_list_of({4, 5, 4, 6});
  // The 4 at index 2 goes and 6 takes its slot. Taking the first 4 instead would have given {6, 5,
  // 4}.
  EXPECT_EQ(vq_remove_from_list(4, repeats), 1);
  EXPECT_EQ(items_of(repeats), (std::vector<int>{4, 5, 6}));

  const int cursor = make_list_of({1, 2, 3, 4});
  vq_list_next(cursor);
  // The cursor keeps its index, 1, so after 4 moves into that slot the current item is 4.
  EXPECT_EQ(vq_remove_list_current(cursor), 1);
  EXPECT_EQ(items_of(cursor), (std::vector<int>{1, 4, 3}));
  EXPECT_EQ(current(cursor), 4);
}

TEST_F(ListObjectTest, TheCursorNeverPointsPastTheEndAfterARemoval) {
  const int list = make_list_of({1, 2, 3});
  vq_list_to_end(list);
  // Two items are left, {3, 2}, so the cursor has to come back from index 2 to index 1, which
  // holds 2.
  EXPECT_EQ(vq_remove_from_list(1, list), 1);
  EXPECT_EQ(current(list), 2);
  EXPECT_EQ(vq_remove_list_current(list), 1);
  EXPECT_EQ(current(list), 3);
  EXPECT_EQ(vq_remove_list_current(list), 1);
  EXPECT_EQ(vq_get_list_length(list), 0);
  int item = -99;
  EXPECT_EQ(vq_get_list_current(&item, list), 0);
  EXPECT_EQ(vq_add_to_list(8, list), 1);
  EXPECT_EQ(current(list), 8);
}

TEST_F(ListObjectTest, TheHundredAndFirstItemGrowsTheArrayTo200) {
  const int list = vq_make_list();
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(vq_add_to_list(i, list), 1);
  EXPECT_EQ(list_record(list)->capacity, 100);
  EXPECT_EQ(named_array_bytes(list, list_record(list)->items), 400);
  EXPECT_EQ(vq_add_to_list(101, list), 1);

  const ListRecord* record = list_record(list);
  EXPECT_EQ(record->capacity, 200);
  EXPECT_EQ(record->count, 101);
  // The array registered under the name "list" and the pointer in the record must be the same
  // block, so growth has to update both. Its 200 slots of 4 bytes make 800.
  EXPECT_EQ(get_named_array("list", list), record->items);
  EXPECT_EQ(named_array_bytes(list, record->items), 800);
  std::vector<int> expected(101);
  for (int i = 0; i < 101; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(items_of(list), expected);
}

TEST_F(ListObjectTest, AddingAListThatWouldMakeACycleIsRefused) {
  const int a = vq_make_list();
  const int b = vq_make_list();
  // New lists are silent, so without this the messages below would not be printed.
  vq_set_verbosity("standard", a);
  vq_set_verbosity("standard", b);

  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_add_to_list(a, b), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "checked for recursion! 0\n");

  testing::internal::CaptureStdout();
  // b already holds a, so putting b into a would close a loop. The message names the list to be
  // added first, then the target.
  EXPECT_EQ(vq_add_to_list(b, a), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "checked for recursion! 1\nattempt to add list " + std::to_string(b) + " to " + std::to_string(a) +
                " where " + std::to_string(b) + " contains " + std::to_string(a) + "!!\n");

  testing::internal::CaptureStdout();
  // A list added to itself counts as a cycle even though a is empty.
  EXPECT_EQ(vq_add_to_list(a, a), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "checked for recursion! 1\nattempt to add list " + std::to_string(a) + " to " + std::to_string(a) +
                " where " + std::to_string(a) + " contains " + std::to_string(a) + "!!\n");
  EXPECT_EQ(vq_get_list_length(a), 0);

  // Deeper: a sits in b, b in c; c cannot go into a, but a list may be held twice.
  const int c = make_list_of({b});
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_add_to_list(c, a), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("checked for recursion! 1\n", 0), 0u);
  // Here a becomes reachable from c both directly and through b. Sharing is allowed because a
  // leads back to neither.
  EXPECT_EQ(vq_add_to_list(a, c), 1);
  EXPECT_EQ(vq_list_contains(a, c), 1);
  EXPECT_EQ(vq_list_contains_nested(a, c), 1);

  // Other objects print nothing and are never checked.
  const int molecule = make_molecule();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_add_to_list(molecule, a), 1);
  EXPECT_EQ(vq_add_to_list(424242, a), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ListObjectTest, LeavesUnfoldNestedListsDepthFirst) {
  const int m0 = make_molecule();
  const int m1 = make_molecule();
  const int m2 = make_molecule();
  const int inner = make_list_of({m1, m2});
  const int outer = make_list_of({m0, inner});

  EXPECT_EQ(count_list_leaves(outer), 3);
  // This count looks at direct items, not at leaves: outer holds one molecule and one list,
  // whereas its leaves are three molecules.
  EXPECT_EQ(vq_count_list_type(outer, kMoleculeTag), 1);
  EXPECT_EQ(vq_count_list_type(outer, 2), 1);
  EXPECT_EQ(vq_count_list_type(inner, kMoleculeTag), 2);
  EXPECT_EQ(vq_list_contains(m2, outer), 0);
  EXPECT_EQ(vq_list_contains_nested(m2, outer), 1);
  // A list does not contain itself, so this call alone would not catch a list being added to
  // itself.
  EXPECT_EQ(vq_list_contains_nested(outer, outer), 0);

  ASSERT_EQ(vq_flatten_list(outer), 1);
  const ListRecord* record = list_record(outer);
  ASSERT_NE(record->ulist, nullptr);
  EXPECT_EQ(get_named_array("ulist", outer), record->ulist);
  EXPECT_EQ(named_array_bytes(outer, record->ulist), 12);
  EXPECT_EQ(std::vector<int>(record->ulist, record->ulist + 3), (std::vector<int>{m0, m1, m2}));

  // The fourth slot stays -1 to show that nothing is written past the three leaves. The caller
  // must provide the room, and its pointer ends up one past the last leaf.
  std::vector<int> written(4, -1);
  int* position = written.data();
  EXPECT_EQ(append_list_leaves(&position, outer), 1);
  EXPECT_EQ(position, written.data() + 3);
  EXPECT_EQ(written, (std::vector<int>{m0, m1, m2, -1}));

  // A second flattening replaces the array with the new leaves.
  const int twice = make_list_of({inner, m0, inner});
  // outer is now {m0, inner, twice}, which makes 1 + 2 + 5 = 8 leaves, since a list held several
  // times is unfolded each time.
  EXPECT_EQ(vq_add_to_list(twice, outer), 1);
  ASSERT_EQ(vq_flatten_list(outer), 1);
  record = list_record(outer);
  EXPECT_EQ(std::vector<int>(record->ulist, record->ulist + 8),
            (std::vector<int>{m0, m1, m2, m1, m2, m0, m1, m2}));
  EXPECT_EQ(get_named_array("ulist", outer), record->ulist);
}

TEST_F(ListObjectTest, ListsOfEmptyListsHaveNoLeaves) {
  const int empty = vq_make_list();
  const int holder = make_list_of({empty});
  EXPECT_EQ(count_list_leaves(holder), 0);
  // Succeeds because holder has an item, though that item yields no leaf; a list without items
  // gives 0.
  EXPECT_EQ(vq_flatten_list(holder), 1);
  int sentinel = -1;
  int* position = &sentinel;
  EXPECT_EQ(append_list_leaves(&position, holder), 1);
  EXPECT_EQ(position, &sentinel);
  EXPECT_EQ(append_list_leaves(&position, empty), 0);
  EXPECT_EQ(append_list_leaves(nullptr, holder), 0);
}

TEST_F(ListObjectTest, WalksEndOnACycleThatSlippedIn) {
  // A stale handle can come back as a new list; forge the cycle directly.
  const int a = make_list_of({1});
  const int b = make_list_of({a, 2});
  ListRecord* record = list_record(a);
  // Bypasses the add call, which would refuse b. This needs a spare slot after the first item.
  record->items[record->count++] = b;

  // From a, 1 counts; then b leads back to a, which is already being walked and is skipped; then 2
  // counts. The repeated list is not counted as a leaf.
  EXPECT_EQ(count_list_leaves(a), 2);
  EXPECT_EQ(vq_flatten_list(b), 1);
  EXPECT_EQ(std::vector<int>(list_record(b)->ulist, list_record(b)->ulist + 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(vq_list_contains_nested(2, a), 1);
  EXPECT_EQ(vq_list_contains_nested(3, a), 0);
  EXPECT_EQ(vq_add_to_list(a, b), 0);
}

TEST_F(ListObjectTest, NamesKeepAtMost79Characters) {
  const int list = vq_make_list();
  EXPECT_EQ(vq_set_list_name("first", list), 1);
  EXPECT_EQ(vq_is_list_named(list), 1);
  EXPECT_EQ(name_of(list), "first");

  const std::string long_name(100, 'n');
  EXPECT_EQ(vq_set_list_name(long_name.c_str(), list), 1);
  EXPECT_EQ(name_of(list), long_name.substr(0, 79));
  // An empty name still counts as named, so vq_is_list_named cannot be replaced by a test for an
  // empty string.
  EXPECT_EQ(vq_set_list_name("", list), 1);
  EXPECT_EQ(name_of(list), "");
  EXPECT_EQ(vq_is_list_named(list), 1);

  EXPECT_EQ(vq_set_list_name(nullptr, list), 0);
  vq_set_verbosity("standard", list);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_get_list_name(nullptr, list), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NULL character pointer sent to vq_get_list_name\n");
}

TEST_F(ListObjectTest, DeletingTouchesOnlyLists) {
  const int list = make_list_of({1, 2});
  const int holder = make_list_of({list});
  vq_flatten_list(list);
  const int table = get_memory_handle(list);
  EXPECT_EQ(vq_delete_list(list), 1);
  EXPECT_EQ(translate_handle(list), -1);
  EXPECT_EQ(foundation_state().memory_tables.index_of_handle.count(table), 0u);
  // The holder keeps the dead handle, which now counts as a plain leaf.
  EXPECT_EQ(items_of(holder), (std::vector<int>{list}));
  EXPECT_EQ(count_list_leaves(holder), 1);

  const int molecule = make_molecule();
  const int warnings = warning_count();
  // The result is 1 for a dead handle and for a molecule alike; the warning count is what shows
  // that nothing was deleted.
  EXPECT_EQ(vq_delete_list(list), 1);
  EXPECT_EQ(vq_delete_list(molecule), 1);
  EXPECT_EQ(warning_count(), warnings + 2);
  EXPECT_EQ(object_type_tag(molecule), kMoleculeTag);
}

}  // namespace
