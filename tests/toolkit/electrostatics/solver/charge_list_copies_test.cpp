/*
 * Copies charge and boundary lists into kept lists, sorts charge entries by node index, and fills
 * them with potentials from another grid. The source arrays come from a memory table that knows
 * their sizes, and the copies check the requested count against that size before they change the
 * kept list. Sorting works in place on an inclusive index range, so the even and odd parts of a
 * list can be ordered apart. The fixture makes a new table for each test and frees it afterwards,
 * together with a reset of the shared electrostatics state.
 */
#include "toolkit/electrostatics/solver/charge_list_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

namespace tk = vlt::toolkit;

// Every word of an entry carries something that tells the entry apart.
grid_charge_entry charge_entry(int index, int tag) {
  grid_charge_entry entry;
  entry.index = index;
  entry.charge = static_cast<float>(tag);
  entry.increment = 0.5F * static_cast<float>(tag);
  // Tag 3 gives the extra words 30, 31, 32 and 33, so a word that ends up in the wrong entry or
  // the wrong slot shows at once.
  for (int w = 0; w < 4; ++w) entry.extra[w] = static_cast<float>(tag * 10 + w);
  return entry;
}

// Puts the seven words of an entry into a tuple, so that one comparison covers them all.
auto words(const grid_charge_entry& e) {
  return std::tuple(e.index, e.charge, e.increment, e.extra[0], e.extra[1], e.extra[2], e.extra[3]);
}

class ChargeListCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    printer_force_standard();
    table = make_memory_table(0);
  }
  void TearDown() override {
    delete_memory_table(table);
    printer_override_off();
    tk::reset_electrostatics_state();
  }

  // A named array of the table, as the list builders make them.
  grid_charge_entry* table_entries(const std::vector<grid_charge_entry>& entries) {
    // The array must come from the table, because the copy looks its byte size up there. Three
    // entries of 28 bytes are recorded as 84.
    auto* array = static_cast<grid_charge_entry*>(malloc_Z_array(
        table, static_cast<int>(entries.size()), static_cast<int>(sizeof(grid_charge_entry)), "qarray.v", nullptr));
    std::copy(entries.begin(), entries.end(), array);
    return array;
  }

  // Number of the memory table that the arrays of a test live in. It is made in SetUp and deleted
  // in TearDown.
  int table = 0;
};

TEST_F(ChargeListCopiesTest, CopyTakesEveryWordAndReplacesTheKeptArray) {
  grid_charge_entry* source = table_entries({charge_entry(12, 1), charge_entry(40, 2), charge_entry(7, 3)});
  grid_charge_list kept;
  testing::internal::CaptureStdout();
  ASSERT_EQ(load_charge_list(table, &kept, source, 3, 2, 5, 6, 7), 1);
  grid_charge_entry* first_copy = kept.entries;
  // The copy must have its own storage, otherwise a later change to the source would reach the
  // kept list.
  ASSERT_NE(first_copy, source);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(words(kept.entries[n]), words(source[n]));
  EXPECT_EQ(std::tuple(kept.count, kept.even_count, kept.nx, kept.ny, kept.nz), std::tuple(3, 2, 5, 6, 7));

  // A second copy reuses the kept array rather than adding one.
  grid_charge_entry* shorter = table_entries({charge_entry(40, 2), charge_entry(7, 3)});
  // Taken after the shorter source has been added, so any growth seen below could come only from
  // the load itself.
  const int length = tk::table_of(table)->length();
  ASSERT_EQ(load_charge_list(table, &kept, shorter, 2, 1, 3, 3, 3), 1);
  EXPECT_EQ(kept.entries, first_copy);
  EXPECT_EQ(tk::table_of(table)->length(), length);
  EXPECT_EQ(words(kept.entries[0]), words(charge_entry(40, 2)));
  EXPECT_EQ(kept.count, 2);

  // A list loaded onto itself keeps its entries.
  ASSERT_EQ(load_charge_list(table, &kept, kept.entries, 2, 1, 3, 3, 3), 1);
  EXPECT_EQ(words(kept.entries[1]), words(charge_entry(7, 3)));

  // An empty list needs no source array.
  ASSERT_EQ(load_charge_list(table, &kept, nullptr, 0, 0, 1, 1, 1), 1);
  EXPECT_EQ(kept.count, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ChargeListCopiesTest, RefusedCopiesLeaveTheKeptListAsItWas) {
  grid_charge_entry* source = table_entries({charge_entry(12, 1), charge_entry(40, 2)});
  // Ordinary vector memory that the table has never heard of, so its size cannot be checked and
  // the copy must refuse it.
  std::vector<grid_charge_entry> foreign = {charge_entry(3, 4), charge_entry(5, 6)};
  struct Case {
    const char* name;
    const grid_charge_entry* source;
    int count;
    int even_count;
    std::string message;
  };
  // The two numbers in a mismatch message are the bytes asked for and the bytes held. Three
  // entries need 3 * 28 = 84 against 2 * 28 = 56, a null source holds 0, and a count of -1 asks
  // for -28.
  const Case cases[] = {
      {"more entries than the array holds", source, 3, 1,
       "memory mismatch between old qarray and apparent # of elements 84 56\n"},
      {"no source array", nullptr, 1, 1, "memory mismatch between old qarray and apparent # of elements 28 0\n"},
      {"negative count", source, -1, 0, "memory mismatch between old qarray and apparent # of elements -28 56\n"},
      {"array unknown to the table", foreign.data(), 2, 1, "no such pointer found in the pointer table!\n"},
      {"even count beyond the count", source, 2, 3, "qarray copy: even count 3 out of range for 2 entries\n"},
  };
  for (const Case& c : cases) {
    grid_charge_list kept;
    // Starts each case from a valid one-entry list. The source holds two entries, which shows that
    // a count below the array's size is allowed.
    ASSERT_EQ(load_charge_list(table, &kept, source, 1, 0, 2, 2, 2), 1);
    // Copies the struct and not the entries. It keeps the old pointer, so the check below can tell
    // whether the array was replaced.
    const grid_charge_list before = kept;
    testing::internal::CaptureStdout();
    // The sizes 9, 9, 9 appear nowhere in the kept list, so a refusal that had already stored part
    // of its arguments would be caught.
    EXPECT_EQ(load_charge_list(table, &kept, c.source, c.count, c.even_count, 9, 9, 9), 0) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
    EXPECT_EQ(kept.entries, before.entries) << c.name;
    EXPECT_EQ(std::tuple(kept.count, kept.even_count, kept.nx, kept.ny, kept.nz), std::tuple(1, 0, 2, 2, 2))
        << c.name;
    EXPECT_EQ(words(kept.entries[0]), words(charge_entry(12, 1))) << c.name;
  }
}

// The fourteen words are those of the list: the entry pointer, two counts, three grid sizes, two
// dielectrics and six extra words. The entries are checked along with them, each 44 bytes long.
TEST_F(ChargeListCopiesTest, BoundaryCopyStoresAllFourteenWords) {
  auto* source = static_cast<boundary_entry*>(
      malloc_Z_array(table, 2, static_cast<int>(sizeof(boundary_entry)), "darray.v", nullptr));
  for (int n = 0; n < 2; ++n) {
    source[n].index = 30 + n;
    for (int w = 0; w < 6; ++w) source[n].weights[w] = static_cast<float>(n * 6 + w) * 0.01F;
    source[n].diagonal = 6.5F + static_cast<float>(n);
    source[n].extra[2] = -1.0F;
  }
  // Read as floats, -2 and 0x7fc00001 are NaN bit patterns. NaN is unequal even to itself, so the
  // check below compares the bits.
  const std::array<std::int32_t, 6> extra = {1, -2, 3, 0x7fc00001, 5, 6};
  dielectric_boundary_list kept;
  ASSERT_EQ(load_boundary_list(table, &kept, source, 2, 1, 4, 5, 6, 80.0F, 2.0F, extra), 1);
  ASSERT_NE(kept.entries, source);
  EXPECT_EQ(kept.entries[1].index, 31);
  EXPECT_EQ(kept.entries[1].weights[5], source[1].weights[5]);
  EXPECT_EQ(kept.entries[1].diagonal, 7.5F);
  EXPECT_EQ(kept.entries[0].extra[2], -1.0F);
  EXPECT_EQ(std::tuple(kept.count, kept.even_count, kept.nx, kept.ny, kept.nz), std::tuple(2, 1, 4, 5, 6));
  EXPECT_EQ(kept.outer_dielectric, 80.0F);
  EXPECT_EQ(kept.inner_dielectric, 2.0F);
  for (int w = 0; w < 6; ++w) EXPECT_EQ(std::bit_cast<std::int32_t>(kept.extra[w]), extra[static_cast<std::size_t>(w)]);

  testing::internal::CaptureStdout();
  // Three entries need 3 * 44 = 132 bytes and the array holds 88. The refused load must keep the
  // old count, size and dielectric.
  EXPECT_EQ(load_boundary_list(table, &kept, source, 3, 1, 9, 9, 9, 1.0F, 1.0F, extra), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "memory mismatch between old darray and apparent # of elements 132 88\n");
  EXPECT_EQ(std::tuple(kept.count, kept.nx, kept.outer_dielectric), std::tuple(2, 4, 80.0F));
}

TEST_F(ChargeListCopiesTest, SortingLeavesOneEntryAndEmptyRangesAlone) {
  std::vector<grid_charge_entry> entries = {charge_entry(9, 1), charge_entry(4, 2), charge_entry(1, 3)};
  const std::vector<grid_charge_entry> original = entries;
  grid_charge_entry* pointer = entries.data();
  sort_charge_entries(&pointer, 1, 1);
  // Both bounds are inclusive. A range of one entry, one whose end lies before its start, and one
  // with a negative start leave the array as it was.
  sort_charge_entries(&pointer, 2, 0);
  sort_charge_entries(&pointer, -1, 2);
  for (std::size_t n = 0; n < entries.size(); ++n) EXPECT_EQ(words(entries[n]), words(original[n]));
  // Sorts just the first two entries. The third has the smallest index, 1, and must stay where it
  // is because it lies outside the range.
  sort_charge_entries(&pointer, 0, 1);
  EXPECT_EQ(words(entries[0]), words(original[1]));
  EXPECT_EQ(words(entries[1]), words(original[0]));
  EXPECT_EQ(words(entries[2]), words(original[2]));
}

TEST_F(ChargeListCopiesTest, SortingMatchesStdSortOnRandomListsAndMovesWholeEntries) {
  // A fixed seed makes the lists repeat from run to run.
  std::mt19937 random(20261227);
  for (const int size : {2, 3, 17, 256, 1000}) {
    // A range of 3 keys fills the long lists with duplicates, while 100000 keys make duplicates
    // rare. The two cases load a partitioning sort in different ways.
    for (const int key_range : {3, 50, 100000}) {
      std::uniform_int_distribution<int> key(0, key_range - 1);
      std::vector<grid_charge_entry> entries;
      for (int n = 0; n < size; ++n) entries.push_back(charge_entry(key(random), n));
      std::vector<grid_charge_entry> expected = entries;
      std::ranges::sort(expected, {}, &grid_charge_entry::index);
      grid_charge_entry* pointer = entries.data();
      sort_charge_entries(&pointer, 0, size - 1);
      // Only the indices are compared with std::sort, since neither sort promises an order among
      // entries with equal indices.
      for (int n = 0; n < size; ++n) ASSERT_EQ(entries[n].index, expected[n].index) << size << " " << key_range;
      // Each tag stands for one original entry: the same entries, intact.
      std::ranges::sort(entries, {}, &grid_charge_entry::charge);
      for (int n = 0; n < size; ++n) {
        const grid_charge_entry& e = entries[static_cast<std::size_t>(n)];
        ASSERT_EQ(e.charge, static_cast<float>(n));
        // After ordering by tag, entry n must carry the extra words built from n. A sort that
        // moved the index but left other words behind would fail here.
        ASSERT_EQ(e.extra[3], static_cast<float>(n * 10 + 3));
      }
    }
  }
}

// With 5 nodes a side the index is i + 5j + 25k, and as 5 and 25 are odd it is even exactly when i
// + j + k is.
TEST_F(ChargeListCopiesTest, SortingTheTwoParitiesApartKeepsTheEvenPartFirst) {
  // Nodes of a 5^3 grid: its linear index has the parity of i + j + k.
  std::vector<grid_charge_entry> entries = {charge_entry(88, 0), charge_entry(2, 1), charge_entry(50, 2),
                                            charge_entry(0, 3),  charge_entry(61, 4), charge_entry(7, 5),
                                            charge_entry(1, 6),  charge_entry(33, 7)};
  const int even_count = 4;
  grid_charge_entry* pointer = entries.data();
  // Two separate ranges keep the four even nodes ahead of the odd ones. One sort over the whole
  // list would begin 0, 1, 2, 7 and mix the parities.
  sort_charge_entries(&pointer, 0, even_count - 1);
  sort_charge_entries(&pointer, even_count, static_cast<int>(entries.size()) - 1);
  std::vector<int> order;
  for (const grid_charge_entry& e : entries) order.push_back(e.index);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 50, 88, 1, 7, 33, 61}));
}

TEST_F(ChargeListCopiesTest, TargetValuesAtShiftedChargeNodes) {
  // Target grid 4 x 3 x 2 holding 100 + its node index; the list's grid is
  // 2 x 2 x 2 and its entries are the nodes (0,0,0), (1,1,0) and (1,1,1).
  std::vector<float> values(24);
  for (int p = 0; p < 24; ++p) values[static_cast<std::size_t>(p)] = 100.0F + static_cast<float>(p);
  plain_grid target;
  target.values = values.data();
  target.nx = 4;
  target.ny = 3;
  target.nz = 2;
  struct Case {
    int ox, oy, oz;
    std::array<float, 3> expected;
    std::string message;
  };
  // Each entry's node is shifted by the offset and looked up in the target grid. With (2, 1, 0),
  // node (1, 1, 0) goes to (3, 2, 0), which is index 3 + 4 * 2 = 11 and value 111. A shifted node
  // outside the target gets 0 and is counted under the dipole figure in the message.
  const Case cases[] = {
      {2, 1, 0, {106.0F, 111.0F, 123.0F},
       "UNI_INT: 3 assigned from target grid, 0 from focussing target grid, 0 from dipole approx\n"},
      // x = 3 + 1 is exactly nx' and lies outside.
      {3, 0, 0, {103.0F, 0.0F, 0.0F},
       "UNI_INT: 1 assigned from target grid, 0 from focussing target grid, 2 from dipole approx\n"},
      {-1, 0, 0, {0.0F, 104.0F, 116.0F},
       "UNI_INT: 2 assigned from target grid, 0 from focussing target grid, 1 from dipole approx\n"},
      // y = 1 + 2 is exactly ny'.
      {0, 2, 1, {120.0F, 0.0F, 0.0F},
       "UNI_INT: 1 assigned from target grid, 0 from focussing target grid, 2 from dipole approx\n"},
  };
  for (const Case& c : cases) {
    std::vector<grid_charge_entry> entries = {charge_entry(0, 1), charge_entry(3, 2), charge_entry(7, 3)};
    grid_charge_list list;
    list.entries = entries.data();
    list.count = 3;
    list.even_count = 1;
    list.nx = list.ny = list.nz = 2;
    testing::internal::CaptureStdout();
    // The empty second grid provides no values, so the middle count in each message is 0.
    assign_target_potentials_to_charges(list, target, plain_grid{}, c.ox, c.oy, c.oz);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(entries[static_cast<std::size_t>(n)].extra[0], c.expected[static_cast<std::size_t>(n)])
          << c.ox << " " << n;
      // The value goes into extra[0], and the neighbouring word must keep its tag of 11, 21 or 31.
      EXPECT_EQ(entries[static_cast<std::size_t>(n)].extra[1], static_cast<float>((n + 1) * 10 + 1));
    }
  }
}

// The sorted indices go into a table array named "dbi" twice in a row: 9, 2, 5, 2 becomes 2, 2, 5,
// 9 followed by the same four again. Duplicates are kept, so four entries give eight ints.
TEST_F(ChargeListCopiesTest, IndexSortKeepsBothHalvesOfDbi) {
  std::vector<grid_charge_entry> entries = {charge_entry(9, 0), charge_entry(2, 1), charge_entry(5, 2),
                                            charge_entry(2, 3)};
  grid_charge_list list;
  list.entries = entries.data();
  list.count = 4;
  sort_charge_list_indices(table, list);
  const auto* dbi = static_cast<const int*>(get_named_array("dbi", table));
  ASSERT_NE(dbi, nullptr);
  EXPECT_EQ(array_used_bytes(table, dbi), 8 * static_cast<int>(sizeof(int)));
  EXPECT_EQ(std::vector<int>(dbi, dbi + 8), (std::vector<int>{2, 2, 5, 9, 2, 2, 5, 9}));
  // The sort works on copied indices, so the list itself still begins with node 9.
  EXPECT_EQ(entries[0].index, 9);
}

}  // namespace
