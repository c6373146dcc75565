/*
 * Feeds small connection tables to read_connection_table_file and inspects the molecules it
 * returns through a list handle. Each text is written to a temporary file, read, and then checked
 * by way of the list's items and the molecule getters. A file is taken whole or not at all: on
 * refusal the caller's list variable keeps its value and no list or molecule remains.
 */
#include "toolkit/molecules/text_files/connection_table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace {

using molecule_testing::names_of;
using molecule_testing::read_all;

// Atom lines: type, six (neighbour, order) pairs, x, y, z, charge.
const std::string kCarbonHydrogen =
    "2 methyl\n"
    "1 2 2 0 0 0 0 0 0 0 0 0 0 1.5 -2.25 0.0 -0.4\n"
    "41 1 2 0 0 0 0 0 0 0 0 0 0 2.5 -2.25 0.0 0.4\n";

// Copies the items out of the list record. An unknown list gives an empty vector, so a test fails
// on its size check before it indexes an item.
std::vector<int> items_of(int list) {
  const vlt::toolkit::ListRecord* record = vlt::toolkit::list_record(list);
  if (record == nullptr) return {};
  const auto items = vlt::toolkit::list_items(*record);
  return {items.begin(), items.end()};
}

std::string name_of(int molecule) {
  char name[32] = {};
  vq_get_molecule_name(name, molecule);
  return name;
}

// The base SetUp runs first, and the assertion stops a test whose temporary directory could not be
// made.
class ConnectionTable : public molecule_testing::MoleculeTest {
 protected:
  void SetUp() override {
    MoleculeTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }

  // Each call overwrites the same file, so one test can read several texts. The list goes in by
  // reference so that a test can see whether a refused read changed it.
  int read(const std::string& text, int& list) {
    const std::string path = dir_ / "in.ct";
    vlt_test::writeFile(path, text);
    return read_connection_table_file(path.c_str(), &list);
  }

  vlt_test::TempDir dir_;
};

// The bond appears in both atom lines, as neighbour 2 on the first and neighbour 1 on the second,
// but is stored once. File numbers start at 1 and stored ones at 0, so it becomes 0, 1 with order
// 2. Types 1 and 41 give the names C and H.
TEST_F(ConnectionTable, BondsAreKeptOnceAndNamesComeFromTheAtomTypes) {
  int list = 0;
  ASSERT_EQ(read(kCarbonHydrogen, list), 1);
  const std::vector<int> molecules = items_of(list);
  ASSERT_EQ(molecules.size(), 1u);
  const int h = molecules[0];
  EXPECT_EQ(name_of(h), "methyl");
  EXPECT_EQ(names_of(vq_get_molecule_atom_name, 2, h), (std::vector<std::string>{"C", "H"}));
  int bonds = 0;
  vq_get_molecule_bond_number(&bonds, h);
  EXPECT_EQ(bonds, 1);
  EXPECT_EQ(read_all(vq_get_molecule_bonds, 3, h), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 6, h), (std::vector<float>{1.5f, -2.25f, 0, 2.5f, -2.25f, 0}));
  EXPECT_EQ(read_all(vq_get_molecule_charges, 2, h), (std::vector<float>{-0.4f, 0.4f}));
}

// Covers a blank line between tables, CRLF line ends and a last line without a newline. Types 15
// and 42 become O and H, while 99 gives an empty name without making the file fail. The oxygen's
// pairs (2, 1) and (3, 1) become the bonds 0-1 and 0-2.
TEST_F(ConnectionTable, SeveralMoleculesAreNamedByTheirTitlesFirstWords) {
  const std::string text = kCarbonHydrogen +
                           "\n"
                           "3 water molecule\r\n"
                           "15 2 1 3 1 0 0 0 0 0 0 0 0 0 0 0 -0.8\r\n"
                           "42 1 1 0 0 0 0 0 0 0 0 0 0 1 0 0 0.4\r\n"
                           "99 1 1 0 0 0 0 0 0 0 0 0 0 0 1 0 0.4";  // no newline, a type without a name
  int list = 0;
  ASSERT_EQ(read(text, list), 1);
  const std::vector<int> molecules = items_of(list);
  ASSERT_EQ(molecules.size(), 2u);
  EXPECT_EQ(name_of(molecules[0]), "methyl");
  EXPECT_EQ(name_of(molecules[1]), "water");
  EXPECT_EQ(names_of(vq_get_molecule_atom_name, 3, molecules[1]), (std::vector<std::string>{"O", "H", ""}));
  EXPECT_EQ(read_all(vq_get_molecule_bonds, 6, molecules[1]), (std::vector<int>{0, 1, 1, 0, 2, 1}));
}

// The first case starts with a complete table, so it shows that molecules already read are
// discarded when a later table fails.
TEST_F(ConnectionTable, BadFilesAreRefusedWholeLeavingNoListOrMolecule) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"ends inside the atoms", kCarbonHydrogen + "2 cut\n1 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"},
      {"an atom line of 16 fields", "1 a\n1 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3\n"},
      {"a neighbour past the atoms", "2 a\n1 3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"},
      {"a negative neighbour", "1 a\n1 -1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"},
      {"a header without a count", "water\n"},
      {"a negative count", "-1 a\n"},
      {"a count the file cannot hold", "999999999 big\n1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"},
      {"a real where an integer goes", "1 a\n1.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"},
  };
  for (const auto& c : cases) {
    // A value no read is expected to give, so that any write to the variable on a failed read
    // shows.
    int list = -5;
    const int errors = error_count();
    EXPECT_EQ(read(c.text, list), 0) << c.what;
    EXPECT_EQ(list, -5) << c.what;
    EXPECT_GT(error_count(), errors) << c.what;
    EXPECT_EQ(molecule_count(), 0) << c.what;
    EXPECT_EQ(object_type_count(vlt::toolkit::kListTag), 0) << c.what;
  }
}

// The 16 fields take 31 characters. In the first text 88 blanks bring the line to 119, so the
// charge starts at character 120 and is lost, leaving too few fields. In the second, 84 blanks and
// the 4 characters of the charge end exactly at 119, and the words after it are ignored.
TEST_F(ConnectionTable, OnlyTheFirst119CharactersOfALineAreUsed) {
  const std::string fields = "1 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3";
  const std::string padded = fields + std::string(119 - fields.size(), ' ') + "0.5\n";
  int list = 0;
  EXPECT_EQ(read("1 a\n" + padded, list), 0);
  const std::string in_reach = fields + std::string(119 - fields.size() - 4, ' ') + " 0.5" + " trailing words\n";
  ASSERT_EQ(read("1 a\n" + in_reach, list), 1);
  EXPECT_EQ(read_all(vq_get_molecule_charges, 1, items_of(list)[0]), (std::vector<float>{0.5f}));
}

// The refusal must be told to the user as well as returned, so the printed text is searched for
// the message with the full path.
TEST_F(ConnectionTable, AnUnopenableFileMakesNoList) {
  const int h = vq_make_molecule();
  print_standard(h);
  int list = -5;
  const std::string missing = dir_ / "missing.ct";
  EXPECT_NE(vlt_test::printed([&] {
              EXPECT_EQ(read_connection_table_file(missing.c_str(), &list), 0);
            }).find("Cannot open file " + missing + "\n"),
            std::string::npos);
  EXPECT_EQ(list, -5);
  EXPECT_EQ(object_type_count(vlt::toolkit::kListTag), 0);
}

}  // namespace
