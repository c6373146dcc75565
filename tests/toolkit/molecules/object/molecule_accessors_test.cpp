/*
 * Stores values in molecules through the accessor setters and checks what comes back through the
 * getters, raw pointers, length queries and zero tests. A molecule is a handle whose fields live
 * as arrays in its memory table, so several tests compare the table's length before and after a
 * call to prove that an array was reused or that a refused call added nothing. The atom number has
 * to be set first, because it sizes the per-atom arrays; setters called without it return 0. The
 * fixture resets the shared molecule state around each test, so handles do not carry over. Most
 * calls answer 1 for done and 0 for refused, while the next and previous set calls answer with a
 * set number.
 */
#include "toolkit/molecules/object/molecule_accessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

using molecule_testing::five_atom_molecule;
using molecule_testing::MoleculeTest;
using molecule_testing::read_all;

// Sets the atom number and nothing else, so the molecule's table is still empty and a test can
// count the entries its own calls add.
int molecule_of_atoms(int n) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(n, h);
  return h;
}

TEST_F(MoleculeTest, TheEngineRoadStoresWhatTheSolverReadsBack) {
  const int h = molecule_of_atoms(2);
  const float xyz[6] = {1, 2, 3, 4, 5, 6};
  const float charges[2] = {0, -0.5f};
  const float radii[2] = {1.7f, 1.2f};
  EXPECT_EQ(vq_set_molecule_coordinates(xyz, h), 1);
  EXPECT_EQ(vq_set_molecule_charges(charges, h), 1);
  EXPECT_EQ(vq_set_molecule_radii(radii, h), 1);
  // Three characters padded with blanks and a NUL per atom.
  EXPECT_EQ(vq_set_molecule_atom_names(std::string("C  \0H  \0", 8).c_str(), h), 1);
  // Two names of three characters plus a NUL make 2 * 4 = 8 bytes. The length of a single name
  // counts its NUL too, hence 4 below.
  EXPECT_EQ(vq_get_molecule_atom_names_bytes(h), 8);
  EXPECT_EQ(vq_get_molecule_atom_name_length(1, h), 4);
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 6, h), std::vector<float>(xyz, xyz + 6));
  EXPECT_EQ(std::vector<float>(vq_molecule_charges_pointer(h), vq_molecule_charges_pointer(h) + 2),
            std::vector<float>(charges, charges + 2));
  EXPECT_EQ(vq_molecule_has_nonzero_radii(h), 1);
  EXPECT_EQ(vq_molecule_has_nonzero_charges(h), 1);
  EXPECT_EQ(vq_molecule_charges_all_zero(h), 0);
  const int before = vlt::toolkit::table_of(h)->length();
  // One entry each for coordinates, charges, radii and atom names; the atom number itself takes no
  // entry.
  EXPECT_EQ(before, 4);
  // Storing again reuses each array.
  EXPECT_EQ(vq_set_molecule_coordinates(xyz, h), 1);
  EXPECT_EQ(vq_set_molecule_atom_names(std::string("C  \0H  \0", 8).c_str(), h), 1);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), before);
}

// Covers both grounds for refusal in turn: first valid sources with no atom number, then an atom
// number with null sources. A refused count of -1 must leave the number unset, and none of the
// refused calls may leave an entry in the table.
TEST_F(MoleculeTest, WholeArraySettersRefuseNoAtomsAndNoSource) {
  const int h = vq_make_molecule();
  const float values[3] = {1, 2, 3};
  const int ints[3] = {1, 2, 3};
  EXPECT_EQ(vq_set_molecule_radii(values, h), 0);
  EXPECT_EQ(vq_set_molecule_coordinates(values, h), 0);
  EXPECT_EQ(vq_set_molecule_bonds(ints, h), 0);
  EXPECT_EQ(vq_set_molecule_atom_number(-1, h), 0);
  EXPECT_EQ(vq_has_molecule_atom_number(h), 0);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), 0);
  // With one atom set, the null source is the only reason left for the radii setter to refuse.
  vq_set_molecule_atom_number(1, h);
  EXPECT_EQ(vq_set_molecule_radii(nullptr, h), 0);
  EXPECT_EQ(vq_set_molecule_transform(nullptr, h), 0);
  EXPECT_EQ(vq_set_molecule_name("", h), 0);
  EXPECT_EQ(vq_set_molecule_name(nullptr, h), 0);
  float out[3] = {};
  EXPECT_EQ(vq_get_molecule_radii(out, h), 0);
  EXPECT_EQ(vq_get_molecule_radii_length(h), 0);
  EXPECT_EQ(vq_molecule_radii_pointer(h), nullptr);
  // Radii that were never stored count as all zero, so this test and its opposite below stay
  // consistent without an array.
  EXPECT_EQ(vq_molecule_radii_all_zero(h), 1);
  EXPECT_EQ(vq_molecule_has_nonzero_radii(h), 0);
}

TEST_F(MoleculeTest, ANewAtomNumberClearsTheMaskOnly) {
  const int h = molecule_of_atoms(3);
  const int mask[3] = {1, 0, 1};
  const float radii[3] = {1, 2, 3};
  vq_set_molecule_atom_mask(mask, h);
  vq_set_molecule_radii(radii, h);
  EXPECT_EQ(vq_count_molecule_masked_atoms(h), 2);
  EXPECT_EQ(vq_set_molecule_atom_number(2, h), 1);
  EXPECT_EQ(vq_has_molecule_atom_mask(h), 0);
  // This 2 is not the old count. The mask {1, 0, 1} is gone, and without a mask every atom counts
  // as selected, so the result is the new atom number.
  EXPECT_EQ(vq_count_molecule_masked_atoms(h), 2);
  EXPECT_EQ(vq_has_molecule_radii(h), 1);
  // The radii array still holds three values; the getter copies as many as the current atom
  // number, here the first two.
  EXPECT_EQ(read_all(vq_get_molecule_radii, 2, h), (std::vector<float>{1, 2}));
}

// Radii stored for 2 atoms cannot be read as 4: the array would be overrun.
TEST_F(MoleculeTest, AnArrayStoredForFewerAtomsIsNotReadPastItsEnd) {
  const int h = molecule_of_atoms(2);
  const float radii[2] = {1, 2};
  vq_set_molecule_radii(radii, h);
  vq_set_molecule_atom_names(std::string("A\0B\0", 4).c_str(), h);
  // Raises the atom number after the arrays were stored, so the radii now hold 2 values for 4
  // atoms.
  vq_set_molecule_atom_number(4, h);
  float out[4] = {}, one = 0;
  EXPECT_EQ(vq_get_molecule_radii(out, h), 0);
  // Index 3 is valid for the atom number 4 but lies beyond the two stored radii, so the stored
  // size has to be checked as well.
  EXPECT_EQ(vq_get_molecule_radius(&one, 3, h), 0);
  EXPECT_EQ(vq_set_molecule_radius(1, 3, h), 0);
  EXPECT_EQ(vq_molecule_radii_pointer(h), nullptr);
  char name[4] = {};
  // Packed names are handled one by one, unlike the radii: the two stored names stay readable and
  // only index 2 onwards is refused.
  EXPECT_EQ(vq_get_molecule_atom_name(name, 1, 4, h), 1);
  EXPECT_STREQ(name, "B");
  EXPECT_EQ(vq_get_molecule_atom_name(name, 2, 4, h), 0);
  int offsets[4] = {};
  EXPECT_EQ(vq_get_molecule_atom_name_offsets(offsets, h), 1);
  // "A" starts at byte 0 and "B" at byte 2. Atoms 2 and 3 have no name, so their offsets stop at
  // the end of the 4 stored bytes and do not run past it.
  EXPECT_EQ(std::vector<int>(offsets, offsets + 4), (std::vector<int>{0, 2, 4, 4}));
  const float four[4] = {5, 6, 7, 8};
  // Storing for the current atom number makes the field readable again, now with room for four
  // values.
  EXPECT_EQ(vq_set_molecule_radii(four, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_radii, 4, h), std::vector<float>(four, four + 4));
}

// A reader hands back its arrays in the molecule's own table; storing a
// field from such an array makes it the field's array. When its owner frees
// it, the field reads as not set, even if a new block takes the address.
TEST_F(MoleculeTest, AFieldArrayFreedByAnotherOwnerIsNotRead) {
  const int h = molecule_of_atoms(2);
  // Room for two floats of 4 bytes, placed in the molecule's own table, which is what lets the
  // setter adopt the array.
  auto* read = static_cast<float*>(malloc_Z_array(h, 2, 4, "radii", nullptr));
  read[0] = 1.5f;
  read[1] = 2.5f;
  ASSERT_EQ(vq_set_molecule_radii(read, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_radii, 2, h), (std::vector<float>{1.5f, 2.5f}));
  free_Z_array(h, read);
  malloc_Z_array(h, 2, 4, "other", nullptr);  // may well take the freed address
  float out[2] = {};
  // The field must notice that its array was freed. Comparing addresses alone would not do, since
  // the block allocated above may sit at the same address.
  EXPECT_EQ(vq_get_molecule_radii(out, h), 0);
  EXPECT_EQ(vq_molecule_radii_pointer(h), nullptr);
  const float again[2] = {3, 4};
  EXPECT_EQ(vq_set_molecule_radii(again, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_radii, 2, h), (std::vector<float>{3, 4}));
}

// The sets lie one after another in a single array, and the selected set decides where the setter
// writes and where the pointer points. Selection uses 0-based indices, while next and previous
// return the 1-based number of the set they reach, or 0 when there is none.
TEST_F(MoleculeTest, ConformationsAreStoredAndSelectedOneSetAtATime) {
  const int h = molecule_of_atoms(2);
  EXPECT_EQ(vq_set_molecule_conformation_count(3, h), 1);
  const float first[6] = {1, 1, 1, 1, 1, 1}, second[6] = {2, 2, 2, 2, 2, 2};
  vq_set_molecule_coordinates(first, h);
  EXPECT_EQ(vq_select_molecule_conformation(1, h), 1);
  vq_set_molecule_coordinates(second, h);
  const float* all = static_cast<const float*>(get_named_array("coordinates", h));
  // Three sets of two atoms give 3 * 2 * 3 = 18 floats. The first store went to set 0 without any
  // selection, and set 2, never written, reads as zeros.
  EXPECT_EQ(std::vector<float>(all, all + 18),
            (std::vector<float>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vq_molecule_coordinates_pointer(h), all + 6);
  EXPECT_EQ(vq_select_molecule_conformation(3, h), 0);
  EXPECT_EQ(vq_select_molecule_conformation(-1, h), 0);
  // The refused selections above left index 1 current, so the next set is index 2, reported as 3.
  // The second call finds no further set and keeps index 2 current.
  EXPECT_EQ(vq_next_molecule_conformation(h), 3);
  EXPECT_EQ(vq_next_molecule_conformation(h), 0);
  int current = -1;
  vq_get_molecule_current_conformation(&current, h);
  EXPECT_EQ(current, 2);
  vq_select_molecule_conformation(1, h);
  EXPECT_EQ(vq_previous_molecule_conformation(h), 1);
  EXPECT_EQ(vq_previous_molecule_conformation(h), 0);
  // More sets keep the stored ones; a count below 1 is refused.
  EXPECT_EQ(vq_set_molecule_conformation_count(4, h), 1);
  // The pointer is fetched again because raising the count may move the array, which would leave
  // the old pointer dangling.
  all = static_cast<const float*>(get_named_array("coordinates", h));
  EXPECT_EQ(all[6], 2.0f);
  // Four sets take 4 * 6 = 24 floats, so index 23 is the last value of the added set and must be
  // zero.
  EXPECT_EQ(all[23], 0.0f);
  EXPECT_EQ(vq_set_molecule_conformation_count(0, h), 0);
}

// Single entries are indexed by value, not by atom: coordinate k of atom a is entry 3a + k. Two
// atoms give entries 0 to 5, so 6 is the first one refused, for reading and for writing.
TEST_F(MoleculeTest, CoordinateEntriesEndAtThreeN) {
  const int h = molecule_of_atoms(2);
  const float xyz[6] = {1, 2, 3, 4, 5, 6};
  float value = 0;
  EXPECT_EQ(vq_get_molecule_coordinate(&value, 0, h), 0);
  vq_set_molecule_coordinates(xyz, h);
  EXPECT_EQ(vq_get_molecule_coordinate(&value, 5, h), 1);
  EXPECT_EQ(value, 6.0f);
  EXPECT_EQ(vq_get_molecule_coordinate(&value, 6, h), 0);
  EXPECT_EQ(vq_get_molecule_coordinate(&value, -1, h), 0);
  EXPECT_EQ(vq_set_molecule_coordinate(9, 6, h), 0);
  EXPECT_EQ(vq_set_molecule_coordinate(9, 4, h), 1);
  EXPECT_EQ(vq_get_molecule_coordinates_length(h), 6);
  char text[16] = {};
  EXPECT_EQ(vq_get_molecule_coordinates_size_text(text, h), 1);
  EXPECT_STREQ(text, "atom_number*3");
  EXPECT_EQ(vq_get_molecule_bonds_size_text(text, h), 0);
}

TEST_F(MoleculeTest, PackedNamesAreFoundByTheirOffsets) {
  const int h = molecule_of_atoms(3);
  EXPECT_EQ(vq_set_molecule_atom_names(std::string("N\0CA\0CB\0", 8).c_str(), h), 1);
  EXPECT_EQ(vq_get_molecule_atom_names_bytes(h), 8);
  int offsets[3] = {};
  EXPECT_EQ(vq_get_molecule_atom_name_offsets(offsets, h), 1);
  // "N" and its NUL take bytes 0 and 1, so "CA" starts at 2; its three bytes put "CB" at 5.
  EXPECT_EQ(std::vector<int>(offsets, offsets + 3), (std::vector<int>{0, 2, 5}));
  // Lengths include the NUL, so "CA" gives 3. Indices 3 and -1 lie outside the three atoms and
  // give 0.
  for (const auto& [index, length] :
       {std::pair{0, 2}, std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 0}, std::pair{-1, 0}})
    EXPECT_EQ(vq_get_molecule_atom_name_length(index, h), length) << index;
  // The size limit of 2 lets only "CA" through, without a NUL. The third 'x' shows that nothing is
  // written past the limit, and also that a caller who needs a terminated string must leave room
  // for it.
  char two[3] = {'x', 'x', 'x'};
  EXPECT_EQ(vq_get_molecule_atom_name(two, 1, 2, h), 1);
  EXPECT_EQ(std::string(two, 3), "CAx");
  char all[10] = {};
  // Here the limit counts bytes of the packed block: 5 bytes are exactly the first two names with
  // their NULs.
  EXPECT_EQ(vq_get_molecule_atom_names(all, 5, h), 1);
  EXPECT_EQ(std::string(all, 5), std::string("N\0CA\0", 5));
  EXPECT_EQ(vq_get_molecule_atom_name(nullptr, 0, 2, h), 0);
  EXPECT_EQ(vq_get_molecule_atom_name_count(h), 3);
  EXPECT_EQ(vq_clear_molecule_atom_names(h), 1);
  EXPECT_EQ(vq_has_molecule_atom_names(h), 0);
  EXPECT_EQ(vq_molecule_atom_names_pointer(h), nullptr);
  // After clearing, the whole-block getter still answers 1, whereas the offsets getter answers 0.
  // Use the has-call to learn whether names are set.
  EXPECT_EQ(vq_get_molecule_atom_names(all, 5, h), 1);
  EXPECT_EQ(vq_get_molecule_atom_name_offsets(offsets, h), 0);
  // Stored again, the cleared array is reused rather than joined by a second.
  const int entries = vlt::toolkit::table_of(h)->length();
  EXPECT_EQ(vq_set_molecule_atom_names(std::string("O\0O\0O\0", 6).c_str(), h), 1);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), entries);
}

// No file name is set here, yet the null buffer is still reported, so the buffer is checked before
// the field. With a real buffer the absent file name gives a plain 0.
TEST_F(MoleculeTest, TheNameGettersComplainOfANullBuffer) {
  const int h = vq_make_molecule();
  vq_set_molecule_name("m", h);
  vq_set_verbosity("standard", h);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_get_molecule_name(nullptr, h), 0);
  EXPECT_EQ(vq_get_molecule_file_name(nullptr, h), 0);
  // Pushes output still buffered by C stdio into the capture before it is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "NULL character pointer sent to vq_get_molecule_name\n"
            "NULL character pointer sent to vq_get_molecule_file_name\n");
  char buffer[4] = {};
  EXPECT_EQ(vq_get_molecule_file_name(buffer, h), 0);
  EXPECT_EQ(vq_get_molecule_file_name_length(h), 0);
}

TEST_F(MoleculeTest, MasksCombineFromAnAbsentMaskAsIfAllWereSelected) {
  struct Case {
    const char* what;
    int (*combine)(const int*, int);
    std::vector<int> start;  // empty: no mask
    std::vector<int> result;
  };
  // The values tell bitwise from logical handling. "And" is bitwise: 6 and 2 give 2, and an absent
  // mask counts as ones, so 1 and 2 give 0. "Or" gives just 0 or 1: 0 or 3 becomes 1. "And not"
  // keeps the old entry where the value is zero and clears it otherwise: 4 with 2 gives 0, though
  // bitwise it would stay 4.
  const std::vector<int> values = {2, 3, 0, 1};
  const Case cases[] = {
      {"and, no mask", vq_and_molecule_atom_mask, {}, {0, 1, 0, 1}},
      {"or, no mask", vq_or_molecule_atom_mask, {}, {1, 1, 1, 1}},
      {"and not, no mask", vq_and_not_molecule_atom_mask, {}, {0, 0, 1, 0}},
      {"and", vq_and_molecule_atom_mask, {6, 0, 5, 1}, {2, 0, 0, 1}},
      {"or", vq_or_molecule_atom_mask, {0, 0, 0, 5}, {1, 1, 0, 1}},
      {"and not", vq_and_not_molecule_atom_mask, {4, 4, 4, 0}, {0, 0, 4, 0}},
  };
  for (const Case& c : cases) {
    const int h = molecule_of_atoms(4);
    if (!c.start.empty()) vq_set_molecule_atom_mask(c.start.data(), h);
    EXPECT_EQ(c.combine(values.data(), h), 1) << c.what;
    EXPECT_EQ(read_all(vq_get_molecule_atom_mask, 4, h), c.result) << c.what;
    EXPECT_EQ(c.combine(nullptr, h), 0) << c.what;
  }
  // Without an atom number there is no mask to build, so combining is refused and the count below
  // is 0.
  EXPECT_EQ(vq_and_molecule_atom_mask(values.data(), vq_make_molecule()), 0);
  EXPECT_EQ(vq_count_molecule_masked_atoms(vq_make_molecule()), 0);
}

// The entry setters for atom type, mask, element and radius create a zero-filled array when none
// exists. Those for residue number, sequence number, charge and bond refuse until the whole array
// has been stored.
TEST_F(MoleculeTest, OnlyFourEntrySettersMakeTheirArray) {
  const int h = molecule_of_atoms(3);
  EXPECT_EQ(vq_set_molecule_atom_type_entry(5, 1, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_atom_type, 3, h), (std::vector<int>{0, 5, 0}));
  EXPECT_EQ(vq_set_molecule_atom_mask_entry(1, 2, h), 1);
  // An absent mask counts as all selected, but the array made here starts as zeros. Setting one
  // entry therefore leaves only that atom selected, 1 of 3.
  EXPECT_EQ(vq_count_molecule_masked_atoms(h), 1);
  // Only the low byte is kept: 0x143 becomes 0x43, which is 'C'.
  EXPECT_EQ(vq_set_molecule_element_entry(0x143, 0, h), 1);
  char code = 0;
  EXPECT_EQ(vq_get_molecule_element_entry(&code, 0, h), 1);
  EXPECT_EQ(code, 'C');
  EXPECT_EQ(vq_set_molecule_radius(1.5f, 2, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_radii, 3, h), (std::vector<float>{0, 0, 1.5f}));
  EXPECT_EQ(vq_set_molecule_atom_type_entry(1, 3, h), 0);

  const int entries = vlt::toolkit::table_of(h)->length();
  EXPECT_EQ(vq_set_molecule_residue_number_entry(1, 0, h), 0);
  EXPECT_EQ(vq_set_molecule_sequence_number_entry(1, 0, h), 0);
  EXPECT_EQ(vq_set_molecule_charge(1, 0, h), 0);
  EXPECT_EQ(vq_set_molecule_bond_entry(1, 0, h), 0);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), entries);
  EXPECT_EQ(vq_has_molecule_residue_number(h), 0);
}

TEST_F(MoleculeTest, ZeroTestsLookAtEveryValue) {
  const int h = molecule_of_atoms(3);
  // Negative zero has to count as zero. The 1e-30 sits in the last place, so it is found only by a
  // scan that reaches the end and applies no tolerance.
  const float zeros[3] = {0, -0.0f, 0}, last[3] = {0, 0, 1e-30f};
  vq_set_molecule_charges(zeros, h);
  EXPECT_EQ(vq_molecule_has_nonzero_charges(h), 0);
  EXPECT_EQ(vq_molecule_charges_all_zero(h), 1);
  vq_set_molecule_charges(last, h);
  EXPECT_EQ(vq_molecule_has_nonzero_charges(h), 1);
  EXPECT_EQ(vq_molecule_charges_all_zero(h), 0);
}

// Runs one transform on a fresh molecule of xyz.size() / 3 atoms. The vector is taken by value and
// reused as the output buffer, so the caller's input stays unchanged.
std::vector<float> moved(const std::vector<float>& transform, int (*apply)(int), std::vector<float> xyz) {
  const int h = molecule_of_atoms(static_cast<int>(xyz.size() / 3));
  vq_set_molecule_coordinates(xyz.data(), h);
  vq_set_molecule_transform(transform.data(), h);
  EXPECT_EQ(apply(h), 1);
  vq_get_molecule_coordinates(xyz.data(), h);
  return xyz;
}

TEST_F(MoleculeTest, TransformsMoveTheCurrentSet) {
  // A quaternion holds the cosine and sine of half the angle, so pi / 4 here stands for a turn of
  // 90 degrees.
  const float c = std::cos(static_cast<float>(M_PI / 4)), s = std::sin(static_cast<float>(M_PI / 4));
  struct Case {
    const char* what;
    std::vector<float> transform;
    int (*apply)(int);
    std::vector<float> from, to;
  };
  // A transform is a quaternion, scalar part first, followed by a translation. The direction of
  // turning matters: {c, 0, 0, s} takes (1, 0, 0) to (0, -1, 0), not to (0, 1, 0). The quaternion
  // {2, 0, 0, 0} must act as the identity, so its length may not scale the coordinates.
  const Case cases[] = {
      {"translation", {1, 0, 0, 0, 1, 2, 3}, vq_apply_molecule_transform, {0, 0, 0, 1, 1, 1}, {1, 2, 3, 2, 3, 4}},
      {"unnormalised identity", {2, 0, 0, 0, 0, 0, 0}, vq_apply_molecule_transform, {1, 2, 3}, {1, 2, 3}},
      {"90 degrees about z", {c, 0, 0, s, 0, 0, 0}, vq_apply_molecule_transform, {1, 0, 0}, {0, -1, 0}},
      {"inverse of 90 degrees", {c, 0, 0, s, 0, 0, 0}, vq_apply_molecule_inverse_transform, {0, -1, 0}, {1, 0, 0}},
      {"inverse translation", {1, 0, 0, 0, 1, 2, 3}, vq_apply_molecule_inverse_transform, {1, 2, 3}, {0, 0, 0}},
      // About x by 180 degrees, then moved by (0, 0, 1).
      {"half turn about x", {0, 1, 0, 0, 0, 0, 1}, vq_apply_molecule_transform, {0, 1, 1}, {0, -1, 0}},
  };
  for (const Case& t : cases) {
    const std::vector<float> result = moved(t.transform, t.apply, t.from);
    for (std::size_t i = 0; i < result.size(); ++i) EXPECT_NEAR(result[i], t.to[i], 1e-6f) << t.what << " " << i;
  }
}

// Combines a rotation with a translation, so the inverse has to subtract the translation before
// turning back; the other order would not return to the start. The quaternion is not of unit
// length either: its squares add up to 0.84.
TEST_F(MoleculeTest, ATransformAndItsInverseGiveBackTheCoordinates) {
  const int h = molecule_of_atoms(2);
  const float xyz[6] = {1.5f, -2, 0.25f, 3, 4, -5};
  const float transform[7] = {0.3f, -0.5f, 0.7f, 0.1f, 10, -20, 5};
  vq_set_molecule_coordinates(xyz, h);
  vq_set_molecule_transform(transform, h);
  vq_apply_molecule_transform(h);
  // Makes sure the forward step moved something; otherwise two calls that do nothing would pass as
  // well.
  EXPECT_NE(read_all(vq_get_molecule_coordinates, 6, h)[0], xyz[0]);
  vq_apply_molecule_inverse_transform(h);
  const std::vector<float> back = read_all(vq_get_molecule_coordinates, 6, h);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[static_cast<std::size_t>(i)], xyz[i], 1e-4f) << i;
}

TEST_F(MoleculeTest, AZeroQuaternionIsRefusedWithItsMessage) {
  const int h = molecule_of_atoms(1);
  const float xyz[3] = {1, 2, 3};
  // The translation is not zero, so the final comparison would reveal a refused call that had
  // still shifted the atoms.
  const float zero[7] = {0, 0, 0, 0, 1, 1, 1};
  vq_set_molecule_coordinates(xyz, h);
  vq_set_molecule_transform(zero, h);
  for (int (*apply)(int) : {vq_apply_molecule_transform, vq_apply_molecule_inverse_transform}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(apply(h), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "quaternion of length zero set for molecule!\n");
  }
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 3, h), std::vector<float>(xyz, xyz + 3));
}

TEST_F(MoleculeTest, TheTransformAsAMatrix) {
  const int h = molecule_of_atoms(1);
  float transform[7] = {}, matrix[9] = {}, translation[3] = {};
  EXPECT_EQ(vq_get_molecule_transform(transform, h), 0);
  EXPECT_EQ(vq_get_molecule_transform_matrix(matrix, translation, h), 0);
  EXPECT_EQ(vq_apply_molecule_transform(h), 0);

  // Read row by row, this matrix takes (1, 0, 0) to (0, -1, 0), the same direction of turning as
  // the 90 degree case above. It passes through a quaternion and back, hence the tolerance in the
  // comparison.
  const float quarter_turn_z[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const float shift[3] = {4, 5, 6};
  EXPECT_EQ(vq_set_molecule_transform_from_matrix(quarter_turn_z, shift, h), 1);
  // At least one output is required: two null pointers are refused, while the matrix alone is
  // accepted further down.
  EXPECT_EQ(vq_get_molecule_transform_matrix(nullptr, nullptr, h), 0);
  EXPECT_EQ(vq_get_molecule_transform_matrix(matrix, translation, h), 1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(matrix[i], quarter_turn_z[i], 1e-6f) << i;
  EXPECT_EQ(std::vector<float>(translation, translation + 3), (std::vector<float>{4, 5, 6}));

  // The stored quaternion is used as stored: scaled by 2, the matrix is the same.
  const float doubled[7] = {2, 0, 0, 0, 0, 0, 0};
  vq_set_molecule_transform(doubled, h);
  EXPECT_EQ(vq_get_molecule_transform_matrix(matrix, nullptr, h), 1);
  EXPECT_EQ(std::vector<float>(matrix, matrix + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // A null matrix stands for no rotation and a null shift for no translation, so this replaces the
  // doubled quaternion with the unit identity.
  EXPECT_EQ(vq_set_molecule_transform_from_matrix(nullptr, nullptr, h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_transform, 7, h), (std::vector<float>{1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MoleculeTest, CountsAndSpareIntegerReadAsSetOnly) {
  const int h = vq_make_molecule();
  // The -7 is a marker: a getter for a field that was never set must return 0 and leave the output
  // untouched.
  int value = -7;
  EXPECT_EQ(vq_get_molecule_spare_int(&value, h), 0);
  EXPECT_EQ(vq_get_molecule_bond_number(&value, h), 0);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(vq_set_molecule_spare_int(-3, h), 1);
  EXPECT_EQ(vq_get_molecule_spare_int(&value, h), 1);
  EXPECT_EQ(value, -3);
  // A negative bond number is refused, but 0 is a real value and counts as set. The spare integer
  // has no such limit and takes -3.
  EXPECT_EQ(vq_set_molecule_bond_number(-1, h), 0);
  EXPECT_EQ(vq_set_molecule_bond_number(0, h), 1);
  EXPECT_EQ(vq_has_molecule_bond_number(h), 1);
  const int five = five_atom_molecule();
  // The shared molecule has two bonds stored as three integers each, so the length is 6, the last
  // valid entry is 5 and entry 6 is refused.
  EXPECT_EQ(vq_get_molecule_bonds_length(five), 6);
  EXPECT_EQ(vq_get_molecule_residue_number_length(five), 5);
  int entry = 0;
  EXPECT_EQ(vq_get_molecule_bond_entry(&entry, 5, five), 1);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(vq_get_molecule_bond_entry(&entry, 6, five), 0);
}

}  // namespace
