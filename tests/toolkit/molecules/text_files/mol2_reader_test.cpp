/*
 * Exercises the mol2 readers, the radius lookup by atom name, and the writer that puts new
 * coordinates into an existing mol2 file. The readers turn atom lines into PDB atom records plus
 * optional charge and radius arrays kept in the owner's memory table. A mode number decides which
 * arrays come back and, when negative, adds TER records between molecules. Bad input has to leave
 * the output arguments, the owner's table and the output file as they were.
 */
#include "toolkit/molecules/text_files/mol2_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_file_test_base.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

using vlt::toolkit::field_text;
using vlt_test::printed;

std::string molecule(const std::string& name, const std::vector<std::string>& atoms) {
  std::string text =
      "@<TRIPOS>MOLECULE\n" + name + "\n" + std::to_string(atoms.size()) + " 0 1 0 0\nSMALL\nUSER_CHARGES\n";
  text += "@<TRIPOS>ATOM\n";
  for (const std::string& atom : atoms) text += atom + "\n";
  return text + "@<TRIPOS>BOND\n     1     1     2    1\n";
}

// The atom line of the usual example: C1 at (0, 1, 2), aromatic carbon.
const std::string kCarbon = "      1 C1          0.0000    1.0000    2.0000 C.ar    1  LIG1       -0.1200";
const std::string kOxygen = "      2 O2          1.5000   -2.2500    3.0000 O.2     1  LIG1       -0.5000";
// Its id is 1 again because it serves as the first atom of a second molecule. The type N.pl3 has
// to be cut at the dot to give the element.
const std::string kNitrogen = "      1 N1          4.0000    5.0000    6.0000 N.pl3   1  LIG2        0.2500";

// Puts both strings into the failure message, which a bare find in EXPECT_TRUE would not show.
testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text << "\" does not hold \"" << part << "\"";
}

// The queue keeps its messages in one character buffer, with last as the offset of the newest.
// That offset means nothing while the count is 0, hence the test for an empty queue first.
std::string last_message(const vlt::toolkit::MessageQueue& queue) {
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}
std::string last_error() { return last_message(vlt::toolkit::message_queues().errors); }
std::string last_warning() { return last_message(vlt::toolkit::message_queues().warnings); }

class Mol2Test : public molecule_testing::MoleculeFileTest {
 protected:
  // Number of arrays in the owner's memory table. Compared before and after a refused read, it
  // shows whether a partly built array was left there.
  int entries() const { return vlt::toolkit::table_of(owner_)->length(); }

  // Holds copies of what a read gave back, so one result can still be compared after another read
  // on the same owner. The result starts at -9 so that a value left unwritten cannot pass for 0 or
  // 1, and the two flags tell a null array from an empty one.
  struct Read {
    int result = -9;
    std::vector<pdb_atom_record> records;
    std::vector<float> charges, radii;
    bool charges_given = false, radii_given = false;
    std::string printed;
  };

  using Reader = int (*)(int, const char*, int, pdb_atom_record**, int*, float**, float**);

  Read read(const std::string& text, int mode, Reader reader = read_mol2_file) {
    const std::string path = file("in.mol2", text);
    Read out;
    pdb_atom_record* records = nullptr;
    int count = -1;
    float* charges = nullptr;
    float* radii = nullptr;
    out.printed = printed([&] { out.result = reader(owner_, path.c_str(), mode, &records, &count, &charges, &radii); });
    // Anything but 1 means the output pointers were not filled in, so they must not be followed.
    if (out.result != 1) return out;
    out.records.assign(records, records + count);
    out.charges_given = charges != nullptr;
    out.radii_given = radii != nullptr;
    if (charges != nullptr) out.charges.assign(charges, charges + count);
    if (radii != nullptr) out.radii.assign(radii, radii + count);
    return out;
  }

};

// The record's name comes from the part of the atom type before the dot: C.ar gives C padded to
// four characters, not the C1 of the line. The residue is UNK although the line says LIG1. The two
// readers differ in the chain they write: A from read_mol2_file and U from read_mol2_charged.
TEST_F(Mol2Test, AtomLineBecomesRecordWithChargeAndRadius) {
  const Read got = read(molecule("lig", {kCarbon}), 1);
  ASSERT_EQ(got.result, 1);
  ASSERT_EQ(got.records.size(), 1u);
  const pdb_atom_record& atom = got.records[0];
  EXPECT_EQ(field_text(atom.atom_name), "C   ");
  EXPECT_EQ(field_text(atom.residue_name), "UNK");
  EXPECT_EQ(field_text(atom.chain), "A");
  EXPECT_EQ(atom.serial_number, 1);
  EXPECT_EQ(atom.residue_number, 1);
  EXPECT_FLOAT_EQ(atom.x, 0.0f);
  EXPECT_FLOAT_EQ(atom.y, 1.0f);
  EXPECT_FLOAT_EQ(atom.z, 2.0f);
  EXPECT_FLOAT_EQ(got.charges[0], -0.12f);
  EXPECT_FLOAT_EQ(got.radii[0], 1.7f);
  // The three arrays belong to the owner and can be found by these names.
  EXPECT_NE(get_named_array("atoms", owner_), nullptr);
  EXPECT_NE(get_named_array("charge", owner_), nullptr);
  EXPECT_NE(get_named_array("radii", owner_), nullptr);

  const Read plain = read(molecule("lig", {kCarbon}), 1, read_mol2_charged);
  ASSERT_EQ(plain.records.size(), 1u);
  EXPECT_EQ(field_text(plain.records[0].chain), "U");
}

// Mode -2 gives kind 1 with TER records: two atoms, a TER and one atom make four records. The TER
// has a charge and a radius of 0, which keeps both arrays in step with the records. Mode 1 reads
// the same values without the separator, so the nitrogen moves to index 2.
TEST_F(Mol2Test, TwoMoleculesWithAndWithoutTerRecords) {
  const std::string text = molecule("first", {kCarbon, kOxygen}) + molecule("second", {kNitrogen});
  const Read split = read(text, -2);
  ASSERT_EQ(split.result, 1);
  ASSERT_EQ(split.records.size(), 4u);
  EXPECT_EQ(field_text(split.records[1].atom_name), "O   ");
  EXPECT_TRUE(vlt::toolkit::is_ter_record(split.records[2]));
  EXPECT_EQ(split.charges[2], 0.0f);
  EXPECT_EQ(split.radii[2], 0.0f);
  // Serial numbers count the atoms of each atom section.
  EXPECT_EQ(split.records[3].serial_number, 1);
  EXPECT_FLOAT_EQ(split.charges[3], 0.25f);
  EXPECT_FLOAT_EQ(split.radii[3], 1.65f);

  const Read joined = read(text, 1);
  ASSERT_EQ(joined.records.size(), 3u);
  for (const pdb_atom_record& record : joined.records) EXPECT_FALSE(vlt::toolkit::is_ter_record(record));
  EXPECT_FLOAT_EQ(joined.records[2].x, 4.0f);
}

// Kind 2 returns both arrays filled with zeros, and kind 0 returns null pointers for them. A
// caller can therefore tell values that were not asked for from values that are zero.
TEST_F(Mol2Test, KindsDecideWhichValuesComeBack) {
  const std::string text = molecule("first", {kCarbon}) + molecule("second", {kNitrogen});
  const Read zeros = read(text, -3);  // kind 2 with TER records
  ASSERT_EQ(zeros.records.size(), 3u);
  EXPECT_EQ(zeros.charges, std::vector<float>(3, 0.0f));
  EXPECT_EQ(zeros.radii, std::vector<float>(3, 0.0f));

  const Read neither = read(text, 0);
  ASSERT_EQ(neither.records.size(), 2u);
  EXPECT_FALSE(neither.charges_given);
  EXPECT_FALSE(neither.radii_given);
}

TEST_F(Mol2Test, ProteinLineSwitchesToFileNamesInReadMol2FileOnly) {
  // The molecule type line is one of the header's own lines: it switches
  // nothing. A PROTEIN line where headers are looked for does.
  const std::string header_only = "@<TRIPOS>MOLECULE\nprot\n1\nPROTEIN\nNO_CHARGES\n@<TRIPOS>ATOM\n" + kCarbon + "\n";
  // Using at(0) makes an empty result throw, which fails the test, where plain indexing would read
  // past the end.
  EXPECT_EQ(field_text(read(header_only, 0).records.at(0).atom_name), "C   ");

  // Here PROTEIN also stands before the header, so names are taken from the file: CA, the first
  // three letters of LYSINE, and residue 27. The second line stops after the type and falls back
  // to UNK and residue 1.
  const std::string text =
      "PROTEIN\n@<TRIPOS>MOLECULE\nprot\n2\nPROTEIN\nNO_CHARGES\n@<TRIPOS>ATOM\n"
      "  1 CA  0 0 0 C.3 27 LYSINE 0.1\n"
      "  2 HD21 0 0 0 H\n";
  const Read got = read(text, 0);
  ASSERT_EQ(got.records.size(), 2u);
  EXPECT_EQ(field_text(got.records[0].atom_name), "CA  ");
  EXPECT_EQ(field_text(got.records[0].residue_name), "LYS");
  EXPECT_EQ(got.records[0].residue_number, 27);
  // Six fields: no substructure.
  EXPECT_EQ(field_text(got.records[1].atom_name), "HD21");
  EXPECT_EQ(field_text(got.records[1].residue_name), "UNK");
  EXPECT_EQ(got.records[1].residue_number, 1);
  EXPECT_EQ(got.records[1].serial_number, 2);

  // The same text through the other reader still gives the element and UNK, so the switch works in
  // read_mol2_file alone.
  const Read plain = read(text, 0, read_mol2_charged);
  ASSERT_EQ(plain.records.size(), 2u);
  EXPECT_EQ(field_text(plain.records[0].atom_name), "C   ");
  EXPECT_EQ(field_text(plain.records[0].residue_name), "UNK");
}

// 123456789 is cut to 1234567 before it becomes a number. GLYCINEAMIDE ends up as GLY because the
// residue field of the record holds three characters.
TEST_F(Mol2Test, LongFieldsAreCutToSevenCharacters) {
  const std::string text =
      "PROTEIN\n@<TRIPOS>MOLECULE\nm\n1\nSMALL\nNO_CHARGES\n@<TRIPOS>ATOM\n"
      "1 N 0 0 0 N.am 123456789 GLYCINEAMIDE 0\n";
  const Read got = read(text, 0);
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0].residue_number, 1234567);
  EXPECT_EQ(field_text(got.records[0].residue_name), "GLY");
  // Outside protein mode a long type is an element of its first 4 characters.
  const Read element = read(molecule("m", {"1 X 0 0 0 Abcdefghij 1 R 0"}), 0);
  EXPECT_EQ(field_text(element.records.at(0).atom_name), "Abcd");
}

// With no dot to cut at, the whole type Du becomes the name, and its case is kept in the record.
// The radius lookup finds no entry for it, assigns 2.0 and prints the name in capitals.
TEST_F(Mol2Test, TypeWithoutDotIsUsedWholeAndUnknownElementGetsDefault) {
  const Read got = read(molecule("m", {"1 DU1 0 0 0 Du 1 R 0"}), 1);
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(field_text(got.records[0].atom_name), "Du  ");
  EXPECT_FLOAT_EQ(got.radii[0], 2.0f);
  EXPECT_EQ(got.printed, "WARNING: no match for atom name DU     (default radius 2.0A assigned\n");
}

// An atom section without a molecule header before it is not read, so its one line gives no
// record. That still counts as success with zero records; the difference is that read_mol2_file
// posts a warning and read_mol2_charged does not.
TEST_F(Mol2Test, FileWithoutAtomsWarnsOnlyInReadMol2File) {
  const std::string text = "# no molecule here\n\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n";
  const Read got = read(text, 1);
  EXPECT_EQ(got.result, 1);
  EXPECT_TRUE(got.records.empty());
  EXPECT_TRUE(Contains(last_warning(), "no atoms found from reading mol2 file "));
  const int warnings = warning_count();
  EXPECT_EQ(read(text, 1, read_mol2_charged).result, 1);
  EXPECT_EQ(warning_count(), warnings);
}

TEST_F(Mol2Test, BadFilesAreRefusedWholeWithTheLineNamed) {
  const std::string header = "@<TRIPOS>MOLECULE\nm\n2\nSMALL\nNO_CHARGES\n@<TRIPOS>ATOM\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {header + kCarbon + "\n1 C 0 0 C.3\n", "line 8 is not an atom line"},
      {header + kCarbon + "\n1 C 0 zero 0 C.3\n", "line 8 is not an atom line"},
      {header + kCarbon + "\nx C 0 0 0 C.3\n", "line 8 is not an atom line"},
      {header + kCarbon + "\n1 C 0 0 0 C.3 1 R minus\n", "line 8 is not an atom line"},
      {header + kCarbon + "\n1 C 1e39 0 0 C.3\n", "line 8 is not an atom line"},
      {header + kCarbon + "\n\n", "line 8 is not an atom line"},
      {header + kCarbon + "\n", "the atom section of line 6 ends after 1 of its 2 atoms"},
      {header + kCarbon + "\n@<TRIPOS>BOND\n1 1 2 1\n", "the atom section of line 6 ends after 1 of its 2 atoms"},
      {"@<TRIPOS>MOLECULE\nm\n2\n", "the molecule header of line 1 lacks its 4 lines"},
      {"@<TRIPOS>MOLECULE\nm\n2\nSMALL\n@<TRIPOS>ATOM\n" + kCarbon + "\n", "the molecule header of line 1 lacks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Counted anew for each case, so a leftover array is blamed on the text that caused it.
    const int before = entries();
    pdb_atom_record* records = nullptr;
    int count = -1;
    float* charges = nullptr;
    float* radii = nullptr;
    const std::string path = file("bad.mol2", c.text);
    printed([&] { EXPECT_EQ(read_mol2_file(owner_, path.c_str(), 1, &records, &count, &charges, &radii), 0); });
    EXPECT_TRUE(Contains(last_error(), c.error));
    EXPECT_TRUE(Contains(last_error(), path));
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(entries(), before);
  }
}

// The same text is read with CRLF and with lone CR line ends. The second atom's charge is the
// value checked because it is the last field of its line, where an end-of-line character left in
// place would spoil the number.
TEST_F(Mol2Test, CrLfAndCrEndLinesToo) {
  const std::string text = "# made by hand\n" + molecule("m", {kCarbon, kOxygen});
  std::string crlf, cr;
  for (const char c : text) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string& variant : {crlf, cr}) {
    const Read got = read(variant, 1);
    ASSERT_EQ(got.records.size(), 2u);
    EXPECT_FLOAT_EQ(got.charges[1], -0.5f);
  }
}

// An unopenable file ends the process instead of returning, so each call runs in the child process
// of a death test. read_mol2_file exits with its own status, while the other two readers exit with
// 0, and the printed message is then the sign that something went wrong.
TEST_F(Mol2Test, UnopenableFileEndsTheProcessWithItsStatus) {
  const std::string path = dir_ / "missing.mol2";
  pdb_atom_record* records = nullptr;
  int count = 0;
  float* values = nullptr;
  // The message goes to standard output; the child sends it to standard
  // error, where the death test looks.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        read_mol2_file(owner_, path.c_str(), 1, &records, &count, &values, &values);
      },
      testing::ExitedWithCode(vlt::toolkit::kExitMol2Unopenable), "Cannot open file .*missing\\.mol2");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        read_mol2_charged(owner_, path.c_str(), 0, &records, &count, &values, &values);
      },
      testing::ExitedWithCode(0), "Cannot open file .*missing\\.mol2");
  const std::string names = path + '\0';
  // One file needs two offsets: where its name starts and where the characters end, the NUL
  // included.
  const int offsets[2] = {0, static_cast<int>(names.size())};
  int ends[1] = {0};
  // The list reader prints the decoded mode before it opens a file, so these two lines come ahead
  // of the message. Mode 1 is shown as type 1 without TER records.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        read_mol2_molecules(owner_, 1, names.data(), offsets, 1, &records, &count, ends, &values, &values);
      },
      testing::ExitedWithCode(0), "type is 1\nmultmol is 0\nCannot open file .*missing\\.mol2");
}

class Mol2Molecules : public Mol2Test {
 protected:
  // Packs the file names the way read_mol2_molecules takes them: back to back, each with its NUL,
  // with one more offset than there are names. Adding a and then bc gives the offsets 0, 2 and 5.
  struct Listed {
    std::string characters;
    std::vector<int> offsets{0};
    void add(const std::string& name) {
      characters += name + '\0';
      offsets.push_back(static_cast<int>(characters.size()));
    }
  };
};

// Each entry of ends is the running total of records after that file. File a gives 2 atoms, and b
// adds a TER and one atom, so the ends are 2 and 4. Without TER records, in mode 2, they are 2 and
// 3, and the radii are all zero.
TEST_F(Mol2Molecules, FilesOfANameListIntoOneArray) {
  Listed listed;
  listed.add(file("a.mol2", molecule("a", {kCarbon, kOxygen})));
  listed.add(file("b.mol2", molecule("b", {kNitrogen})));
  pdb_atom_record* records = nullptr;
  int count = 0;
  int ends[2] = {-1, -1};
  float* charges = nullptr;
  float* radii = nullptr;
  const std::string out = printed([&] {
    EXPECT_EQ(read_mol2_molecules(owner_, 2, listed.characters.data(), listed.offsets.data(), -2, &records, &count,
                                  ends, &charges, &radii),
              1);
  });
  EXPECT_EQ(out, "type is 1\nmultmol is 1\n");
  // The molecule count runs on across files: b's molecule gets its TER.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(ends[0], 2);
  EXPECT_EQ(ends[1], 4);
  EXPECT_TRUE(vlt::toolkit::is_ter_record(records[2]));
  EXPECT_EQ(field_text(records[3].chain), "U");
  EXPECT_FLOAT_EQ(radii[3], 1.65f);
  EXPECT_FLOAT_EQ(charges[1], -0.5f);

  int plain_ends[2] = {};
  printed([&] {
    read_mol2_molecules(owner_, 2, listed.characters.data(), listed.offsets.data(), 2, &records, &count, plain_ends,
                        &charges, &radii);
  });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(plain_ends[0], 2);
  EXPECT_EQ(plain_ends[1], 3);
  EXPECT_EQ(std::vector<float>(radii, radii + 3), std::vector<float>(3, 0.0f));
}

// The first file is good and the second has an atom line of four fields. Because ends[0] is still
// -1 afterwards, results of the good file are not handed out before the whole list has been read.
TEST_F(Mol2Molecules, BadListOrBadFileReadsNothing) {
  Listed listed;
  listed.add(file("a.mol2", molecule("a", {kCarbon})));
  listed.add(file("b.mol2", molecule("b", {"1 C 0 0"})));
  pdb_atom_record* records = nullptr;
  int count = -1;
  int ends[2] = {-1, -1};
  float* values = nullptr;
  const int before = entries();
  printed([&] {
    EXPECT_EQ(read_mol2_molecules(owner_, 2, listed.characters.data(), listed.offsets.data(), 1, &records, &count, ends,
                                  &values, &values),
              0);
  });
  EXPECT_TRUE(Contains(last_error(), "b.mol2: line 7 is not an atom line"));
  EXPECT_EQ(ends[0], -1);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(entries(), before);

  // An offset past the characters names nothing that can be read.
  listed.offsets[1] = 1000;
  printed([&] {
    EXPECT_EQ(read_mol2_molecules(owner_, 2, listed.characters.data(), listed.offsets.data(), 1, &records, &count, ends,
                                  &values, &values),
              0);
  });
  EXPECT_TRUE(Contains(last_error(), "file name 1 of the list lies outside its characters"));
}

// The longest table entry that begins the name wins: CL1 matches CL at position 8, not C at 2,
// while CA has no entry of its own and falls back to C. Case and leading blanks do not matter. X
// and Du both get 2.0, but X is a real entry at position 19 and Du is unmatched at position 0, so
// the position has to be checked too.
TEST(RadiusFromAtomName, LongestLeadingPartInTableOrder) {
  // These are plain tests without a fixture, so they reset the shared state themselves.
  vlt::toolkit::reset_molecules_state();
  struct Case {
    const char* name;
    int position;
    float radius;
  };
  const std::vector<Case> cases = {
      {"H", 1, 1.0f},    {"CA", 2, 1.7f},   {"ca", 2, 1.7f},   {"CL1", 8, 1.9f}, {" cl x", 8, 1.9f},
      {"FE", 5, 1.2f},   {"ZN", 12, 1.34f}, {"MN2", 10, 1.2f}, {"SI", 9, 1.6f},  {"BR", 15, 1.7f},
      {"NA+", 16, 1.2f}, {"AL", 18, 1.3f},  {"X", 19, 2.0f},   {"Du", 0, 2.0f},  {"", 0, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float radius = -1;
    int position = -1;
    printed([&] { position = radius_from_atom_name(0, c.name, &radius); });
    EXPECT_EQ(position, c.position);
    EXPECT_FLOAT_EQ(radius, c.radius);
  }
}

// Twenty letters go in and fifteen come out in capitals. The warning depends on the verbosity of
// the handle passed in: standard prints it and silent suppresses it.
TEST(RadiusFromAtomName, WarningShowsTheWordCutToFifteen) {
  vlt::toolkit::reset_molecules_state();
  const int handle = vq_make_molecule();
  vq_set_verbosity("standard", handle);
  float radius = 0;
  EXPECT_EQ(printed([&] { radius_from_atom_name(handle, "qqqqqqqqqqqqqqqqqqqq", &radius); }),
            "WARNING: no match for atom name QQQQQQQQQQQQQQQ (default radius 2.0A assigned\n");
  vq_set_verbosity("silent", handle);
  EXPECT_EQ(printed([&] { radius_from_atom_name(handle, "Du", &radius); }), "");
  vlt::toolkit::reset_molecules_state();
}

// The third atom line of the input is loosely spaced on purpose. It shows whether a line was laid
// out anew or copied as it stood.
class ReWriteMol2 : public Mol2Test {
 protected:
  // Sets coordinates only and leaves names and numbers at their zero values, so those have to come
  // from the input file's lines. The last z, -0.00004, rounds to -0.0000 at four decimals and
  // keeps its sign.
  std::vector<pdb_atom_record> moved() const {
    std::vector<pdb_atom_record> records(3);
    const float xyz[3][3] = {{1.5f, -2.25f, 3.0f}, {-10.0f, 0.125f, 99.5f}, {0, 0, -0.00004f}};
    for (int k = 0; k < 3; ++k) {
      records[k].x = xyz[k][0];
      records[k].y = xyz[k][1];
      records[k].z = xyz[k][2];
    }
    return records;
  }
  const std::string input_ = molecule("lig", {kCarbon, kOxygen, "      3 H3  9 9 9 H 1 LIG1 0.06"});
};

// Laid out by hand: id in 7 columns, a blank, the name in 6, x in 12, y and
// z in 10, a blank, the type in 5, the substructure id in 6, a blank, its
// name in 9, the charge in 10.
const char* const kRewritten[] = {
    "      1 C1          1.5000   -2.2500    3.0000 C.ar      1 LIG1        -0.1200",
    "      2 O2        -10.0000    0.1250   99.5000 O.2       1 LIG1        -0.5000",
    "      3 H3          0.0000    0.0000   -0.0000 H         1 LIG1         0.0600",
};

TEST_F(ReWriteMol2, AtomLinesGetTheNewCoordinates) {
  // The input holds the same molecule twice. Both sections must get the same new coordinates, so
  // the records are applied from the start for each atom section.
  const std::string in = file("in.mol2", input_ + input_);
  const std::string out = dir_ / "out.mol2";
  const std::vector<pdb_atom_record> records = moved();
  EXPECT_EQ(re_write_mol2("lig", "ref", in.c_str(), out.c_str(), 0, records.data(), 3, nullptr, nullptr, 0), 1);
  std::string section = molecule("lig", {kRewritten[0], kRewritten[1], kRewritten[2]});
  EXPECT_EQ(
      vlt_test::readFile(out),
      "# Modified by QV/PLW/RWT shape-comparison code\n# molecule lig is overlayed onto ref\n" + section + section);

  // Two records: the third atom line is copied as it was.
  EXPECT_EQ(re_write_mol2("a", "b", in.c_str(), out.c_str(), 0, records.data(), 2, nullptr, nullptr, 0), 1);
  EXPECT_TRUE(Contains(vlt_test::readFile(out), std::string(kRewritten[1]) + "\n      3 H3  9 9 9 H 1 LIG1 0.06\n"));
}

// The last argument selects appending with 1 and replacing with 0. In append mode the old text
// stays in front and the comment lines of the new part follow it.
TEST_F(ReWriteMol2, AppendsAndRefusesWithoutTouchingTheOutput) {
  const std::string in = file("in.mol2", input_);
  const std::string out = file("out.mol2", "kept\n");
  const std::vector<pdb_atom_record> records = moved();
  EXPECT_EQ(re_write_mol2("a", "b", in.c_str(), out.c_str(), 0, records.data(), 3, nullptr, nullptr, 1), 1);
  const std::string appended = vlt_test::readFile(out);
  EXPECT_TRUE(appended.starts_with("kept\n# Modified by QV/PLW/RWT shape-comparison code\n"));

  // Four records for a section of three atoms: the bond section is no atom
  // line, and neither the appended-to nor a new file is touched.
  std::vector<pdb_atom_record> four = records;
  four.emplace_back();
  // Four records need four atom lines in a section. The refusal has to come before the output is
  // opened, or the existing file would grow and the fresh one would appear empty.
  EXPECT_EQ(re_write_mol2("a", "b", in.c_str(), out.c_str(), 0, four.data(), 4, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(Contains(last_error(), "holds no atom line 4 of 4"));
  EXPECT_EQ(vlt_test::readFile(out), appended);
  const std::string fresh = dir_ / "fresh.mol2";
  EXPECT_EQ(re_write_mol2("a", "b", in.c_str(), fresh.c_str(), 0, four.data(), 4, nullptr, nullptr, 0), 0);
  EXPECT_FALSE(vlt_test::exists(fresh));
}

// Uses a path that does not exist for the input and a directory for the output, since a directory
// cannot be opened for writing. When the input fails, no output file may be created.
TEST_F(ReWriteMol2, UnopenableFilesAreNamed) {
  const std::string in = file("in.mol2", input_);
  const std::string missing = dir_ / "missing.mol2";
  const std::string out = dir_ / "out.mol2";
  const std::vector<pdb_atom_record> records = moved();
  int result = -1;
  EXPECT_EQ(printed([&] {
              result = re_write_mol2("a", "b", missing.c_str(), out.c_str(), 0, records.data(), 3, nullptr, nullptr, 0);
            }),
            "ERROR in re_write_mol2 Can not open file " + missing + "\n");
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(vlt_test::exists(out));
  EXPECT_EQ(printed([&] {
              result =
                  re_write_mol2("a", "b", in.c_str(), dir_.path().c_str(), 0, records.data(), 3, nullptr, nullptr, 0);
            }),
            "ERROR in re_write_mol2 Can not open file " + dir_.path() + "\n");
  EXPECT_EQ(result, 0);
}

// Opening a file for replacement empties it, so this works only if the input has been read in full
// before the output is opened. The check looks at the last atom line and the bond section after
// it, which would be lost first.
TEST_F(ReWriteMol2, InputCanBeItsOwnOutput) {
  const std::string in = file("in.mol2", input_);
  const std::vector<pdb_atom_record> records = moved();
  EXPECT_EQ(re_write_mol2("a", "b", in.c_str(), in.c_str(), 0, records.data(), 3, nullptr, nullptr, 0), 1);
  EXPECT_TRUE(Contains(vlt_test::readFile(in), std::string(kRewritten[2]) + "\n@<TRIPOS>BOND\n"));
}

}  // namespace
