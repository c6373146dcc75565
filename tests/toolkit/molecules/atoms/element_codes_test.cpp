/*
 * Checks how an atom's name becomes a one-character element code and how that code chooses a
 * radius and tells hydrogens from heavy atoms. The first test calls the name lookup directly,
 * while the fixture's tests build small molecules and go through the accessors. Radius overrides
 * are state shared between calls, so the fixture resets it around each test; otherwise the 1.52
 * set for 'O' in one test would break the 1.6 expected in another.
 */
#include "toolkit/molecules/atoms/element_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

using vlt::toolkit::element_code_of;

// A one-letter name passes a null as its second character, so "C" arrives as 'C', '\0'. Later
// characters are dropped: "HB2" is looked up as 'H', 'B'.
char code_of(const std::string& name) { return element_code_of(name[0], name.size() > 1 ? name[1] : '\0'); }

TEST(ElementCodes, TheFirstTwoCharactersDecide) {
  struct Case {
    const char* name;
    char code;
  };
  // 'U' is the answer for names the lookup doesn't recognise, including one with a leading blank.
  // Lower case works for some names only: "cl" gives 'L' as "CL1" does, but "fe" gives 'U' where
  // "FE" gives 'E'.
  for (const Case& c : {Case{"1HB", 'H'}, Case{"HB2", 'H'}, Case{"h", 'H'},  Case{"4H", 'H'},  Case{"CA", 'C'},
                        Case{"C", 'C'},   Case{"CL1", 'L'}, Case{"cl", 'L'}, Case{"Cu", 'u'},  Case{"CU", 'u'},
                        Case{"SE", 'N'},  Case{"Se", 'N'},  Case{"SI", 'I'}, Case{"SG", 'S'},  Case{"FE", 'E'},
                        Case{"Fe", 'E'},  Case{"F", 'F'},   Case{"fe", 'U'}, Case{"MN", 'A'},  Case{"MG", 'M'},
                        Case{"LP", 'T'},  Case{"NZ", 'N'},  Case{"NA", 'N'}, Case{"ZN", 'Z'},  Case{"BR", 'R'},
                        Case{"B", 'B'},   Case{"K", 'K'},   Case{"OXT", 'O'}, Case{"P", 'P'},  Case{" CA", 'U'},
                        Case{"5H", 'U'},  Case{"0", 'U'},   Case{"XX", 'U'}})
    EXPECT_EQ(code_of(c.name), c.code) << c.name;
}

class ElementRadii : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_molecules_state(); }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  static float radius(char code) {
    // No radius expected here is negative, so a lookup that writes nothing shows up as -1.
    float value = -1;
    EXPECT_EQ(get_element_radius(code, &value), 1);
    return value;
  }

  // A molecule with the given atom names, one atom each, on the x axis.
  static int molecule_named(const std::vector<std::string>& names) {
    const int handle = vq_make_molecule();
    std::string packed;
    std::vector<float> xyz;
    for (std::size_t i = 0; i < names.size(); ++i) {
      packed += names[i] + '\0';
      xyz.insert(xyz.end(), {static_cast<float>(i + 1), 0.5f, -1.0f});
    }
    // The setters below receive a pointer and a handle but no length, so the atom count has to be
    // in place first.
    vq_set_molecule_atom_number(static_cast<int>(names.size()), handle);
    vq_set_molecule_coordinates(xyz.data(), handle);
    vq_set_molecule_atom_names(packed.data(), handle);
    return handle;
  }
};

TEST_F(ElementRadii, DefaultsByCode) {
  EXPECT_FLOAT_EQ(radius('C'), 1.7f);
  EXPECT_FLOAT_EQ(radius('L'), 1.9f);
  EXPECT_FLOAT_EQ(radius('Z'), 0.0f);
  EXPECT_FLOAT_EQ(radius('H'), 1.0f);
  EXPECT_FLOAT_EQ(radius('1'), 1.0f);
  EXPECT_FLOAT_EQ(radius('N'), 1.65f);
  EXPECT_FLOAT_EQ(radius('O'), 1.6f);
  EXPECT_FLOAT_EQ(radius('F'), 1.2f);
  EXPECT_FLOAT_EQ(radius('U'), 1.9f);
  EXPECT_FLOAT_EQ(radius('\x7f'), 1.9f);
}

TEST_F(ElementRadii, AnOverrideBeforeFirstUseSurvivesTheDefaultsExceptForZ) {
  testing::internal::CaptureStdout();
  set_element_radius('O', 1.52f);
  set_element_radius('Z', 1.0f);
  // The message prints the code as a number: 'O' is 79 and 'Z' is 90 in ASCII.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "set element 79 to 1.520000\nset element 90 to 1.000000\n");
  const int molecule = molecule_named({"O", "CA", "ZN"});
  // The defaults are filled in at this first use: 'O' keeps its 1.52, 'C' takes 1.7, and 'Z' goes
  // back to 0 despite the override.
  ASSERT_EQ(assign_radii_by_element(molecule), 1);
  std::vector<float> radii(3);
  ASSERT_EQ(vq_get_molecule_radii(radii.data(), molecule), 1);
  EXPECT_EQ(radii, (std::vector<float>{1.52f, 1.7f, 0.0f}));
  testing::internal::CaptureStdout();
  set_element_radius('Z', 1.0f);  // after initialisation it holds
  testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(radius('Z'), 1.0f);
}

TEST_F(ElementRadii, CodesFromAFileAreUsedAsTheyAre) {
  const int molecule = molecule_named({"CA", "CB"});
  // These codes contradict the names on purpose. Both names would give 'C' and 1.7, so 1.6 and 0
  // prove that stored codes win.
  const char codes[] = {'O', 'Z'};
  ASSERT_EQ(vq_set_molecule_element(codes, molecule), 1);
  ASSERT_EQ(assign_radii_by_element(molecule), 1);
  float first = 0, second = 0;
  vq_get_molecule_radius(&first, 0, molecule);
  vq_get_molecule_radius(&second, 1, molecule);
  EXPECT_FLOAT_EQ(first, 1.6f);
  EXPECT_FLOAT_EQ(second, 0.0f);
}

TEST_F(ElementRadii, AssignedCodesFollowTheNames) {
  const int molecule = molecule_named({"N", "1HB", "CL", "Cu", "HG", "ZN"});
  ASSERT_EQ(vq_assign_molecule_elements(molecule), 1);
  std::vector<char> codes(6);
  ASSERT_EQ(vq_get_molecule_element(codes.data(), molecule), 1);
  // "HG" counts as a hydrogen by its first letter, while "CL" and "Cu" need both letters.
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "NHLuHZ");
}

TEST_F(ElementRadii, MoleculesWithoutNamesOrAtomsAreLeftAlone) {
  const int unnamed = vq_make_molecule();
  vq_set_molecule_atom_number(2, unnamed);
  EXPECT_EQ(vq_assign_molecule_elements(unnamed), 0);
  EXPECT_EQ(assign_radii_by_element(unnamed), 0);
  EXPECT_EQ(vq_has_molecule_radii(unnamed), 0);
  EXPECT_EQ(vq_has_molecule_element(unnamed), 0);
  const int empty = vq_make_molecule();
  EXPECT_EQ(assign_radii_by_element(empty), 0);
}

TEST_F(ElementRadii, HeavyAtomsLeaveHydrogensOut) {
  const int molecule = molecule_named({"N", "HN", "CA"});
  int count = -1;
  ASSERT_EQ(count_heavy_atoms(&count, molecule), 1);
  EXPECT_EQ(count, 2);
  std::vector<float> xyz(9, 0.0f);
  // The result is the number of atoms copied. They are packed without gaps, so the third atom, at
  // x = 3, lands in floats 3 to 5.
  ASSERT_EQ(get_heavy_atom_coordinates(xyz.data(), molecule), 2);
  EXPECT_EQ(std::vector<float>(xyz.begin(), xyz.begin() + 6), (std::vector<float>{1, 0.5f, -1, 3, 0.5f, -1}));
}

TEST_F(ElementRadii, HeavyAtomCountsWarnWhenTheyCannotTell) {
  const int warnings = warning_count();
  int count = -1;
  EXPECT_EQ(count_heavy_atoms(&count, vq_make_molecule()), 0);
  // The count is set to 0 even though the call fails, replacing the -1.
  EXPECT_EQ(count, 0);
  const int unnamed = vq_make_molecule();
  vq_set_molecule_atom_number(2, unnamed);
  std::vector<float> xyz(6);
  EXPECT_EQ(get_heavy_atom_coordinates(xyz.data(), unnamed), 0);
  EXPECT_EQ(warning_count(), warnings + 2);
  testing::internal::CaptureStdout();
  print_last_warning();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no element list could be made, cant distinquish hydrogens"),
            std::string::npos);
}

}  // namespace
