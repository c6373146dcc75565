/*
 * Exercises the PDB readers end to end: each test builds lines with text at exact columns, hands
 * them to a reader as a file, and checks the records, value arrays, messages and warnings that
 * come back. The shared fixture writes the file, captures what the reader prints and gathers its
 * outputs, and a second helper carries CONECT pairs on through molecule building to the final
 * bonds. Result arrays are named arrays held under the fixture's owner, so tests also look them up
 * by name or size to check allocation. Warning and error counts accumulate across reads, so tests
 * compare them with a value taken just before the call.
 */
#include "toolkit/molecules/text_files/pdb_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_file_test_base.h"
#include "tests/toolkit/molecules/pdb_test_molecules.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace {

using vlt::toolkit::field_text;
using vlt_test::printed;

// The standard atom line, checked by hand: serial 1 in columns 7-11, N in
// column 14, ALA in 18-20, chain A in 22, residue 1 in 26, x, y, z in 31-54.
const std::string kStandardLine = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N";

// A line of blanks with texts placed at 1-based columns.
std::string at_columns(std::initializer_list<std::pair<int, std::string>> fields) {
  // The line grows just far enough for each text: N at column 14 needs 13 + 1 = 14 characters and
  // lands at index 13. Since it is never shortened, fields may come in any order, and a later text
  // overwrites an earlier one where they overlap.
  std::string line;
  for (const auto& [column, text] : fields) {
    const std::size_t end = static_cast<std::size_t>(column - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  return line;
}

// The serial starts at column 7 and is left-aligned, so up to five digits stay within 7-11. The
// coordinates text starts at column 31; three 8-wide numbers fill 31-54, and anything appended
// after them, such as a radius and charge, begins at column 55.
std::string atom_at(int serial, const std::string& name, const std::string& coordinates) {
  return at_columns(
      {{1, "ATOM"}, {7, std::to_string(serial)}, {14, name}, {18, "ALA"}, {22, "A"}, {26, "1"}, {31, coordinates}});
}

// The queue keeps its texts in one character buffer, with last as the offset of the newest one.
// The count is tested first because that offset names no message while the queue is empty.
std::string last_warning() {
  const auto& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

class PdbReader : public molecule_testing::MoleculeFileTest {
 protected:

  // The starting values of -9 and -1 are ones a reader is not expected to return, so an output
  // that was left alone can be told from one set to 0. The pointers are borrowed: the arrays
  // belong to the owner object and are not freed here.
  struct Read {
    int result = -9;
    pdb_atom_record* records = nullptr;
    int count = -1;
    float* radii = nullptr;
    float* charges = nullptr;
    int* pairs = nullptr;
    int pair_count = -1;
    std::string printed;
  };

  // Writes the text to in.pdb and runs the single-file reader on it under the output capture. The
  // mode is passed through unchanged; its sign and value decide whether TER lines are kept and
  // where radii and charges come from. CONECT pairs are requested only when bonds is set.
  Read read(const std::string& text, int mode, bool bonds = false) {
    const std::string path = file("in.pdb", text);
    Read got;
    got.printed = printed([&] {
      got.result = read_pdb_file(owner_, path.c_str(), mode, &got.records, &got.count, &got.radii, &got.charges,
                                 bonds ? 1 : 0, &got.pairs, &got.pair_count);
    });
    return got;
  }

  // Puts atom lines with serials 1 to atoms ahead of the CONECT text, so a serial s becomes atom
  // index s - 1 in the molecule. Each returned bond is {lower index, higher index, order} in the
  // cases tested here; a failed bond count query gives an empty list.
  std::vector<std::vector<int>> bonds_from(const std::string& text, int atoms) {
    std::string lines;
    for (int i = 1; i <= atoms; ++i) lines += atom_at(i, "C", "   0.000   0.000   0.000") + "\n";
    const Read got = read(lines + text, 0, true);
    const int molecule = vq_make_molecule();
    pdb_array_to_molecule(molecule, got.records, got.count);
    EXPECT_EQ(make_bonds_from_conect(got.pairs, got.pair_count, molecule), 1);
    int b = 0;
    if (vq_get_molecule_bond_number(&b, molecule) != 1) return {};
    // Bonds come back flat, three integers each: with b = 2 the array holds 6, and the second bond
    // is in elements 3 to 5.
    std::vector<int> flat(static_cast<std::size_t>(3 * b));
    vq_get_molecule_bonds(flat.data(), molecule);
    std::vector<std::vector<int>> bonds;
    for (int i = 0; i < b; ++i) bonds.push_back({flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]});
    return bonds;
  }

};

TEST_F(PdbReader, ReadsTheStandardAtomLine) {
  const Read got = read(kStandardLine + "\nEND\n", 0);
  ASSERT_EQ(got.result, 1);
  ASSERT_EQ(got.count, 1);
  const pdb_atom_record& atom = got.records[0];
  EXPECT_EQ(atom.serial_number, 1);
  // The atom name keeps its trailing blanks from columns 14-17, while the residue name and chain
  // compare without padding.
  EXPECT_EQ(field_text(atom.atom_name), "N   ");
  EXPECT_EQ(field_text(atom.residue_name), "ALA");
  EXPECT_EQ(field_text(atom.chain), "A");
  EXPECT_EQ(atom.residue_number, 1);
  EXPECT_FLOAT_EQ(atom.x, 11.104f);
  EXPECT_FLOAT_EQ(atom.y, 6.134f);
  EXPECT_FLOAT_EQ(atom.z, -6.504f);
  EXPECT_EQ(atom.record_kind, vlt::toolkit::kRecordAtom);
  EXPECT_EQ(got.radii, nullptr);  // kind 0 hands back no values
  EXPECT_EQ(get_named_array("atoms", owner_), got.records);
}

TEST_F(PdbReader, NameColumnsOfTheTwoReaders) {
  // Residue K right-aligned in 18-20, atom name CA from column 14.
  const std::string line =
      at_columns({{1, "HETATM"}, {7, "    2"}, {14, "CA"}, {20, "K"}, {22, "B"}, {31, "   1.000   2.000   3.000"}});
  const Read got = read(line + "\n", 0);
  ASSERT_EQ(got.count, 1);
  EXPECT_EQ(field_text(got.records[0].residue_name), "K");
  EXPECT_EQ(field_text(got.records[0].atom_name), "CA  ");
  EXPECT_EQ(got.records[0].record_kind, vlt::toolkit::kRecordHetatm);

  // Without an atom name the several-file reader names it U, blank-padded,
  // and looks for the residue from column 16.
  const std::string unnamed = at_columns({{1, "ATOM"}, {7, "    3"}, {18, "GLY"}, {31, "   1.000   2.000   3.000"}});
  const std::string path = file("k.pdb", line + "\n" + unnamed + "\n");
  // The list of names is one string in which each name ends with a zero byte. The offsets array
  // has one entry more than there are files, the last being the total length, so one file needs
  // two offsets.
  const std::string names = path + '\0';
  const int offsets[2] = {0, static_cast<int>(names.size())};
  pdb_atom_record* records = nullptr;
  int count = 0;
  int cumulative = -1;
  printed([&] { read_pdbs(owner_, 1, names.data(), offsets, &records, &count, &cumulative, 0, nullptr, nullptr); });
  ASSERT_EQ(count, 2);
  EXPECT_EQ(field_text(records[0].residue_name), "K B");  // K, column 21 and the chain
  EXPECT_EQ(field_text(records[0].atom_name), "CA  ");
  EXPECT_EQ(field_text(records[0].chain), "B");
  EXPECT_EQ(field_text(records[1].atom_name), "U   ");
  EXPECT_EQ(field_text(records[1].residue_name), "GLY");
}

// The insertion letter in column 27 must spoil neither the residue number before it nor the x
// coordinate after it. A line with nothing but coordinates is still an atom: its missing fields
// get defaults, with residue number 1 but serial 0.
TEST_F(PdbReader, InsertionCodesAndBlankFields) {
  const std::string insertion = at_columns({{1, "ATOM"},
                                            {7, "    3"},
                                            {14, "N"},
                                            {18, "GLY"},
                                            {22, "A"},
                                            {23, "   2"},
                                            {27, "A"},
                                            {31, "  12.000   7.000  -8.000"}});
  const std::string blank = at_columns({{1, "ATOM"}, {31, "   1.000   2.000   3.000"}});
  const Read got = read(insertion + "\n" + blank + "\n", 0);
  ASSERT_EQ(got.count, 2);
  EXPECT_EQ(got.records[0].residue_number, 2);
  EXPECT_FLOAT_EQ(got.records[0].x, 12.0f);
  EXPECT_FLOAT_EQ(got.records[0].z, -8.0f);
  const pdb_atom_record& unnamed = got.records[1];
  EXPECT_EQ(field_text(unnamed.atom_name), "U");
  EXPECT_EQ(field_text(unnamed.residue_name), "UNK");
  EXPECT_EQ(field_text(unnamed.chain), "U");
  EXPECT_EQ(unnamed.residue_number, 1);
  EXPECT_EQ(unnamed.serial_number, 0);
  EXPECT_EQ(got.printed,
            "NB: One atom had no name field and so was given the name U by default\n"
            "NB: One atom had no residue name field and so was given the name UNK by default\n");
  // The tally starts afresh with each read: two unnamed atoms here report 2, not 3, although the
  // previous read already met one. The wording also changes from singular to plural.
  EXPECT_EQ(read(blank + "\n" + blank + "\n", 0).printed,
            "NB: 2 atoms had no name fields and so were given the name U by default\n"
            "NB: 2 atoms had no residue name fields and so were given the name UNK by default\n");
}

TEST_F(PdbReader, TerLinesKeptOnlyByNegativeModes) {
  const std::string delphi_a = atom_at(1, "N", "   1.000   2.000   3.000  1.50 -0.500");
  const std::string delphi_b = atom_at(2, "O", "   4.000   5.000   6.000  1.60  0.250");
  // The TER line carries a serial and numbers of its own, so the zeros expected below show that
  // they are not copied into the record.
  const std::string text = delphi_a + "\nTER       3      ALA A   1  9.0 9.0 9.0\n" + delphi_b + "\n";
  EXPECT_EQ(read(text, 0).count, 2);
  EXPECT_EQ(read(text, 1).count, 2);
  const Read kept = read(text, -2);
  ASSERT_EQ(kept.count, 3);
  // A kept TER line takes a slot in all the parallel arrays. It sits at index 1 with zero radius
  // and charge, which moves the O atom's charge of 0.25 to index 2 and makes the charges array 3
  // floats, or 12 bytes.
  const pdb_atom_record& ter = kept.records[1];
  EXPECT_EQ(field_text(ter.atom_name), "TER");
  // The bytes after TER are zeros, unlike an ordinary atom name, which is filled out with blanks.
  EXPECT_EQ(ter.atom_name[3], 0);
  EXPECT_EQ(ter.atom_name[4], 0);
  EXPECT_EQ(field_text(ter.residue_name), "TER");
  EXPECT_EQ(field_text(ter.chain), "T");
  EXPECT_EQ(ter.x, 0.0f);
  EXPECT_EQ(ter.serial_number, 0);
  EXPECT_EQ(ter.record_kind, vlt::toolkit::kRecordTer);
  EXPECT_FLOAT_EQ(kept.radii[0], 1.5f);
  EXPECT_EQ(kept.radii[1], 0.0f);
  EXPECT_EQ(kept.charges[1], 0.0f);
  EXPECT_FLOAT_EQ(kept.charges[2], 0.25f);
  EXPECT_EQ(named_array_bytes(owner_, kept.charges), 3 * 4);
  EXPECT_EQ(read(text, -1).count, 3);
}

TEST_F(PdbReader, KindTwoHandsBackZerosInPlaceOfOldArrays) {
  float* old_radii = static_cast<float*>(malloc_Z_array(owner_, 4, sizeof(float), "old radii", nullptr));
  const std::string path = file("two.pdb", kStandardLine + "\n" + kStandardLine + "\n");
  pdb_atom_record* records = nullptr;
  int count = 0;
  float* radii = old_radii;
  float* charges = nullptr;
  ASSERT_EQ(read_pdb_atoms(owner_, path.c_str(), 2, &records, &count, &radii, &charges), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(named_array_bytes(owner_, radii), 8);
  EXPECT_EQ(radii[1], 0.0f);
  EXPECT_EQ(charges[0], 0.0f);
  EXPECT_EQ(get_named_array("old radii", owner_), nullptr);  // freed
}

TEST_F(PdbReader, ConectPairsBecomeBonds) {
  struct Case {
    std::string conect;
    std::vector<std::vector<int>> bonds;
  };
  // Bonds are listed in the order their pairs first appear, with the lower index first: "2 3 1"
  // gives {1, 2} and then {0, 1}. An atom paired with itself gives no bond, and a CONECT line
  // without numbers adds nothing.
  const Case cases[] = {
      {"CONECT    1    2\nCONECT    2    1\n", {{0, 1, 1}}},
      {"CONECT    1    2    2\nCONECT    2    1    1\n", {{0, 1, 2}}},
      // The order is the larger of the two sides' counts, whichever side
      // lists the pair more often, and whichever is seen first.
      {"CONECT    1    2\nCONECT    2    1    1\n", {{0, 1, 2}}},
      {"CONECT    1    2    2\nCONECT    2    1\n", {{0, 1, 2}}},
      {"CONECT    2    1    1    1\nCONECT    1    2\n", {{0, 1, 3}}},
      {"CONECT    3    3\n", {}},
      {"CONECT    2    3    1\nCONECT    1    2\n", {{1, 2, 1}, {0, 1, 1}}},
      {"CONECT    1    2    0    3\n", {{0, 1, 1}}},  // a zero ends the line
      {"CONECT\r\nCONECT    1    3\r\n", {{0, 2, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(bonds_from(c.conect, 3), c.bonds) << c.conect;

  // Only the bad pair is lost: 1-9 is dropped because there are three atoms, and 1-2 from the same
  // line still becomes a bond. One warning covers the call and carries the number of dropped
  // pairs.
  const int warnings = warning_count();
  EXPECT_EQ(bonds_from("CONECT    1    9    2\n", 3), (std::vector<std::vector<int>>{{0, 1, 1}}));
  EXPECT_EQ(warning_count(), warnings + 1);
  EXPECT_EQ(last_warning(), "1 CONECT pairs name no atom of the molecule (1 to 3) and were dropped\n");
}

TEST_F(PdbReader, AConectLineGivesAllItsPairsUpToABadToken) {
  // 37 numbers on one 80-column line: 36 pairs.
  std::string full = "CONECT";
  // The digits run 1 to 9 and repeat, so the 37th is 36 % 9 + 1 = 1. Six letters, 37 digits and 36
  // blanks make 79 characters, which stays inside the 80 columns that are read.
  for (int i = 0; i < 37; ++i) full += std::to_string(i % 9 + 1) + (i < 36 ? " " : "");
  ASSERT_LE(full.size(), 80u);
  const Read got = read(full + "\nCONECT    4    5   x6    7\n", 0, true);
  // Each number after the first is paired with the first, and pair k occupies elements 2k and 2k +
  // 1. The 36 pairs of the full line therefore end at element 71, and 4-5 follows at 72 and 73.
  // The bad token x6 stops its line, so 7 is not paired.
  ASSERT_EQ(got.pair_count, 36 + 1);
  EXPECT_EQ(got.pairs[0], 1);
  EXPECT_EQ(got.pairs[71], 1);  // the 37th number
  EXPECT_EQ(got.pairs[72], 4);
  EXPECT_EQ(got.pairs[73], 5);
  EXPECT_EQ(last_warning(),
            "line 2 of " + dir_ / "in.pdb" + ": CONECT field x6 is not an integer; rest of the line skipped\n");

  int pairs[2 * 40] = {};
  // The parser appends after the pairs already counted. Starting at 1 leaves the first pair's two
  // elements alone, so the 36 new pairs begin at element 2 and bring the count to 37.
  int pair_count = 1;
  EXPECT_EQ(parse_conect_fields((full + "  99 98 97").c_str(), pairs, &pair_count), 1);  // past column 80
  EXPECT_EQ(pair_count, 37);
  EXPECT_EQ(pairs[2], 1);
  EXPECT_EQ(pairs[3], 2);
  // A leading plus sign is accepted, and 14.5 ends the line without making the call fail. The one
  // new pair is number 38, stored in elements 74 and 75.
  EXPECT_EQ(parse_conect_fields("CONECT   12  +13  14.5", pairs, &pair_count), 1);
  EXPECT_EQ(pair_count, 38);
  EXPECT_EQ(pairs[75], 13);
}

TEST_F(PdbReader, ManyAtomsComeBackInFileOrder) {
  std::string text;
  for (int i = 1; i <= 2500; ++i) {
    char xyz[32];
    // Three 8-wide numbers fill columns 31-54 exactly, and the 24 characters and closing zero fit
    // the buffer. The remainder keeps z at 999.5 or less; the last atom has 2500 % 1000 + 0.5 =
    // 500.5.
    std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", 1.0, 2.0, i % 1000 + 0.5);
    text += atom_at(i, "CA", xyz) + "\n";
  }
  const Read got = read(text, 0);
  ASSERT_EQ(got.count, 2500);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(got.records[i].serial_number, i + 1);
  EXPECT_FLOAT_EQ(got.records[2499].z, 500.5f);
  // The finished array has no spare room at its end: 36 bytes for each of the 2500 records.
  EXPECT_EQ(named_array_bytes(owner_, got.records), 2500 * 36);
}

TEST_F(PdbReader, MalformedLinesAreSkippedWithAWarning) {
  struct Case {
    std::string line;
    int mode;
    std::string warning;  // after "line 2 of <path>: "; empty when the atom is read
  };
  const std::string no_xyz = ": columns 27-54 do not hold three coordinates; atom skipped\n";
  // Text after column 54 matters only when radii and charges are wanted, so 150 trailing letters
  // are accepted in kind 0, while a radius without a charge rejects the atom in kind 1. Strings
  // with zero bytes are built with an explicit length, since a plain literal would end at the
  // first zero.
  const Case cases[] = {
      {"ATOM      1  N   ALA A   1      11.104", 0, no_xyz},
      {"ATOM", 0, no_xyz},
      {atom_at(1, "N", "   1.000     nan   3.000"), 0, no_xyz},
      {atom_at(1, "N", "   1.000   2.000   3.000  1.50"), 1, ": no radius and charge after column 54; atom skipped\n"},
      {atom_at(1, "N", "   1.000   2.000   3.000") + std::string(150, 'x'), 0, ""},
      {atom_at(1, "N", "   1.000   2.000   3.000") + std::string("\0\0\0", 3), 1,
       ": no radius and charge after column 54; atom skipped\n"},
      {std::string("ATOM\0\0\0\0\0\0\0", 11) + "N", 0, no_xyz},
  };
  for (const Case& c : cases) {
    const int warnings = warning_count();
    const Read got = read(kStandardLine + "\n" + c.line + "\n" + kStandardLine + "\n", c.mode == 1 ? 1 : 0);
    ASSERT_EQ(got.result, 1);
    if (c.warning.empty()) {
      EXPECT_EQ(got.count, 3) << c.line;
      EXPECT_EQ(warning_count(), warnings);
    } else {
      EXPECT_EQ(got.count, 2) << c.line;
      EXPECT_EQ(last_warning(), "line 2 of " + dir_ / "in.pdb" + c.warning);
    }
  }
}

// An unterminated last line is dropped with a warning even when it is a complete atom. An empty
// file counts as success: the result is 1, the count is written as 0 and no record array is made.
TEST_F(PdbReader, ALastLineWithoutNewlineIsNotRead) {
  const Read got = read(kStandardLine + "\n" + kStandardLine, 0);
  EXPECT_EQ(got.count, 1);
  EXPECT_EQ(last_warning(), "last line of " + dir_ / "in.pdb" + " has no newline and was not read\n");
  const Read empty = read("", 0);
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.records, nullptr);
}

// A failed open must return 0 before any output is touched: the count keeps its -1 and no atoms
// array is left under the owner.
TEST_F(PdbReader, AFileThatCannotBeOpenedLeavesNothing) {
  const std::string missing = dir_ / "missing.pdb";
  pdb_atom_record* records = nullptr;
  int count = -1;
  int result = -9;
  const std::string out = printed([&] {
    result = read_pdb_file(owner_, missing.c_str(), 1, &records, &count, nullptr, nullptr, 1, nullptr, nullptr);
  });
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("Cannot open file " + missing + "\n"), std::string::npos);
  EXPECT_EQ(get_named_array("atoms", owner_), nullptr);
  EXPECT_EQ(count, -1);
}

TEST_F(PdbReader, SeveralFilesIntoOneArray) {
  const std::string first = file("a.pdb", atom_at(1, "N", "   1.000   2.000   3.000  1.50 -0.500") + "\n" +
                                              atom_at(2, "CA", "   1.000   2.000   3.000  1.70  0.500") + "\n");
  const std::string empty = file("empty.pdb", "REMARK nothing\n");
  const std::string third = file("c.pdb", atom_at(7, "O", "   1.000   2.000   3.000  1.60  0.250") + "\n");
  const std::string missing = dir_ / "missing.pdb";
  std::string names;
  std::vector<int> offsets;
  // Each offset is taken before its name is appended, so it points at the name's first character.
  // The total length pushed after the loop makes five offsets for four files.
  for (const std::string& name : {first, missing, empty, third}) {
    offsets.push_back(static_cast<int>(names.size()));
    names += name + '\0';
  }
  offsets.push_back(static_cast<int>(names.size()));
  pdb_atom_record* records = nullptr;
  int count = 0;
  int cumulative[4] = {-1, -1, -1, -1};
  float* radii = nullptr;
  float* charges = nullptr;
  int result = 0;
  const std::string out = printed([&] {
    result = read_pdbs(owner_, 4, names.data(), offsets.data(), &records, &count, cumulative, -2, &radii, &charges);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(count, 3);
  // Each entry is the running number of atoms up to and including that file, so the missing and
  // empty files repeat the 2 before them. The atoms of the last file are those from index 2 up to,
  // but not including, 3.
  EXPECT_EQ(cumulative[0], 2);
  EXPECT_EQ(cumulative[1], 2);
  EXPECT_EQ(cumulative[2], 2);
  EXPECT_EQ(cumulative[3], 3);
  EXPECT_EQ(records[2].serial_number, 7);
  EXPECT_FLOAT_EQ(radii[1], 1.7f);
  EXPECT_FLOAT_EQ(charges[2], 0.25f);
  // Kind -2 is reported as type 1 and reads radii and charges from the lines, unlike kind 2, which
  // gives zeros.
  EXPECT_TRUE(out.starts_with("in read_pdbs type is 1\n")) << out;
  EXPECT_NE(out.find("Cannot open file " + missing + "|\n"), std::string::npos);
  EXPECT_NE(out.find("WARNING: no atoms read from file " + empty + "\n"), std::string::npos);

  // An offset outside the list's characters names no file.
  const int bad_offsets[2] = {500, static_cast<int>(names.size())};
  const int errors = error_count();
  printed([&] { read_pdbs(owner_, 1, names.data(), bad_offsets, &records, &count, cumulative, 0, nullptr, nullptr); });
  // A bad offset is logged as one error, and the count and running total are reset to 0 rather
  // than keeping the 3 and 2 of the previous call.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cumulative[0], 0);
  EXPECT_EQ(error_count(), errors + 1);
}

TEST_F(PdbReader, AppendingFilesGrowsTheArraysAndKeepsTitles) {
  const std::string a =
      file("a.pdb", "COMPND    LYSOZYME\n" + atom_at(1, "N", "   1.000   2.000   3.000  1.50 -0.500") +
                        "\nCOMPND   2 CHAIN A\n");
  const std::string b = file("b.pdb", "COMPND\n" + atom_at(2, "O", "   4.000   5.000   6.000  1.60  0.250") + "\n" +
                                          atom_at(3, "C", "   7.000   8.000   9.000  1.70  0.125") + "\n");
  pdb_atom_record* records = nullptr;
  float* radii = nullptr;
  float* charges = nullptr;
  char* names = nullptr;
  // The atom total and the title bytes grow from call to call, while name_count is the number of
  // titles in the latest file: 2 after the first, 1 after the second. The count passed by value
  // tells the reader where to append, so it must be the total so far.
  int total = 0, name_count = 0, names_bytes = 0;
  ASSERT_EQ(
      append_pdb_file(owner_, a.c_str(), 1, &records, &total, 0, &names, &name_count, &names_bytes, &radii, &charges),
      1);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(name_count, 2);
  ASSERT_EQ(append_pdb_file(owner_, b.c_str(), 1, &records, &total, total, &names, &name_count, &names_bytes, &radii,
                            &charges),
            1);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(name_count, 1);
  // Titles are stored end to end, each closed by a zero byte: 9 bytes for LYSOZYME, 10 for "2
  // CHAIN A" and 1 for the blank title, 20 in all. The escape is written as three octal digits so
  // that the following 2 is read as a character of the title.
  EXPECT_EQ(std::string(names, static_cast<std::size_t>(names_bytes)), std::string("LYSOZYME\0002 CHAIN A\0\0", 20));
  EXPECT_EQ(records[0].serial_number, 1);
  EXPECT_EQ(records[2].serial_number, 3);
  EXPECT_FLOAT_EQ(radii[0], 1.5f);
  EXPECT_FLOAT_EQ(charges[2], 0.125f);
  EXPECT_EQ(get_named_array("pdb_atoms", owner_), records);
  EXPECT_EQ(get_named_array("mol_names", owner_), names);

  // A failed append returns 0 and leaves the atom total and the title bytes as they were, so the
  // caller can carry on with the next file.
  const std::string missing = dir_ / "missing.pdb";
  printed([&] {
    EXPECT_EQ(append_pdb_file(owner_, missing.c_str(), 1, &records, &total, total, &names, &name_count, &names_bytes,
                              &radii, &charges),
              0);
  });
  EXPECT_EQ(total, 3);
  EXPECT_EQ(names_bytes, 20);
}

}  // namespace
