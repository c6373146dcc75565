/*
 * Checks reading molecules from files, alone or through a text file of file names, and gathering
 * names, radii and charges of a list into joined arrays. Small pdb and mol2 files are written for
 * each test, read by keyword, and the resulting molecules are inspected through their accessors.
 * The arrays live in the memory table of an owner, a molecule or a list, so the tests also check
 * which named arrays remain after a call. Failure behaviour differs by format: an unreadable pdb
 * file in a list is skipped, a malformed mol2 file fails the whole load, and a mol2 file that
 * cannot be opened ends the process.
 */
#include "toolkit/molecules/lists/molecule_lists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_file_test_base.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

using vlt_test::printed;

testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text << "\" does not hold \"" << part << "\"";
}

// The buffer holds the messages as null-terminated text and last is the offset where the newest
// one starts. With no message yet there is nothing to point at, so the result is empty.
std::string last_warning() {
  const auto& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

// An ATOM line: serial in columns 7-11, name from 14, ALA A 1, then the
// coordinates (and for delphi_pdb a radius and a charge) from column 31.
std::string atom(int serial, const std::string& name, const std::string& tail) {
  // The serial is right-aligned in five columns, so it may have at most five digits; a longer one
  // would make the padding count wrap around.
  std::string line = "ATOM  " + std::string(5 - std::to_string(serial).size(), ' ') + std::to_string(serial);
  // Names may have at most four characters, for the same reason. The fixed text after the name
  // fills columns 18 to 30, which puts the tail at column 31.
  line += "  " + name + std::string(4 - name.size(), ' ') + "ALA A   1    " + tail;
  return line + "\n";
}

const std::string kN = atom(1, "N", "   1.000   2.000   3.000  1.50 -0.500");
const std::string kCa = atom(2, "CA", "   4.000   5.000   6.000  1.70  0.250");
const std::string kO = atom(3, "O", "   7.000   8.000   9.000  1.60 -0.125");

// The count line is taken from the atoms given, so it agrees with the lines that follow even when
// one of them is malformed. There is no bond section, hence the 0 bonds expected of these files.
std::string mol2_molecule(const std::vector<std::string>& atoms) {
  std::string text =
      "@<TRIPOS>MOLECULE\nlig\n" + std::to_string(atoms.size()) + "\nSMALL\nUSER_CHARGES\n@<TRIPOS>ATOM\n";
  for (const std::string& line : atoms) text += line + "\n";
  return text;
}
const std::string kMol2Carbon = "1 C1 0.0 1.0 2.0 C.ar 1 LIG1 -0.12";
const std::string kMol2Chlorine = "2 CL2 3.0 4.0 5.0 Cl 1 LIG1 -0.2";

// The braces choose the iterator constructor, since pointers cannot be elements of a float vector;
// the result is a copy of n values.
std::vector<float> floats(const float* values, int n) { return {values, values + n}; }

std::string file_name(int molecule) {
  // The reported length leaves out the terminator, so one more character is reserved for the call
  // and dropped afterwards.
  std::string name(static_cast<std::size_t>(vq_get_molecule_file_name_length(molecule)) + 1, '\0');
  vq_get_molecule_file_name(name.data(), molecule);
  name.pop_back();
  return name;
}

// The list must exist, as its record is used without a check. The result is a copy, so it does not
// follow later changes to the list.
std::vector<int> items(int list) {
  const vlt::toolkit::ListRecord* record = vlt::toolkit::list_record(list);
  const auto span = vlt::toolkit::list_items(*record);
  return {span.begin(), span.end()};
}

int atoms_of(int molecule) {
  // The -1 keeps a call that writes nothing from passing as a count.
  int n = -1;
  vq_get_molecule_atom_number(&n, molecule);
  return n;
}

class MoleculeLists : public molecule_testing::MoleculeFileTest {
 protected:

};

// There is one more offset than there are names: name k runs from offsets[k] up to offsets[k + 1],
// terminator included. Offsets 0, 6, 7, 10 therefore mean lengths 5, 0 and 2.
std::vector<std::string> names_of(const file_name_list& names) {
  std::vector<std::string> out;
  for (int k = 0; k < names.count; ++k) {
    EXPECT_EQ(names.characters[names.offsets[k + 1] - 1], '\0');
    out.emplace_back(names.characters + names.offsets[k],
                     static_cast<std::size_t>(names.offsets[k + 1] - names.offsets[k] - 1));
  }
  return out;
}

TEST_F(MoleculeLists, NameListFileRules) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const std::string long_name(300, 'n');
  // A line is a comment if an exclamation mark comes first, after spaces at most; a tab before it
  // makes it a name. Empty lines give empty names, leading spaces and a carriage return are kept,
  // and spaces right after an equals sign are dropped. A null character cuts the name short, and a
  // last line without a newline is not read.
  const std::vector<Case> cases = {
      {"! a comment\na.pdb\n\nb.pdb\n", {"a.pdb", "", "b.pdb"}},
      {"x = y\n", {"x =y"}},
      {"a=   b  c\n", {"a=b  c"}},
      {"   ! indented comment\n\t!tab\n  lead\n", {"\t!tab", "  lead"}},
      {"dos\r\n", {"dos\r"}},
      {"a\nlast", {"a"}},
      {std::string("nu\0l\nnext\n", 10), {"nu", "next"}},
      {long_name + "\n", {long_name}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new owner for each case keeps the arrays of one case out of the next.
    const int owner = vq_make_molecule();
    file_name_list names{};
    ASSERT_EQ(read_name_list_file(owner, file("list.txt", c.text).c_str(), &names), 1);
    EXPECT_EQ(names.count, static_cast<int>(c.names.size()));
    EXPECT_EQ(names_of(names), c.names);
    EXPECT_EQ(get_named_array("file_list.pos", owner), names.offsets);
    EXPECT_EQ(names.offsets[0], 0);
  }
  // The offsets run on over each terminator.
  file_name_list names{};
  // With its terminator a.pdb takes 6 characters, the empty name 1 and bb 3, which gives 0, 6, 7
  // and 10.
  read_name_list_file(owner_, file("list.txt", "a.pdb\n\nbb\n").c_str(), &names);
  EXPECT_EQ(std::vector<int>(names.offsets, names.offsets + 4), (std::vector<int>{0, 6, 7, 10}));
  EXPECT_EQ(get_named_array("file_list.file", owner_), names.characters);
}

TEST_F(MoleculeLists, NameListFileThatCannotBeOpened) {
  file_name_list names{};
  const std::string missing = dir_ / "missing.txt";
  int result = -1;
  const std::string out = printed([&] { result = read_name_list_file(owner_, missing.c_str(), &names); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Contains(out, "Cannot open file " + missing + "\n"));
  EXPECT_EQ(names.offsets, nullptr);
}

TEST_F(MoleculeLists, FileNamesOfAListInListOrder) {
  const int list = vq_make_list();
  file_name_list names{};
  // A list without molecules gives 0 and leaves the names empty.
  EXPECT_EQ(list_file_names(&names, list, owner_), 0);
  EXPECT_EQ(names.count, 0);

  const int a = vq_make_molecule(), unnamed = vq_make_molecule(), b = vq_make_molecule();
  vq_set_molecule_file_name("a.pdb", a);
  vq_set_molecule_file_name("bb.mol2", b);
  vq_add_to_list(a, list);
  vq_add_to_list(vq_make_list(), list);  // no molecule: left out
  vq_add_to_list(unnamed, list);
  vq_add_to_list(b, list);
  // A molecule without a file name still gets an entry, an empty one, so names and molecules keep
  // the same order and number. Only the item that is no molecule is missing.
  ASSERT_EQ(list_file_names(&names, list, owner_), 1);
  EXPECT_EQ(names.count, 3);
  EXPECT_EQ(std::vector<int>(names.offsets, names.offsets + 4), (std::vector<int>{0, 6, 7, 15}));
  EXPECT_EQ(std::string(names.characters, 15), std::string("a.pdb\0\0bb.mol2\0", 15));

  // Again over the arrays it made: no new ones.
  const int before = entries(owner_);
  // The new name makes the characters grow from 15 to 20, yet the owner's table must not gain an
  // entry.
  vq_set_molecule_file_name("c.pdb", unnamed);
  ASSERT_EQ(list_file_names(&names, list, owner_), 1);
  EXPECT_EQ(entries(owner_), before);
  EXPECT_EQ(names_of(names), (std::vector<std::string>{"a.pdb", "c.pdb", "bb.mol2"}));
}

TEST_F(MoleculeLists, RadiiAndChargesBackToBack) {
  const int list = vq_make_list();
  float* radii = nullptr;
  float* charges = nullptr;
  EXPECT_EQ(list_radii_and_charges(&radii, &charges, list, owner_), 0);

  const int a = vq_make_molecule(), b = vq_make_molecule();
  vq_set_molecule_atom_number(2, a);
  vq_set_molecule_atom_number(1, b);
  const float a_radii[] = {1.5f, 1.7f}, a_charges[] = {-0.5f, 0.5f}, b_radii[] = {1.6f}, b_charges[] = {0.25f};
  vq_set_molecule_radii(a_radii, a);
  vq_set_molecule_charges(a_charges, a);
  vq_set_molecule_radii(b_radii, b);
  vq_add_to_list(a, list);
  vq_add_to_list(b, list);

  int result = -1;
  // Molecule b has radii but no charges. The call is all or nothing: not even the complete radii
  // are handed out.
  EXPECT_EQ(printed([&] { result = list_radii_and_charges(&radii, &charges, list, owner_); }),
            "molecule charges not all set!\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(radii, nullptr);

  vq_set_molecule_charges(b_charges, b);
  ASSERT_EQ(list_radii_and_charges(&radii, &charges, list, owner_), 1);
  EXPECT_EQ(floats(radii, 3), (std::vector<float>{1.5f, 1.7f, 1.6f}));
  EXPECT_EQ(floats(charges, 3), (std::vector<float>{-0.5f, 0.5f, 0.25f}));
  EXPECT_EQ(get_named_array("radii", owner_), radii);
  EXPECT_EQ(get_named_array("charge", owner_), charges);

  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(1, bare);
  vq_add_to_list(bare, list);
  // The added molecule lacks both radii and charges, and the message is about the radii, so these
  // are checked first.
  EXPECT_EQ(printed([&] { result = list_radii_and_charges(&radii, &charges, list, owner_); }),
            "molecule radii not all set!\n");
  EXPECT_EQ(result, 0);
}

TEST_F(MoleculeLists, ReadMoleculeFileByKeyword) {
  // The two CONECT records describe one bond from both ends, and it must be counted once.
  const std::string pdb = file("in.pdb", kN + kCa + "CONECT    1    2\nCONECT    2    1\n");
  const std::string mol2 = file("in.mol2", mol2_molecule({kMol2Carbon, kMol2Chlorine}));
  struct Case {
    std::string path;
    const char* keyword;
    int atoms;
    int bonds;
    std::vector<float> radii, charges;
  };
  // The pdb keyword ignores the radius and charge columns although the file has them; delphi_pdb
  // and its short form delphi read them. Both mol2 keywords set radii and charges here, which is
  // not so when reading to a list.
  const std::vector<Case> cases = {
      {pdb, "pdb", 2, 1, {}, {}},
      {pdb, "delphi_pdb", 2, 1, {1.5f, 1.7f}, {-0.5f, 0.25f}},
      {pdb, "delphi", 2, 1, {1.5f, 1.7f}, {-0.5f, 0.25f}},
      {mol2, "mol2", 2, 0, {1.7f, 1.9f}, {-0.12f, -0.2f}},
      {mol2, "mol2_charged", 2, 0, {1.7f, 1.9f}, {-0.12f, -0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    int molecule = 0;
    int result = -1;
    printed([&] { result = read_molecule_file(c.path.c_str(), c.keyword, &molecule); });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(atoms_of(molecule), c.atoms);
    EXPECT_EQ(file_name(molecule), c.path);
    int bonds = 0;
    vq_get_molecule_bond_number(&bonds, molecule);
    EXPECT_EQ(bonds, c.bonds);
    EXPECT_EQ(vq_has_molecule_radii(molecule), c.radii.empty() ? 0 : 1);
    if (!c.radii.empty()) {
      EXPECT_EQ(floats(vq_molecule_radii_pointer(molecule), 2), c.radii);
      EXPECT_EQ(floats(vq_molecule_charges_pointer(molecule), 2), c.charges);
    }
    // What the readers handed back is gone; the molecule's fields stay.
    EXPECT_EQ(get_named_array("atoms", molecule), nullptr);
    // The reader's working arrays must not stay in the molecule's table once its fields are set.
    EXPECT_EQ(get_named_array("read:read_molecule_file", molecule), nullptr);
    vq_delete_molecule(molecule);
  }
}

TEST_F(MoleculeLists, ReadMoleculeFileFailuresKeepTheMolecule) {
  const std::string pdb = file("in.pdb", kN);
  // Keywords have to match exactly: upper case, a trailing blank and a near miss are all refused.
  for (const char* keyword : {"PDB", "pdb ", "mol2_charge", ""}) {
    SCOPED_TRACE(keyword);
    int molecule = 0;
    EXPECT_EQ(read_molecule_file(pdb.c_str(), keyword, &molecule), 0);
    // The handle is set even though the read failed, so the caller is left with an empty molecule.
    EXPECT_NE(vlt::toolkit::molecule_record_of(molecule), nullptr);
    EXPECT_EQ(vq_has_molecule_atom_number(molecule), 0);
  }
  int molecule = 0;
  const std::string missing = dir_ / "missing.pdb";
  printed([&] { EXPECT_EQ(read_molecule_file(missing.c_str(), "pdb", &molecule), 0); });
  EXPECT_NE(vlt::toolkit::molecule_record_of(molecule), nullptr);
  // A refused mol2 file fails the read too.
  const std::string bad = file("bad.mol2", mol2_molecule({"1 C 0 0"}));
  // The atom line stops after its second coordinate.
  printed([&] { EXPECT_EQ(read_molecule_file(bad.c_str(), "mol2", &molecule), 0); });
  EXPECT_EQ(vq_has_molecule_atom_number(molecule), 0);
}

TEST_F(MoleculeLists, OneFileToAListPerTerSegment) {
  const std::string pdb = file("two.pdb", kN + "TER\n" + kCa + kO);
  int list = 0;
  ASSERT_EQ(read_molecule_file_to_list(pdb.c_str(), "pdb", &list), 1);
  const std::vector<int> made = items(list);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(file_name(made[0]), pdb);
  // The first segment keeps the path of the file; the second gets its number placed before the
  // extension.
  EXPECT_EQ(file_name(made[1]), dir_ / "two_2.pdb");
  EXPECT_EQ(atoms_of(made[1]), 2);
  EXPECT_EQ(vq_has_molecule_radii(made[0]), 0);

  ASSERT_EQ(read_molecule_file_to_list(pdb.c_str(), "delphi_pdb", &list), 1);
  ASSERT_EQ(items(list).size(), 2u);
  // Item 1 is the segment after TER, and its second atom is the oxygen with charge -0.125.
  EXPECT_FLOAT_EQ(vq_molecule_charges_pointer(items(list)[1])[1], -0.125f);
  EXPECT_EQ(get_named_array("atoms", list), nullptr);

  const std::string mol2 = file("two.mol2", mol2_molecule({kMol2Carbon}) + mol2_molecule({kMol2Chlorine}));
  ASSERT_EQ(read_molecule_file_to_list(mol2.c_str(), "mol2", &list), 1);
  ASSERT_EQ(items(list).size(), 2u);
  // Here plain mol2 leaves the radii unset, unlike read_molecule_file with the same keyword;
  // mol2_charged is needed to get them.
  EXPECT_EQ(vq_has_molecule_radii(items(list)[1]), 0);
  printed([&] { ASSERT_EQ(read_molecule_file_to_list(mol2.c_str(), "mol2_charged", &list), 1); });
  ASSERT_EQ(items(list).size(), 2u);
  EXPECT_FLOAT_EQ(vq_molecule_radii_pointer(items(list)[1])[0], 1.9f);

  // The short form delphi is known to read_molecule_file but not here. The caller still gets a
  // list, an empty one.
  EXPECT_EQ(read_molecule_file_to_list(pdb.c_str(), "delphi", &list), 0);
  EXPECT_TRUE(items(list).empty());
}

class MoleculeListFiles : public MoleculeLists {
 protected:
  // Each path ends in a newline because a last line without one would not be read. The comment
  // line on top has to be skipped by the reader.
  std::string name_list(const std::vector<std::string>& paths) {
    std::string text = "! molecules\n";
    for (const std::string& path : paths) text += path + "\n";
    return file("names.txt", text);
  }
};

TEST_F(MoleculeListFiles, PdbFilesNamedByTitlesOrByFile) {
  const std::string titled =
      file("titled.pdb", "COMPND    FIRST\nCOMPND    SECOND\n" + kN + "TER\n" + kCa + "TER\n" + kO);
  const std::string plain = file("plain.pdb", kO);
  const std::string missing = dir_ / "missing.pdb";
  int list = 0;
  int result = -1;
  // The missing pdb file in the middle is passed over and the load still succeeds: three molecules
  // from titled and one from plain make four.
  printed([&] { result = read_molecule_list_file(name_list({titled, missing, plain}).c_str(), "pdb", &list); });
  ASSERT_EQ(result, 1);
  const std::vector<int> made = items(list);
  ASSERT_EQ(made.size(), 4u);
  // Titles are handed out to the segments in order. The third segment has none of its own, so the
  // last title is used again with a number, while a file without titles gives its path.
  EXPECT_EQ(file_name(made[0]), "FIRST");
  EXPECT_EQ(file_name(made[1]), "SECOND");
  EXPECT_EQ(file_name(made[2]), "SECOND_2");
  EXPECT_EQ(file_name(made[3]), plain);
  EXPECT_EQ(vq_has_molecule_radii(made[3]), 0);
  // Every array of the load is gone from the list's table.
  for (const char* name : {"alist", "nlist", "file_list.pos", "file_list.file", "pdb_atoms", "mol_names"})
    EXPECT_EQ(get_named_array(name, list), nullptr) << name;

  printed([&] { result = read_molecule_list_file(name_list({plain, titled}).c_str(), "delphi_pdb", &list); });
  ASSERT_EQ(result, 1);
  // The order follows the name list, so plain.pdb now comes first and the last segment of
  // titled.pdb is item 3; both hold the oxygen.
  ASSERT_EQ(items(list).size(), 4u);
  EXPECT_FLOAT_EQ(vq_molecule_radii_pointer(items(list)[0])[0], 1.6f);
  EXPECT_FLOAT_EQ(vq_molecule_charges_pointer(items(list)[3])[0], -0.125f);
}

TEST_F(MoleculeListFiles, Mol2FilesOneMoleculeEach) {
  const std::string a = file("a.mol2", mol2_molecule({kMol2Carbon}) + mol2_molecule({kMol2Chlorine}));
  const std::string b = file("b.mol2", mol2_molecule({kMol2Chlorine}));
  const std::string names = name_list({a, b});
  for (const char* keyword : {"mol2", "mol2_charged"}) {
    SCOPED_TRACE(keyword);
    int list = 0;
    int result = -1;
    printed([&] { result = read_molecule_list_file(names.c_str(), keyword, &list); });
    ASSERT_EQ(result, 1);
    const std::vector<int> made = items(list);
    ASSERT_EQ(made.size(), 2u);
    // The file a.mol2 has two molecule sections, but a name list makes one molecule per file, so
    // the atoms of both end up in one.
    EXPECT_EQ(atoms_of(made[0]), 2);
    EXPECT_EQ(file_name(made[0]), a);
    EXPECT_EQ(file_name(made[1]), b);
    EXPECT_EQ(floats(vq_molecule_radii_pointer(made[0]), 2), (std::vector<float>{1.7f, 1.9f}));
    EXPECT_FLOAT_EQ(vq_molecule_charges_pointer(made[1])[0], -0.2f);
  }
  const int list = vq_make_list();
  printed([&] { ASSERT_EQ(load_molecule_list_file(names.c_str(), "mol2_charge", list), 1); });
  ASSERT_EQ(items(list).size(), 2u);
  // With mol2_charge the radii and charges are zero. The radii still count as set, so asking
  // whether a molecule has radii does not tell whether they are usable.
  EXPECT_EQ(vq_molecule_has_nonzero_radii(items(list)[0]), 0);
  EXPECT_EQ(vq_has_molecule_radii(items(list)[0]), 1);
  EXPECT_EQ(vq_molecule_has_nonzero_charges(items(list)[1]), 0);
  // "mol2_charge" is only for the loader itself.
  int other = 0;
  // The public reader refuses the keyword but still hands back a new, empty list.
  EXPECT_EQ(read_molecule_list_file(names.c_str(), "mol2_charge", &other), 0);
  EXPECT_TRUE(items(other).empty());
}

TEST_F(MoleculeListFiles, ShortcutsAndFailures) {
  const std::string pdb = file("one.pdb", kN + kCa);
  const int list = vq_make_list();
  EXPECT_EQ(load_pdb_list_file(name_list({pdb}).c_str(), list), 1);
  // Loading adds to the list and leaves earlier items alone: the first molecule stays without
  // radii, the second has them.
  EXPECT_EQ(load_delphi_pdb_list_file(name_list({pdb}).c_str(), list), 1);
  ASSERT_EQ(items(list).size(), 2u);
  EXPECT_EQ(vq_has_molecule_radii(items(list)[0]), 0);
  EXPECT_EQ(vq_has_molecule_radii(items(list)[1]), 1);

  // An empty name list loads nothing and fails nothing.
  EXPECT_EQ(load_pdb_list_file(file("empty.txt", "! nothing\n").c_str(), list), 1);
  EXPECT_EQ(items(list).size(), 2u);

  const std::string missing = dir_ / "missing.txt";
  printed([&] { EXPECT_EQ(load_pdb_list_file(missing.c_str(), list), 0); });
  EXPECT_EQ(last_warning(), "list file not read properly/existing\n");

  // A refused mol2 file adds no molecule of any file.
  const std::string good = file("good.mol2", mol2_molecule({kMol2Carbon}));
  const std::string bad = file("bad.mol2", mol2_molecule({"1 C 0 0"}));
  // The good file comes first and is still not added, so all mol2 files must be read before the
  // list is changed. The working arrays are removed on this path too.
  printed([&] { EXPECT_EQ(load_mol2_list_file(name_list({good, bad}).c_str(), list), 0); });
  EXPECT_EQ(items(list).size(), 2u);
  EXPECT_EQ(get_named_array("alist", list), nullptr);

  // A handle that exists but is no list gives 0, an unknown one -1.
  EXPECT_EQ(load_pdb_list_file(name_list({pdb}).c_str(), owner_), 0);  // no list
  EXPECT_EQ(load_pdb_list_file(name_list({pdb}).c_str(), 12345), -1);
}

TEST_F(MoleculeListFiles, UnopenableMol2FileEndsTheProcess) {
  const std::string names = name_list({dir_ / "missing.mol2"});
  int list = 0;
  // The call runs in a child process, since it would end the test program. The match looks at
  // standard error only, so standard output is sent there first. The exit code is 0 in spite of
  // the failure, which leaves the message as the only sign of it.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        read_molecule_list_file(names.c_str(), "mol2", &list);
      },
      testing::ExitedWithCode(0), "Cannot open file .*missing\\.mol2");
}

}  // namespace
