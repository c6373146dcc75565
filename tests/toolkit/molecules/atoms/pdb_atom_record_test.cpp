/*
 * Covers the 36-byte atom record and the conversions around it: a whole molecule or chosen atoms
 * into records, records back into a molecule, one array cut into several molecules, and a list of
 * molecules joined into one array. Tests build molecules or records, convert them, and read the
 * names through field_text, which stays inside a field's room. Molecules and lists are integer
 * handles into shared state, so the fixture clears that state around each test. Cutting and
 * joining mark molecule borders differently: by TER records in the first case, by running atom
 * counts in the second.
 */
#include "toolkit/molecules/atoms/pdb_atom_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/molecules/pdb_test_molecules.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace {

using vlt_test::record_named;
using vlt_test::TestAtom;

class PdbRecords : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_molecules_state(); }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  static std::string file_name(int molecule) {
    // The reported length leaves out the terminator, so the buffer has one character more and
    // pop_back removes it: "x.pdb" takes 6 characters and comes back as 5.
    std::string name(static_cast<std::size_t>(vq_get_molecule_file_name_length(molecule)) + 1, '\0');
    vq_get_molecule_file_name(name.data(), molecule);
    name.pop_back();
    return name;
  }

  // Copies the items out, so the result stays valid if the list changes later. The handle must
  // name an existing list, since its record is read directly.
  static std::vector<int> list_members(int list) {
    const auto* record = vlt::toolkit::list_record(list);
    const auto items = vlt::toolkit::list_items(*record);
    return {items.begin(), items.end()};
  }

  static int atom_count(int molecule) {
    // No atom count is negative, so -1 remains visible if the getter writes nothing.
    int n = -1;
    vq_get_molecule_atom_number(&n, molecule);
    return n;
  }
};

TEST_F(PdbRecords, TheRecordLayoutIsTheFileLayout) {
  pdb_atom_record record{};
  record.x = 1.0f;
  vlt::toolkit::set_field(record.chain, "A");
  vlt::toolkit::set_field(record.atom_name, "CA");
  vlt::toolkit::set_field(record.residue_name, "GLY");
  record.residue_number = 7;
  record.serial_number = 0x01020304;
  record.record_kind = vlt::toolkit::kRecordHetatm;
  // The three floats fill bytes 0 to 11, the chain starts at 12, the atom name at 14, the residue
  // name at 19, and the integers at 24, 28 and 32. Moving or resizing a field breaks these checks,
  // and with them the binary files, which hold the same 36 bytes.
  unsigned char bytes[36];
  std::memcpy(bytes, &record, sizeof bytes);
  EXPECT_EQ(bytes[3], 0x3f);  // 1.0f, little-endian: 00 00 80 3f
  EXPECT_EQ(bytes[12], 'A');
  EXPECT_EQ(bytes[14], 'C');
  EXPECT_EQ(bytes[15], 'A');
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(bytes[19], 'G');
  EXPECT_EQ(bytes[24], 7);
  // Little-endian again: of 0x01020304 the low byte 04 comes first, at 28, and 01 last, at 31.
  EXPECT_EQ(bytes[28], 0x04);
  EXPECT_EQ(bytes[31], 0x01);
  EXPECT_EQ(bytes[32], 2);
}

TEST_F(PdbRecords, NamesAreCutToTheirFieldsAndBounded) {
  pdb_atom_record record{};
  // Each field keeps its last byte for the terminator, so the atom name holds 4 characters, the
  // residue name 3 and the chain 1. Longer text is cut without an error.
  vlt::toolkit::set_field(record.atom_name, "OXTLONG");
  vlt::toolkit::set_field(record.residue_name, "ALAX");
  vlt::toolkit::set_field(record.chain, "AB");
  EXPECT_EQ(vlt::toolkit::field_text(record.atom_name), "OXTL");
  EXPECT_EQ(vlt::toolkit::field_text(record.residue_name), "ALA");
  EXPECT_EQ(vlt::toolkit::field_text(record.chain), "A");
  // A field filled to the brim without a terminator reads only its room.
  std::memset(record.atom_name, 'X', sizeof record.atom_name);
  EXPECT_EQ(vlt::toolkit::field_text(record.atom_name), "XXXX");
}

TEST_F(PdbRecords, MoleculeToRecordsAndBack) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(2, molecule);
  const float xyz[6] = {1, 2, 3, 4, 5, 6};
  vq_set_molecule_coordinates(xyz, molecule);
  // The explicit length keeps the null between the two names; built from the literal alone, the
  // string would end after "N".
  vq_set_molecule_atom_names(std::string("N\0CA\0", 5).c_str(), molecule);
  vq_set_molecule_residue_names(std::string("HOH\0HOH\0", 8).c_str(), molecule);
  pdb_atom_record records[2];
  // The fill is neither zero nor blank, so the zeros and the blank chain checked below must have
  // been written by the conversion.
  std::memset(records, 0x55, sizeof records);
  records[0].record_kind = 9;
  ASSERT_EQ(molecule_to_pdb_array(molecule, records), 1);
  EXPECT_EQ(vlt::toolkit::field_text(records[0].atom_name), "N");
  EXPECT_EQ(vlt::toolkit::field_text(records[1].atom_name), "CA");
  EXPECT_EQ(vlt::toolkit::field_text(records[1].residue_name), "HOH");
  // This molecule has no chain names or numbers. The conversion writes a blank chain and zero
  // numbers in their place instead of leaving the caller's bytes.
  EXPECT_EQ(vlt::toolkit::field_text(records[0].chain), " ");
  EXPECT_EQ(records[1].serial_number, 0);
  EXPECT_EQ(records[1].residue_number, 0);
  EXPECT_EQ(records[1].z, 6.0f);
  EXPECT_EQ(records[0].record_kind, 9);  // not the conversion's to set

  const int back = vq_make_molecule();
  ASSERT_EQ(pdb_array_to_molecule(back, records, 2), 1);
  EXPECT_EQ(atom_count(back), 2);
  char name[8] = {};
  vq_get_molecule_atom_name(name, 1, sizeof name, back);
  EXPECT_STREQ(name, "CA");
  vq_get_molecule_residue_name(name, 0, sizeof name, back);
  EXPECT_STREQ(name, "HOH");
  // The zeros that stood for missing numbers become missing data again, so a round trip doesn't
  // give the molecule numbers it never had.
  EXPECT_EQ(vq_has_molecule_sequence_number(back), 0);
  EXPECT_EQ(vq_has_molecule_residue_number(back), 0);
  float y = 0;
  // Coordinates are indexed flat, three to an atom, so 4 is the y of atom 1.
  vq_get_molecule_coordinate(&y, 4, back);
  EXPECT_EQ(y, 5.0f);
}

TEST_F(PdbRecords, AtomNamesFallBackToElementCodesThenCarbon) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(2, molecule);
  pdb_atom_record records[2] = {};
  // With neither names nor element codes set, each atom is written as "C".
  molecule_to_pdb_array(molecule, records);
  EXPECT_EQ(vlt::toolkit::field_text(records[0].atom_name), "C");
  // One code per atom, with no separators: 'N' for atom 0 and 'O' for atom 1.
  vq_set_molecule_element("NO", molecule);
  molecule_to_pdb_array(molecule, records);
  EXPECT_EQ(vlt::toolkit::field_text(records[0].atom_name), "N");
  EXPECT_EQ(vlt::toolkit::field_text(records[1].atom_name), "O");
}

TEST_F(PdbRecords, ShortAndLongNamesThroughAMolecule) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(1, molecule);
  vq_set_molecule_atom_names("CLONGER", molecule);
  vq_set_molecule_residue_names("LYSINE", molecule);
  vq_set_molecule_chain_names("AB", molecule);
  pdb_atom_record whole{};
  molecule_to_pdb_array(molecule, &whole);
  EXPECT_EQ(vlt::toolkit::field_text(whole.atom_name), "CLON");
  EXPECT_EQ(vlt::toolkit::field_text(whole.residue_name), "LYS");
  EXPECT_EQ(vlt::toolkit::field_text(whole.chain), "A");
  // The conversion by index must cut names at the same lengths as the conversion of a whole
  // molecule above.
  const int atom = 0;
  pdb_atom_record picked{};
  molecule_atoms_to_pdb_array(molecule, &atom, 1, &picked);
  EXPECT_EQ(vlt::toolkit::field_text(picked.atom_name), "CLON");
  EXPECT_EQ(vlt::toolkit::field_text(picked.residue_name), "LYS");
  EXPECT_EQ(vlt::toolkit::field_text(picked.chain), "A");

  // A one-letter residue name has to stay one letter through both conversions.
  pdb_atom_record k = record_named("NZ");
  vlt::toolkit::set_field(k.residue_name, "K");
  const int back = vq_make_molecule();
  pdb_array_to_molecule(back, &k, 1);
  pdb_atom_record again{};
  molecule_to_pdb_array(back, &again);
  EXPECT_EQ(vlt::toolkit::field_text(again.residue_name), "K");
}

TEST_F(PdbRecords, ChosenAtomsKeepTheCallersFieldsWhereDataIsMissing) {
  const int molecule = vlt_test::make_test_molecule(vlt_test::three_residues(), false);
  // The records follow the order of this array, not that of the atoms: index 4, the last of the
  // five atoms, fills record 0. Index 99 is past the end.
  const int indices[3] = {4, 0, 99};
  pdb_atom_record records[3];
  for (pdb_atom_record& record : records) {
    record = record_named("keep");
    vlt::toolkit::set_field(record.residue_name, "old");
    record.serial_number = -7;
  }
  // An index out of range doesn't make the call fail; its record is passed over and the result is
  // still 1.
  ASSERT_EQ(molecule_atoms_to_pdb_array(molecule, indices, 3, records), 1);
  EXPECT_EQ(vlt::toolkit::field_text(records[0].atom_name), "OXT");
  EXPECT_EQ(vlt::toolkit::field_text(records[0].residue_name), "K");
  EXPECT_EQ(vlt::toolkit::field_text(records[0].chain), "B");
  EXPECT_EQ(records[0].serial_number, 5);
  EXPECT_EQ(records[0].residue_number, 3);
  EXPECT_FLOAT_EQ(records[0].x, -999.999f);
  EXPECT_EQ(records[1].serial_number, 1);
  // An index that names no atom changes nothing.
  EXPECT_EQ(vlt::toolkit::field_text(records[2].atom_name), "keep");
  EXPECT_EQ(records[2].serial_number, -7);

  // This molecule has an atom count but no names. molecule_to_pdb_array would write "C" here,
  // while the conversion by index leaves the field as the caller set it.
  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(1, bare);
  pdb_atom_record untouched = record_named("keep");
  const int first = 0;
  molecule_atoms_to_pdb_array(bare, &first, 1, &untouched);
  EXPECT_EQ(vlt::toolkit::field_text(untouched.atom_name), "keep");  // no element or carbon fallback
}

TEST_F(PdbRecords, HandlesThatNameNoMoleculeAreRefused) {
  pdb_atom_record record{};
  // An unknown handle gives -1, which callers can tell from the 0 given for bad arguments to a
  // valid molecule.
  EXPECT_EQ(molecule_to_pdb_array(12345, &record), -1);
  EXPECT_EQ(pdb_array_to_molecule(12345, &record, 1), -1);
  const int molecule = vq_make_molecule();
  EXPECT_EQ(pdb_array_to_molecule(molecule, nullptr, 3), 0);
  EXPECT_EQ(pdb_array_to_molecule(molecule, &record, -1), 0);
  // The refused calls must stop before storing a count, or the molecule would claim atoms it has
  // no data for.
  EXPECT_EQ(vq_has_molecule_atom_number(molecule), 0);
}

TEST_F(PdbRecords, ArraysAreCutAtTerRecords) {
  // Each name makes one record. In the first case the TER records at 2, 3 and 6 split seven
  // records into the runs 0-1 and 4-5; a doubled, leading or trailing TER makes no empty molecule.
  struct Case {
    std::vector<const char*> names;
    std::vector<std::vector<int>> runs;  // record indices per molecule
  };
  const Case cases[] = {
      {{"A1", "A2", "TER", "TER", "B1", "B2", "TER"}, {{0, 1}, {4, 5}}},
      {{"TER", "A1"}, {{1}}},
      {{"A1", "A2", "A3"}, {{0, 1, 2}}},
      {{"A1", "TERX", "B1"}, {{0}, {2}}},  // the atom name alone decides
  };
  for (const Case& c : cases) {
    vlt::toolkit::reset_molecules_state();
    std::vector<pdb_atom_record> records;
    std::vector<float> radii, charges;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      records.push_back(record_named(c.names[i]));
      // Radius 1 + i and charge -i differ for each record, so a value read back tells which record
      // it came from.
      radii.push_back(1.0f + static_cast<float>(i));
      charges.push_back(-static_cast<float>(i));
    }
    const int list = vq_make_list();
    ASSERT_EQ(extract_molecules_from_pdb_array(list, records.data(), charges.data(), radii.data(), "x.pdb", 0,
                                               static_cast<int>(records.size())),
              1);
    const std::vector<int> molecules = list_members(list);
    ASSERT_EQ(molecules.size(), c.runs.size()) << c.names[0];
    for (std::size_t m = 0; m < molecules.size(); ++m) {
      const std::vector<int>& run = c.runs[m];
      ASSERT_EQ(atom_count(molecules[m]), static_cast<int>(run.size()));
      for (std::size_t a = 0; a < run.size(); ++a) {
        char name[8] = {};
        vq_get_molecule_atom_name(name, static_cast<int>(a), sizeof name, molecules[m]);
        EXPECT_STREQ(name, c.names[static_cast<std::size_t>(run[a])]);
        // Neither start value occurs in the data, where radii are at least 1 and charges at most
        // 0, so a getter that writes nothing is caught.
        float radius = 0, charge = 1;
        vq_get_molecule_radius(&radius, static_cast<int>(a), molecules[m]);
        vq_get_molecule_charge(&charge, static_cast<int>(a), molecules[m]);
        // Radii and charges are indexed by record, and a TER uses up an entry too. "B1" is record
        // 4 in the first case, so it must get radius 5 and charge -4, not the values of the third
        // atom.
        EXPECT_EQ(radius, radii[static_cast<std::size_t>(run[a])]);
        EXPECT_EQ(charge, charges[static_cast<std::size_t>(run[a])]);
      }
    }
  }
}

TEST_F(PdbRecords, MoleculesPastTheNamesGetNumberedNames) {
  struct Case {
    std::string names;  // back to back with terminators
    // The number of names that follow the first one, so 1 goes with "a" and "b".
    int extra;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {std::string("x.pdb\0", 6), 0, {"x.pdb", "x_2.pdb", "x_3.pdb"}},
      {std::string("a\0b\0", 4), 1, {"a", "b", "b_2"}},
      {std::string("run.v2/mol\0", 11), 0, {"run.v2/mol", "run.v2/mol_2", "run.v2/mol_3"}},
  };
  const pdb_atom_record records[] = {record_named("A"), record_named("TER"), record_named("B"),
                                     record_named("TER"), record_named("C")};
  // Molecules without a name of their own take the last one given plus a number that counts from
  // that name: after "a" and "b" the third is "b_2", not "b_3". The number goes before the
  // extension, but the dot in "run.v2/mol" belongs to the directory, so there it goes at the end.
  for (const Case& c : cases) {
    const int list = vq_make_list();
    // Radii and charges may be null; the molecules then carry no radii at all.
    ASSERT_EQ(extract_molecules_from_pdb_array(list, records, nullptr, nullptr, c.names.c_str(), c.extra, 5), 1);
    const std::vector<int> molecules = list_members(list);
    ASSERT_EQ(molecules.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(file_name(molecules[k]), c.expected[k]);
    EXPECT_EQ(vq_has_molecule_radii(molecules[0]), 0);
  }
}

TEST_F(PdbRecords, ExtractionRefusals) {
  const int list = vq_make_list();
  const pdb_atom_record records[] = {record_named("A"), record_named("TER"), record_named("B")};
  const int warnings = warning_count();
  // An array of zero records is refused with one warning.
  EXPECT_EQ(extract_molecules_from_pdb_array(list, records, nullptr, nullptr, "a.pdb", 0, 0), 0);
  EXPECT_EQ(warning_count(), warnings + 1);
  // An empty first name is refused; the molecule is not kept.
  EXPECT_EQ(extract_molecules_from_pdb_array(list, records, nullptr, nullptr, "", 0, 3), 0);
  EXPECT_EQ(vq_get_list_length(list), 0);
  // Counting molecule objects as well as list items shows that the refused molecule was removed,
  // not just left off the list.
  EXPECT_EQ(object_type_count(vlt::toolkit::kMoleculeTag), 0);
  // A middle molecule's empty name is let pass; the last one's is not.
  const pdb_atom_record three[] = {record_named("A"), record_named("TER"), record_named("B"), record_named("TER"),
                                   record_named("C")};
  EXPECT_EQ(extract_molecules_from_pdb_array(list, three, nullptr, nullptr, std::string("a\0\0c\0", 5).c_str(), 2, 5),
            1);
  EXPECT_EQ(vq_get_list_length(list), 3);
  EXPECT_EQ(extract_molecules_from_pdb_array(list, three, nullptr, nullptr, std::string("a\0b\0\0", 5).c_str(), 2, 5),
            0);
  EXPECT_EQ(vq_get_list_length(list), 5);  // the two before the refused one stay
}

TEST_F(PdbRecords, ListsJoinIntoOneArray) {
  // The joined arrays are stored under names in this molecule's table, apart from the list being
  // joined.
  const int owner = vq_make_molecule();
  const int list = vq_make_list();
  const std::vector<TestAtom> atoms_of = vlt_test::three_residues();
  const int three = vlt_test::make_test_molecule({atoms_of.begin(), atoms_of.begin() + 3}, false);
  const int two = vlt_test::make_test_molecule({atoms_of.begin() + 3, atoms_of.end()}, false);
  vq_add_to_list(three, list);
  // An item that isn't a molecule is skipped: it adds no atoms and gets no entry in the counts.
  vq_add_to_list(vq_make_list(), list);
  vq_add_to_list(two, list);
  int* counts = nullptr;
  pdb_atom_record* atoms = nullptr;
  ASSERT_EQ(list_to_pdb_array(&counts, &atoms, list, owner), 1);
  // Counts are running totals, not sizes. The first molecule is records 0 to 2 and the second 3 to
  // 4, so the last count is also the length of the whole array.
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 5);
  EXPECT_EQ(vlt::toolkit::field_text(atoms[2].residue_name), "GLY");
  EXPECT_EQ(vlt::toolkit::field_text(atoms[4].atom_name), "OXT");
  EXPECT_EQ(atoms[3].serial_number, 4);
  EXPECT_EQ(atoms[4].record_kind, 0);
  EXPECT_EQ(named_array_bytes(owner, atoms), 5 * 36);
  EXPECT_EQ(get_named_array("alist", owner), counts);
  int current = 0;
  vq_get_list_current(&current, list);
  EXPECT_EQ(current, two);  // the walk leaves the cursor on the last item

  int* none = nullptr;
  pdb_atom_record* nothing = nullptr;
  EXPECT_EQ(list_to_pdb_array(&none, &nothing, vq_make_list(), owner), 0);
  EXPECT_EQ(nothing, nullptr);
}

}  // namespace
