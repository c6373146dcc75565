/*
 * Checks the helpers that derive per-atom data for a molecule: formal charges from atom names, the
 * list of rotatable hydrogens, working copies of coordinates and radii, and appended pseudo atoms.
 * The tests build small molecules by handle, call one helper and read the result back through the
 * accessors or the named arrays attached to the molecule. Refusals are told apart by return code
 * and warning text, and some tests also check that the caller's variables keep their values.
 */
#include "toolkit/molecules/chemistry/atom_work_arrays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace {

using molecule_testing::MoleculeTest;
using molecule_testing::names_of;
using molecule_testing::read_all;

class AtomWorkArraysTest : public MoleculeTest {};

// Captures what print_last_warning prints, so callers search the text for their message rather
// than compare it whole.
std::string last_warning() { return vlt_test::printed(print_last_warning); }

// Makes a molecule with nothing but an atom count and names. The count is set first, since the
// packed names carry no count of their own.
int named_molecule(const std::vector<std::string>& names) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(names.size()), h);
  std::string packed;
  for (const std::string& name : names) packed.append(name).push_back('\0');
  vq_set_molecule_atom_names(packed.c_str(), h);
  return h;
}

TEST_F(AtomWorkArraysTest, FormalChargesByExactName) {
  // Upper and lower case spellings count, but the mixed "Nz" does not. Trailing blanks are
  // accepted in "NZ  " and "oe2 ", while "OD1  ", five characters long, matches nothing.
  const int h = named_molecule({"NZ", "NZ  ", "OD1", "NE1", "Nz", "oe2 ", "ne ", "OD1  ", "NH1"});
  EXPECT_EQ(assign_formal_charges("full", h), 1);
  EXPECT_EQ(read_all(vq_get_molecule_charges, 9, h),
            (std::vector<float>{1.0f, 1.0f, -0.5f, 0.0f, 0.0f, -0.5f, 1.0f, 0.0f, 0.0f}));
  // Any mode but the exact "full" still succeeds and overwrites the earlier charges with zeros; a
  // capital or a trailing blank is enough to miss.
  for (const char* mode : {"none", "Full", "full "}) {
    EXPECT_EQ(assign_formal_charges(mode, h), 1);
    EXPECT_EQ(read_all(vq_get_molecule_charges, 9, h), std::vector<float>(9, 0.0f)) << mode;
  }
  // No atoms, or no molecule: nothing stored.
  const int empty = vq_make_molecule();
  EXPECT_EQ(assign_formal_charges("full", empty), 1);
  EXPECT_EQ(vq_has_molecule_charges(empty), 0);
  EXPECT_EQ(assign_formal_charges("full", 9999), 1);
}

// C0 - O1 - H2 (hydroxyl) and a methyl C3 with H4, H5, H6 bonded to C0.
int hydroxyl_and_methyl(float hydroxyl_charge, int oxygen_bond_order) {
  // Atoms 0 to 2 are the carbon, oxygen and hydrogen of the hydroxyl; 3 is the methyl carbon and 4
  // to 6 its hydrogens.
  const int h = named_molecule({"CB", "OG", "HG", "CM", "HM1", "HM2", "HM3"});
  const float charges[7] = {0.1f, -0.6f, hydroxyl_charge, 0.0f, 0.1f, 0.1f, 0.1f};
  vq_set_molecule_charges(charges, h);
  // The last bond names its hydrogen before the carbon, so the search meets both orders of atoms.
  const int bonds[18] = {0, 1, oxygen_bond_order, 1, 2, 1, 0, 3, 1, 3, 4, 1, 3, 5, 1, 6, 3, 1};
  vq_set_molecule_bond_number(6, h);
  vq_set_molecule_bonds(bonds, h);
  return h;
}

TEST_F(AtomWorkArraysTest, RotatableHydrogensAreChargedHydroxylHydrogens) {
  int* list = nullptr;
  const int h = hydroxyl_and_methyl(0.4f, 1);
  ASSERT_EQ(find_rotatable_hydrogens(&list, h), 1);
  // The list is the molecule's own named array, so the caller gets a pointer into it and does not
  // free it.
  EXPECT_EQ(list, get_named_array("rhlist", h));
  // The hydrogen comes first, then the oxygen it is bonded to, then the atom on the oxygen's other
  // side. The methyl hydrogens are charged too but not listed, as their neighbour is a carbon.
  EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{2, 1, 0}));
  // Element codes were derived from the names.
  EXPECT_EQ(vq_has_molecule_element(h), 1);

  int* none = nullptr;
  // A hydrogen with zero charge is passed over, and so is one whose oxygen has a double bond to
  // the carbon. In both cases the caller's pointer stays null.
  EXPECT_EQ(find_rotatable_hydrogens(&none, hydroxyl_and_methyl(0.0f, 1)), 0);
  EXPECT_EQ(find_rotatable_hydrogens(&none, hydroxyl_and_methyl(0.4f, 2)), 0);
  EXPECT_EQ(none, nullptr);

  const int uncharged = named_molecule({"O", "H"});
  EXPECT_EQ(vlt_test::printed([&] { EXPECT_EQ(find_rotatable_hydrogens(&none, uncharged), 0); }),
            "will not find rotatable hydrogens that have no charge!\n");
  EXPECT_EQ(find_rotatable_hydrogens(&none, 9999), 0);
}

TEST_F(AtomWorkArraysTest, MoreThanTwentyRotatableHydrogensAreListedWithTheBonds) {
  std::vector<std::string> names;
  std::vector<int> bonds;
  // 21 separate C-O-H groups, one past the limit of the warning; group k has atoms 3k to 3k + 2
  // and two bonds, 42 bonds in all.
  for (int k = 0; k < 21; ++k) {
    names.insert(names.end(), {"C", "O", "H"});
    bonds.insert(bonds.end(), {3 * k, 3 * k + 1, 1, 3 * k + 1, 3 * k + 2, 1});
  }
  const int h = named_molecule(names);
  vq_set_molecule_charges(std::vector<float>(names.size(), 0.4f).data(), h);
  vq_set_molecule_bond_number(42, h);
  vq_set_molecule_bonds(bonds.data(), h);
  int* list = nullptr;
  const std::string out = vlt_test::printed([&] { EXPECT_EQ(find_rotatable_hydrogens(&list, h), 21); });
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with the warning and the first bonds.
  EXPECT_EQ(out.rfind("Warning: more than 20 rotatable hydrogens!\n0: 0 1 1\n1: 1 2 1\n", 0), 0u);
  EXPECT_NE(out.find("\n41: 61 62 1\n"), std::string::npos);
  // The list is three blocks of 21: hydrogens from 0, oxygens from 21 and carbons from 42. The
  // last group has atoms 60, 61 and 62, found at the end of each block.
  EXPECT_EQ(list[20], 62);
  EXPECT_EQ(list[41], 61);
  EXPECT_EQ(list[62], 60);
}

TEST_F(AtomWorkArraysTest, TempCoordinatesAndRadii) {
  const int h = named_molecule({"C", "O"});
  const float xyz[6] = {0, 0, 0, 1, 2, 3};
  vq_set_molecule_coordinates(xyz, h);
  float* radii = nullptr;
  float* coordinates = nullptr;
  int count = 0;
  ASSERT_EQ(get_temp_coordinates_and_radii(&radii, &coordinates, &count, h), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(coordinates, get_named_array("temp_coord", h));
  EXPECT_EQ(radii, get_named_array("temp_radii", h));
  EXPECT_EQ(std::vector<float>(coordinates, coordinates + 6), std::vector<float>(xyz, xyz + 6));
  // The molecule had no radii, so they come from the elements, 1.7 for C and 1.6 for O, and are
  // stored on the molecule as well.
  EXPECT_EQ(std::vector<float>(radii, radii + 2), (std::vector<float>{1.7f, 1.6f}));
  EXPECT_EQ(read_all(vq_get_molecule_radii, 2, h), (std::vector<float>{1.7f, 1.6f}));
  // A refresh reuses the arrays it is given.
  float* again = coordinates;
  ASSERT_EQ(get_temp_coordinates_and_radii(&radii, &again, &count, h), 1);
  EXPECT_EQ(again, coordinates);
}

TEST_F(AtomWorkArraysTest, TempCopiesRefusedLeaveTheCallerUntouched) {
  // A count set to 0 is refused with -2, whereas a count that was never set gives -1 as an unknown
  // handle does.
  const int no_atoms = vq_make_molecule();
  vq_set_molecule_atom_number(0, no_atoms);
  const int no_coordinates = named_molecule({"C"});
  // Has coordinates but no names or elements, so the call gets past the earlier checks and fails
  // only on the radii.
  const int no_radii = vq_make_molecule();
  vq_set_molecule_atom_number(1, no_radii);
  const float xyz[3] = {0, 0, 0};
  vq_set_molecule_coordinates(xyz, no_radii);
  struct Case {
    int handle;
    int result;
    const char* warning;
  };
  const Case cases[] = {
      {9999, -1, "failed to get number of atoms for this handle\n"},
      {vq_make_molecule(), -1, "failed to get number of atoms for this handle\n"},
      {no_atoms, -2, "no atoms!\n"},
      {no_coordinates, -3, "failed to get atom coordinates for this handle\n"},
      {no_radii, -4, "could not assign radii by element\n"},
  };
  for (const Case& c : cases) {
    // The address of marker and the count 77 stand in for earlier caller values; a refused call
    // must not replace them.
    float marker = 0;
    float* radii = &marker;
    float* coordinates = &marker;
    int count = 77;
    EXPECT_EQ(get_temp_coordinates_and_radii(&radii, &coordinates, &count, c.handle), c.result);
    EXPECT_NE(last_warning().find(c.warning), std::string::npos) << c.warning;
    EXPECT_EQ(radii, &marker);
    EXPECT_EQ(coordinates, &marker);
    EXPECT_EQ(count, 77);
  }
}

TEST_F(AtomWorkArraysTest, AppendedPseudoAtomsGrowEveryPerAtomArray) {
  const int h = molecule_testing::five_atom_molecule();
  // A mask is added so that this array must grow along with the others.
  const int mask[5] = {1, 0, 1, 0, 1};
  vq_set_molecule_atom_mask(mask, h);
  const float points[6] = {7, 8, 9, -1, -2, -3};
  ASSERT_EQ(append_pseudo_atoms(points, 2, h), 1);
  int n = 0;
  vq_get_molecule_atom_number(&n, h);
  ASSERT_EQ(n, 7);

  const std::vector<float> set0 = read_all(vq_get_molecule_coordinates, 21, h);
  // Offset 12 is the last original atom, index 4 times 3 coordinates; the two new points follow
  // it.
  EXPECT_EQ(std::vector<float>(set0.begin() + 12, set0.end()), (std::vector<float>{4, 2, -4, 7, 8, 9, -1, -2, -3}));
  vq_select_molecule_conformation(1, h);
  const std::vector<float> set1 = read_all(vq_get_molecule_coordinates, 21, h);
  // The other conformation grows by the same two atoms, but they get zeros there and not the given
  // points.
  EXPECT_EQ(std::vector<float>(set1.begin() + 12, set1.end()), (std::vector<float>{14, 2, -4, 0, 0, 0, 0, 0, 0}));

  EXPECT_EQ(names_of(vq_get_molecule_atom_name, 7, h),
            (std::vector<std::string>{"N", "CA", "CB", "O", "SG", "Z", "Z"}));
  EXPECT_EQ(names_of(vq_get_molecule_residue_name, 7, h),
            (std::vector<std::string>{"ALA", "ALA", "GLY", "GLY", "CYS", "", ""}));
  EXPECT_EQ(read_all(vq_get_molecule_element, 7, h), (std::vector<char>{'N', 'C', 'C', 'O', 'S', 'Z', 'Z'}));
  EXPECT_EQ(read_all(vq_get_molecule_radii, 7, h), (std::vector<float>{1, 2, 3, 4, 5, 0, 0}));
  EXPECT_EQ(read_all(vq_get_molecule_charges, 7, h), (std::vector<float>{-1, 0.5f, 0, 0.25f, 1, 0, 0}));
  EXPECT_EQ(read_all(vq_get_molecule_sequence_number, 7, h), (std::vector<int>{101, 102, 103, 104, 105, 0, 0}));
  EXPECT_EQ(read_all(vq_get_molecule_atom_mask, 7, h), (std::vector<int>{1, 0, 1, 0, 1, 0, 0}));
  int bonds = 0;
  vq_get_molecule_bond_number(&bonds, h);
  // Pseudo atoms are not bonded to anything, so the bond count stays at 2.
  EXPECT_EQ(bonds, 2);
}

TEST_F(AtomWorkArraysTest, AppendingRefusesBadInputAndAddsOnlyWhatTheMoleculeHas) {
  const int h = vq_make_molecule();
  const float point[3] = {1, 2, 3};
  EXPECT_EQ(append_pseudo_atoms(point, 1, 9999), -1);
  EXPECT_EQ(append_pseudo_atoms(point, -1, h), 0);
  EXPECT_EQ(append_pseudo_atoms(nullptr, 1, h), 0);
  // A null pointer is accepted when there are no points to read, and the call succeeds without
  // adding atoms.
  EXPECT_EQ(append_pseudo_atoms(nullptr, 0, h), 1);
  EXPECT_EQ(append_pseudo_atoms(point, 1, h), 1);
  int n = 0;
  vq_get_molecule_atom_number(&n, h);
  EXPECT_EQ(n, 1);
  // The atom count rises to 1, but arrays the molecule lacked are not created, so the point's
  // coordinates are not kept.
  EXPECT_EQ(vq_has_molecule_coordinates(h), 0);
  EXPECT_EQ(vq_has_molecule_atom_names(h), 0);
  EXPECT_EQ(vq_has_molecule_element(h), 0);
}

}  // namespace
