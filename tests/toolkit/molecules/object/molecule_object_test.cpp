/*
 * Puts the molecule object through its life by integer handle: creation, copy, masked extraction,
 * reset, deletion and the printed report. The expected values lean on the molecule built by
 * five_atom_molecule, which has five atoms, two bonds and two coordinate sets, so a change to that
 * helper shows up here. State is compared in two ways, as a vector of field flags and as the
 * report text, while the length of a handle's memory table and the counts of tables and molecules
 * show whether arrays were freed. The last test holds the handle-taking calls to one rule for a
 * handle that names no molecule.
 */
#include "toolkit/molecules/object/molecule_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace {

using molecule_testing::five_atom_molecule;
using molecule_testing::MoleculeTest;
using molecule_testing::names_of;
using molecule_testing::read_all;

// The flags of every field: the report and the lifecycle tests compare them.
std::vector<int> set_flags(int h) {
  // The braced list fixes the order, and a mismatch is reported by position in it. The calls
  // return -1 for a handle that names no molecule, so comparing with zeros also catches a handle
  // that has died.
  return {vq_has_molecule_name(h),        vq_has_molecule_file_name(h),      vq_has_molecule_spare_int(h),
          vq_has_molecule_atom_number(h), vq_has_molecule_bond_number(h),    vq_has_molecule_coordinates(h),
          vq_has_molecule_bonds(h),       vq_has_molecule_atom_names(h),     vq_has_molecule_residue_names(h),
          vq_has_molecule_chain_names(h), vq_has_molecule_residue_number(h), vq_has_molecule_sequence_number(h),
          vq_has_molecule_atom_type(h),   vq_has_molecule_atom_mask(h),      vq_has_molecule_element(h),
          vq_has_molecule_radii(h),       vq_has_molecule_charges(h),        vq_has_molecule_transform(h)};
}

// Vector comparison includes the size, so the 18 here has to equal the number of flags listed in
// set_flags. A flag added there without a change here makes the comparisons fail even when nothing
// is set.
const std::vector<int> kNothingSet(18, 0);

// Returns what vq_report_molecule prints to standard output. The flush pushes out text still held
// in the stdio buffer before the capture is read. Google Test allows one open capture at a time,
// so this must not be called while another one is running.
std::string report_of(int h) {
  testing::internal::CaptureStdout();
  vq_report_molecule(h);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The literals join into one string: the first entry follows the asterisks with no newline
// between, and the text ends without one. It has 14 entries for the 18 flags, because spare_int,
// atom_mask, element and transform have no line in the report.
const char* const kFreshReport =
    "ACCESSIBLE VARIABLES********************"
    " \"name\" is a string that can set\n"
    " \"file_name\" is a string that can set\n"
    " \"atom_number\" is a variable of type int that can set\n"
    " \"bond_number\" is a variable of type int that can set\n"
    " \"coordinates\" is an array of atom_number*3 elements of type float that can set\n"
    " \"bonds\" is an array of bond_number*3 elements of type int that can set\n"
    " \"atom_names\" is an array of atom_number strings that can set\n"
    " \"residue_names\" is an array of atom_number strings that can set\n"
    " \"chain_names\" is an array of atom_number strings that can set\n"
    " \"residue_number\" is an array of atom_number elements of type int that can set\n"
    " \"sequence_number\" is an array of atom_number elements of type int that can set\n"
    " \"atom_type\" is an array of atom_number elements of type int that can set\n"
    " \"radii\" is an array of atom_number elements of type float that can set\n"
    " \"charges\" is an array of atom_number elements of type float that can set\n"
    "\nVISIBLE VARIABLES********************";

// A fresh molecule already counts one coordinate set, number 0, although its coordinates flag is
// 0: the set count and the stored array are separate things. The copy goes through the same
// checks, so copying may not turn an unset field into a set one.
TEST_F(MoleculeTest, AFreshMoleculeAndItsCopyHaveNothingSetAndOneCoordinateSet) {
  const int h = vq_make_molecule();
  const int copy = vq_copy_molecule(h);
  for (const int m : {h, copy}) {
    EXPECT_EQ(set_flags(m), kNothingSet);
    // Neither start value equals the expected one, so a getter that returned 1 without writing its
    // result would be caught.
    int count = 0, current = -1;
    EXPECT_EQ(vq_get_molecule_conformation_count(&count, m), 1);
    EXPECT_EQ(vq_get_molecule_current_conformation(&current, m), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(vq_has_molecule_conformations(m), 1);
    print_standard(m);
    EXPECT_EQ(report_of(m), kFreshReport);
  }
  // Unset fields take no entry in the memory table, so copying an empty molecule must not create
  // any.
  EXPECT_EQ(vlt::toolkit::table_of(copy)->length(), 0);
}

// The report treats scalars and arrays differently: a string or an int is shown with its value,
// here tri and 3, while an array is only said to have been set.
TEST_F(MoleculeTest, TheReportNamesWhatIsSet) {
  const int h = vq_make_molecule();
  vq_set_molecule_name("tri", h);
  // The array setters below receive a pointer and a handle but no length, so the atom number has
  // to be on the molecule before them. With 3 atoms the coordinates are 9 floats and the radii 3.
  vq_set_molecule_atom_number(3, h);
  const float xyz[9] = {};
  const float radii[3] = {1, 1, 1};
  vq_set_molecule_coordinates(xyz, h);
  vq_set_molecule_radii(radii, h);
  // The explicit length of 8 keeps the inner NULs, which a plain conversion from the literal would
  // stop at: N takes 2 bytes, CA and CB take 3 each.
  vq_set_molecule_atom_names(std::string("N\0CA\0CB\0", 8).c_str(), h);
  // Fields without a line of their own change nothing in the report.
  vq_set_molecule_spare_int(5, h);
  vq_set_molecule_atom_mask_entry(1, 0, h);
  print_standard(h);
  EXPECT_EQ(report_of(h),
            "ACCESSIBLE VARIABLES********************"
            " \"name\" is a string that has been set to tri\n"
            " \"file_name\" is a string that can set\n"
            " \"atom_number\" is a variable of type int that has been set to 3\n"
            " \"bond_number\" is a variable of type int that can set\n"
            " \"coordinates\" is an array of atom_number*3 elements of type float that has been set\n"
            " \"bonds\" is an array of bond_number*3 elements of type int that can set\n"
            " \"atom_names\" is an array of atom_number strings that has been set\n"
            " \"residue_names\" is an array of atom_number strings that can set\n"
            " \"chain_names\" is an array of atom_number strings that can set\n"
            " \"residue_number\" is an array of atom_number elements of type int that can set\n"
            " \"sequence_number\" is an array of atom_number elements of type int that can set\n"
            " \"atom_type\" is an array of atom_number elements of type int that can set\n"
            " \"radii\" is an array of atom_number elements of type float that has been set\n"
            " \"charges\" is an array of atom_number elements of type float that can set\n"
            "\nVISIBLE VARIABLES********************");
}

// A copy has to own its data. The source is deleted before the copy is read, so an array that was
// shared instead of duplicated would show up as wrong values or a pointer outside the copy's
// table.
TEST_F(MoleculeTest, ACopyKeepsEverythingAfterItsSourceIsDeleted) {
  const int source = five_atom_molecule();
  const int copy = vq_copy_molecule(source);
  // Taken while the source is alive, because its handle is refused after the deletion. Comparing
  // the two addresses now also rules out a match caused by reused memory.
  const float* source_radii = vq_molecule_radii_pointer(source);
  EXPECT_NE(vq_molecule_radii_pointer(copy), source_radii);
  EXPECT_EQ(vq_delete_molecule(source), 1);
  // A dead handle gives -1, which differs from the 0 of a live molecule whose field is unset.
  EXPECT_EQ(vq_has_molecule_name(source), -1);

  char name[16] = {}, file[16] = {};
  EXPECT_EQ(vq_get_molecule_name(name, copy), 1);
  EXPECT_EQ(vq_get_molecule_file_name(file, copy), 1);
  EXPECT_STREQ(name, "penta");
  EXPECT_STREQ(file, "penta.pdb");
  EXPECT_EQ(read_all(vq_get_molecule_radii, 5, copy), (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(read_all(vq_get_molecule_bonds, 6, copy), (std::vector<int>{0, 1, 1, 1, 2, 2}));
  EXPECT_EQ(names_of(vq_get_molecule_atom_name, 5, copy), (std::vector<std::string>{"N", "CA", "CB", "O", "SG"}));
  vq_select_molecule_conformation(1, copy);
  // Index 12 is the x of the fifth atom (4 * 3 + 0). It is 14 in set 1 and 4 in set 0, so the
  // value shows that the second set was copied and that the selection took effect.
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 15, copy)[12], 14.0f);
  vq_select_molecule_conformation(0, copy);
  // Every pointer of the copy lies in the copy's own table.
  for (const void* pointer : {static_cast<const void*>(vq_molecule_coordinates_pointer(copy)),
                              static_cast<const void*>(vq_molecule_atom_names_pointer(copy)),
                              static_cast<const void*>(vq_molecule_charges_pointer(copy))})
    EXPECT_GT(named_array_bytes(copy, pointer), 0);
}

// Any nonzero mask entry selects its atom, so 1 and 7 pick atoms 1 and 4, which become atoms 0 and
// 1 of the new molecule. Per-atom arrays shrink to those two entries: radii 1 to 5 become 2 and 5.
TEST_F(MoleculeTest, ExtractionKeepsTheSelectedAtomsInOrder) {
  const int source = five_atom_molecule();
  const int mask[5] = {0, 1, 0, 0, 7};
  vq_set_molecule_atom_mask(mask, source);
  const int part = vq_extract_masked_molecule(source);
  ASSERT_GT(part, 0);

  int n = 0, count = 0, current = -1;
  EXPECT_EQ(vq_get_molecule_atom_number(&n, part), 1);
  EXPECT_EQ(n, 2);
  vq_get_molecule_conformation_count(&count, part);
  vq_get_molecule_current_conformation(&current, part);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 6, part), (std::vector<float>{1, 0.5f, -1, 4, 2, -4}));
  vq_select_molecule_conformation(1, part);
  // Both coordinate sets are cut down, not just the current one. In this data set 1 differs from
  // set 0 by 10 in x, so 1 and 4 turn into 11 and 14.
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 6, part), (std::vector<float>{11, 0.5f, -1, 14, 2, -4}));
  EXPECT_EQ(read_all(vq_get_molecule_radii, 2, part), (std::vector<float>{2, 5}));
  EXPECT_EQ(read_all(vq_get_molecule_charges, 2, part), (std::vector<float>{0.5f, 1}));
  EXPECT_EQ(read_all(vq_get_molecule_atom_type, 2, part), (std::vector<int>{12, 15}));
  EXPECT_EQ(read_all(vq_get_molecule_sequence_number, 2, part), (std::vector<int>{102, 105}));
  EXPECT_EQ(read_all(vq_get_molecule_residue_number, 2, part), (std::vector<int>{7, 9}));
  EXPECT_EQ(read_all(vq_get_molecule_element, 2, part), (std::vector<char>{'C', 'S'}));
  // The transform belongs to the molecule as a whole, so its seven values are carried over uncut
  // by the mask.
  EXPECT_EQ(read_all(vq_get_molecule_transform, 7, part), (std::vector<float>{1, 0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(names_of(vq_get_molecule_atom_name, 2, part), (std::vector<std::string>{"CA", "SG"}));
  EXPECT_EQ(names_of(vq_get_molecule_residue_name, 2, part), (std::vector<std::string>{"ALA", "CYS"}));
  EXPECT_EQ(names_of(vq_get_molecule_chain_name, 2, part), (std::vector<std::string>{"A", "B"}));
  // The packed names are rebuilt for the kept atoms: CA and SG with their NULs take 3 + 3 bytes.
  EXPECT_EQ(vq_get_molecule_atom_names_bytes(part), 6);
  // A partial extraction drops these fields. Bonds refer to atoms by position, and positions
  // change: source atom 4 is atom 1 in the part, so the old index pairs would point at the wrong
  // atoms.
  for (const int left_behind :
       {vq_has_molecule_name(part), vq_has_molecule_file_name(part), vq_has_molecule_spare_int(part),
        vq_has_molecule_bond_number(part), vq_has_molecule_bonds(part), vq_has_molecule_atom_mask(part)})
    EXPECT_EQ(left_behind, 0);
}

// When no atom is left out, extraction keeps the name, the spare int and the bonds that a partial
// one drops. The entry 2 in the mask shows that nonzero is enough to count as selected.
TEST_F(MoleculeTest, ExtractionWithoutAMaskOrWithAFullOneIsAFullCopy) {
  const int all[5] = {1, 1, 2, 1, 1};
  for (const bool with_mask : {false, true}) {
    const int source = five_atom_molecule();
    if (with_mask) vq_set_molecule_atom_mask(all, source);
    const int copy = vq_extract_masked_molecule(source);
    char name[16] = {};
    int b = 0, spare = 0;
    EXPECT_EQ(vq_get_molecule_name(name, copy), 1);
    EXPECT_STREQ(name, "penta");
    EXPECT_EQ(vq_get_molecule_bond_number(&b, copy), 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(vq_get_molecule_spare_int(&spare, copy), 1);
    EXPECT_EQ(read_all(vq_get_molecule_bonds, 6, copy), (std::vector<int>{0, 1, 1, 1, 2, 2}));
    // The full copy includes the mask itself, so it has one exactly when the source had one.
    EXPECT_EQ(vq_has_molecule_atom_mask(copy), with_mask ? 1 : 0);
  }
}

// Selecting nothing is not an error. The result is a valid molecule whose atom number is set to 0,
// not left unset, and its per-atom arrays are unset instead of being arrays of length zero.
TEST_F(MoleculeTest, ExtractionOfNoAtomGivesAnEmptyMolecule) {
  const int source = five_atom_molecule();
  const int none[5] = {};
  vq_set_molecule_atom_mask(none, source);
  const int part = vq_extract_masked_molecule(source);
  int n = -1;
  EXPECT_EQ(vq_get_molecule_atom_number(&n, part), 1);
  EXPECT_EQ(n, 0);
  for (const int per_atom :
       {vq_has_molecule_coordinates(part), vq_has_molecule_radii(part), vq_has_molecule_charges(part),
        vq_has_molecule_atom_type(part), vq_has_molecule_element(part), vq_has_molecule_atom_names(part),
        vq_has_molecule_residue_names(part), vq_has_molecule_chain_names(part)})
    EXPECT_EQ(per_atom, 0);
}

// The first length check makes sure there is something to free; without it an empty table would
// prove nothing. After the reset the same handle must take new values, as the name set at the end
// shows.
TEST_F(MoleculeTest, ResetFreesTheArraysAndKeepsTheHandle) {
  const int h = five_atom_molecule();
  EXPECT_GT(vlt::toolkit::table_of(h)->length(), 10);
  EXPECT_EQ(vq_reset_molecule(h), 1);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), 0);
  EXPECT_EQ(set_flags(h), kNothingSet);
  print_standard(h);
  EXPECT_EQ(report_of(h), kFreshReport);
  EXPECT_EQ(vq_set_molecule_name("again", h), 1);
  EXPECT_EQ(vq_get_molecule_name_length(h), 5);
}

// Each molecule owns one memory table, so two molecules add exactly two tables and deleting both
// brings the count back. A second deletion of the same handle is refused with -1.
TEST_F(MoleculeTest, DeleteTakesEveryNamedArrayWithIt) {
  // The object system's own table comes with the first object.
  vq_delete_molecule(vq_make_molecule());
  const int before = table_count();
  const int h = five_atom_molecule();
  const int copy = vq_copy_molecule(h);
  EXPECT_EQ(table_count(), before + 2);
  EXPECT_EQ(molecule_count(), 2);
  EXPECT_EQ(vq_delete_molecule(h), 1);
  EXPECT_EQ(vq_delete_molecule(copy), 1);
  EXPECT_EQ(table_count(), before);
  EXPECT_EQ(molecule_count(), 0);
  EXPECT_EQ(vq_delete_molecule(h), -1);
}

// Stands in for an object that is alive but of another type, so that the refusals cover more than
// unknown numbers.
struct OtherRecord {
  int value;
};

// Two kinds of bad handle get the same treatment: one naming a live object of type 9 and one,
// 12345, that was not handed out here. Calls returning an int give -1, while pointer getters give
// a null pointer.
TEST_F(MoleculeTest, AHandleThatNamesNoMoleculeIsRefusedWithTheMessage) {
  const int molecule = five_atom_molecule();
  register_object_type(9, "other", sizeof(OtherRecord), 10);
  int other = 0;
  vlt::toolkit::make_object<OtherRecord>(9, other);
  for (const int bad : {other, 12345}) {
    print_standard(molecule);
    testing::internal::CaptureStdout();
    float radii[5] = {};
    EXPECT_EQ(vq_get_molecule_radii(radii, bad), -1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegitimate handle!: " + std::to_string(bad) + "\n");
    EXPECT_EQ(vq_copy_molecule(bad), -1);
    EXPECT_EQ(vq_extract_masked_molecule(bad), -1);
    EXPECT_EQ(vq_reset_molecule(bad), -1);
    EXPECT_EQ(vq_delete_molecule(bad), -1);
    EXPECT_EQ(relink_molecule_arrays(bad), -1);
    EXPECT_EQ(vq_report_molecule(bad), -1);
    EXPECT_EQ(vq_molecule_coordinates_pointer(bad), nullptr);
    EXPECT_EQ(vq_molecule_atom_names_pointer(bad), nullptr);
  }
  // The refused calls include a deletion, so both counts confirm that the object of type 9 and the
  // real molecule outlived them.
  EXPECT_EQ(object_type_count(9), 1);
  EXPECT_EQ(molecule_count(), 1);
}

}  // namespace
