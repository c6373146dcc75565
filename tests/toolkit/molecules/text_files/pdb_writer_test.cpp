/*
 * Runs the PDB writer on small records and molecules and compares the text it produces with
 * strings laid out by column. Tests that work on plain records build them with atom(), and the
 * molecule tests go through the keyword-driven writers on top. Both usually write to the one path
 * the fixture prepares, so a test that expects no file removes the old one first. Refused input
 * must leave the path untouched and, where checked, put its reason last in the error queue. The
 * round trip reads files back through the PDB reader, with tolerances set by the printed decimals.
 */
#include "toolkit/molecules/text_files/pdb_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/pdb_test_molecules.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/text_files/pdb_reader.h"

namespace {

using vlt_test::printed;
using vlt_test::readFile;
using vlt_test::record_named;
using vlt_test::TestAtom;

// The bridge's file, checked by hand against the column table: atom name
// from column 14, x, y, z in 31-54, radius in 55-60, a blank, charge in 62-67.
const std::string kBridgeFile =
    "GRASP PDB FILE\n"
    "FORMAT NUMBER=1\n"
    "ATOM         N                   1.000   2.000   3.000  1.50 -0.500\n"
    "ATOM         CA                 -4.500   0.000  10.250  1.70  0.500\n"
    "TER\n";

// Splits at newlines and returns only text that a newline ends, so a last line without one is
// dropped: "a\nb" gives just "a". The line counts checked below therefore also require the final
// TER to be terminated.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// 1-based columns first to last of a line.
std::string cols(const std::string& line, std::size_t first, std::size_t last) {
  // Columns 14 to 16 become substr(13, 3). A line that ends early gives a shorter string, while
  // one that ends more than a column before first makes substr throw.
  return line.substr(first - 1, last - first + 1);
}

// Each test gets its own temporary directory and a reset molecules state. The state is reset again
// afterwards, so nothing a test leaves there reaches whichever test runs next.
class PdbWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_molecules_state();
    // A fatal failure here makes gtest skip the test body, so no test runs with a path in a
    // directory that could not be made.
    ASSERT_TRUE(dir_.ok());
    path_ = dir_ / "out.pdb";
  }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  // The text write_grasp_pdb makes of one record, or "" when it refuses.
  std::string written(const pdb_atom_record& record, int mode, float radius = 0, float charge = 0) {
    // Without this, a refused write would leave the previous call's file in place for a later look
    // at the path to mistake for new output.
    std::remove(path_.c_str());
    // The count is 1, so the addresses of the single record, radius and charge serve as
    // one-element arrays.
    if (write_grasp_pdb(path_.c_str(), mode, &record, 1, &radius, &charge) != 1) return "";
    return readFile(path_);
  }

  // Sets only the name and position. The other fields stay as record_named leaves them, including
  // a serial number of 0, which the writer prints as blanks. Being static, it can also be called
  // from a lambda that captures nothing.
  static pdb_atom_record atom(const char* name, float x, float y, float z) {
    pdb_atom_record record = record_named(name);
    record.x = x;
    record.y = y;
    record.z = z;
    return record;
  }

  // The queue keeps its messages in one character buffer, and last is the offset where the newest
  // one starts. The count is checked first because an empty queue has no message at that offset.
  static std::string last_error() {
    const auto& queue = vlt::toolkit::message_queues().errors;
    return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
  }

  vlt_test::TempDir dir_;
  std::string path_;
};

// The atom count is set before the arrays, which carry no length of their own: two atoms mean six
// coordinates, two charges and two radii.
TEST_F(PdbWriter, TheBridgesDelphiFile) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(2, molecule);
  const float xyz[6] = {1, 2, 3, -4.5f, 0, 10.25f};
  const float radii[2] = {1.5f, 1.7f};
  const float charges[2] = {-0.5f, 0.5f};
  vq_set_molecule_coordinates(xyz, molecule);
  vq_set_molecule_charges(charges, molecule);
  vq_set_molecule_radii(radii, molecule);
  // The explicit length of 8 keeps the NUL inside the literal. Built without it, the string would
  // end after the first name and the second atom's name would be lost.
  vq_set_molecule_atom_names(std::string("N  \0CA \0", 8).c_str(), molecule);  // three characters and a NUL
  ASSERT_EQ(write_molecule_pdb(path_.c_str(), "delphi_pdb", molecule), 1);
  EXPECT_EQ(readFile(path_), kBridgeFile);
  EXPECT_EQ(is_path_open(path_.c_str()), 0);

  // Without radii or charges the columns hold zeros.
  const int bare = vq_make_molecule();
  // With one atom, only the first three of the six floats in xyz are used.
  vq_set_molecule_atom_number(1, bare);
  vq_set_molecule_coordinates(xyz, bare);
  ASSERT_EQ(write_molecule_pdb(path_.c_str(), "DELPHI_PDB", bare), 1);
  // Index 2 is the first ATOM line, after the two header lines. The upper-case keyword is accepted
  // just like the lower-case one.
  EXPECT_EQ(cols(lines_of(readFile(path_))[2], 55, 67), "  0.00  0.000");
  ASSERT_EQ(write_molecule_pdb(path_.c_str(), "PDB", bare), 1);
  // An atom that was never given a name is written as C, and the plain form has neither header nor
  // radius and charge columns.
  EXPECT_EQ(readFile(path_), "ATOM         C                   1.000   2.000   3.000\nTER\n");
}

TEST_F(PdbWriter, NumbersAndNamesInTheirColumns) {
  struct Case {
    int serial;
    int residue_number;
    const char* name;
    const char* residue;
    const char* chain;
    std::string serial_columns;   // 7-11
    std::string residue_columns;  // 24-26
    std::string name_columns;     // 14-22
  };
  // Residue numbers keep only the remainder by 1000, without zero padding: 1234 gives "234" and
  // 1000 gives "  0". A number that is itself 0 leaves its columns blank, for serials too. Names
  // are cut to four characters, residues to three and chains to one, so OXTLONG, LYSX and BC
  // become OXTL, LYS and B.
  const Case cases[] = {
      {1, 1234, "C", "ALA", "A", "    1", "234", "C   ALA A"},
      {99999, 1000, "HD21", "K", "", "99999", "  0", "HD21K    "},
      {0, 0, "OXTLONG", "LYSX", "BC", "     ", "   ", "OXTLLYS B"},
      {-9999, -5, "", "", "", "-9999", " -5", "         "},
  };
  for (const Case& c : cases) {
    pdb_atom_record record = atom(c.name, 1, 2, 3);
    vlt::toolkit::set_field(record.residue_name, c.residue);
    vlt::toolkit::set_field(record.chain, c.chain);
    record.serial_number = c.serial;
    record.residue_number = c.residue_number;
    record.record_kind = vlt::toolkit::kRecordHetatm;
    const std::vector<std::string> lines = lines_of(written(record, 0));
    ASSERT_EQ(lines.size(), 2u) << c.name;
    const std::string& line = lines[0];
    EXPECT_EQ(line.size(), 54u);
    EXPECT_EQ(cols(line, 1, 6), "ATOM  ");  // ATOM whatever the record kind
    EXPECT_EQ(cols(line, 7, 11), c.serial_columns);
    EXPECT_EQ(cols(line, 12, 13), "  ");
    EXPECT_EQ(cols(line, 14, 22), c.name_columns);
    EXPECT_EQ(cols(line, 23, 23), " ");
    EXPECT_EQ(cols(line, 24, 26), c.residue_columns);
    EXPECT_EQ(cols(line, 27, 54), "       1.000   2.000   3.000");
    EXPECT_EQ(lines[1], "TER");
  }
}

TEST_F(PdbWriter, HeadersAndTailsByMode) {
  struct Case {
    int mode;
    std::string header;
    std::string tail;  // columns 55 on
  };
  // Modes 1 and 2 share a header and differ in the tail: two and three decimals in 13 columns, or
  // five decimals in 22. Modes -2 and -3 have the same tails under the other title, -1 has that
  // title alone, and the unlisted mode 7 writes the plain form like 0. Both values are exact in
  // binary, so no rounding enters the comparison.
  const Case cases[] = {
      {0, "", ""},
      {1, "GRASP PDB FILE\nFORMAT NUMBER=1\n", "  1.25 -0.125"},
      {2, "GRASP PDB FILE\nFORMAT NUMBER=1\n", "    1.25000   -0.12500"},
      {-1, "GRASP ATOM FILE\n", ""},
      {-2, "GRASP ATOM FILE\nFORMAT NUMBER=1\n", "  1.25 -0.125"},
      {-3, "GRASP ATOM FILE\nFORMAT NUMBER=1\n", "    1.25000   -0.12500"},
      {7, "", ""},
  };
  const std::string body = "ATOM         O                   1.000   2.000   3.000";
  for (const Case& c : cases)
    EXPECT_EQ(written(atom("O", 1, 2, 3), c.mode, 1.25f, -0.125f), c.header + body + c.tail + "\nTER\n") << c.mode;
}

TEST_F(PdbWriter, ValuesThatDoNotFitRefuseTheWholeFile) {
  struct Case {
    const char* what;
    pdb_atom_record record;
    int mode;
    float radius;
    float charge;
    bool fits;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto numbered = [](int serial, int residue) {
    pdb_atom_record record = atom("N", 0, 0, 0);
    record.serial_number = serial;
    record.residue_number = residue;
    return record;
  };
  // The cases sit on both sides of a field's width. Serials have five columns, so 100000 and
  // -10000 are one character too long. Coordinates have eight: -999.999 fills them and -1000.000
  // needs nine. Radius and charge have six each in mode 1: 999.99 fits and 1000.00 does not,
  // -9.999 fits and -10.000 does not. Residue -150 keeps all of its four characters after the
  // remainder, against three columns. A newline in a name would split the record over two lines.
  const Case cases[] = {
      {"serial 100000", numbered(100000, 1), 0, 0, 0, false},
      {"serial -10000", numbered(-10000, 1), 0, 0, 0, false},
      {"residue -150", numbered(1, -150), 0, 0, 0, false},
      {"residue -1099", numbered(1, -1099), 0, 0, 0, true},  // -99 remains
      {"x -1000", atom("N", -1000.0f, 0, 0), 0, 0, 0, false},
      {"x -999.999", atom("N", -999.999f, 0, 0), 0, 0, 0, true},
      {"y 10000", atom("N", 0, 10000.0f, 0), 0, 0, 0, false},
      {"z 9999.999", atom("N", 0, 0, 9999.999f), 0, 0, 0, true},
      {"z nan", atom("N", 0, 0, nan), 0, 0, 0, false},
      {"radius 1000", atom("N", 0, 0, 0), 1, 1000.0f, 0, false},
      {"radius 999.99", atom("N", 0, 0, 0), 1, 999.99f, 0, true},
      {"charge -10", atom("N", 0, 0, 0), 1, 1, -10.0f, false},
      {"charge -9.999", atom("N", 0, 0, 0), 1, 1, -9.999f, true},
      {"wide charge", atom("N", 0, 0, 0), 2, 1, -10000.0f, false},
      {"name with a newline", atom("N\nX", 0, 0, 0), 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The old text is a marker: finding it unchanged after a refusal shows that the values are
    // checked before the file is opened for writing, since opening would truncate it.
    vlt_test::writeFile(path_, "earlier\n");
    // The questionable record comes second, behind a good one, so a writer that checked and wrote
    // atom by atom would already have replaced the file. It also shows that the message counts
    // atoms from 1.
    const pdb_atom_record records[2] = {atom("CA", 1, 1, 1), c.record};
    const float radii[2] = {1, c.radius};
    const float charges[2] = {0, c.charge};
    const int errors = error_count();
    EXPECT_EQ(write_grasp_pdb(path_.c_str(), c.mode, records, 2, radii, charges), c.fits ? 1 : 0) << c.what;
    if (c.fits) continue;
    EXPECT_EQ(readFile(path_), "earlier\n") << c.what;  // never opened
    EXPECT_EQ(error_count(), errors + 1);
    EXPECT_TRUE(last_error().starts_with("atom 2 (")) << last_error();
  }
  const pdb_atom_record far = atom("FE", 0, 123456.0f, 0);
  std::remove(path_.c_str());
  // Mode 0 prints no radius or charge, so both arrays may be null.
  EXPECT_EQ(write_grasp_pdb(path_.c_str(), 0, &far, 1, nullptr, nullptr), 0);
  EXPECT_EQ(last_error(), "atom 1 (FE, serial 0) cannot be written: its y coordinate does not fit its PDB columns\n");
  EXPECT_FALSE(vlt_test::exists(path_));
}

// Writes a molecule in each form, reads it back into a second molecule and compares the atoms.
// Tolerances are half a unit of the last printed decimal: 5e-4 for coordinates and charges, 5e-3
// for radii.
TEST_F(PdbWriter, MoleculesRoundTripThroughBothForms) {
  const std::vector<TestAtom> atoms = vlt_test::three_residues();
  const int molecule = vlt_test::make_test_molecule(atoms, true);
  const int owner = vq_make_molecule();
  struct Form {
    const char* keyword;
    int read_mode;
  };
  for (const Form form : {Form{"pdb", 0}, Form{"delphi_pdb", 1}}) {
    ASSERT_EQ(write_molecule_pdb(path_.c_str(), form.keyword, molecule), 1);
    pdb_atom_record* records = nullptr;
    int count = 0;
    float* radii = nullptr;
    float* charges = nullptr;
    ASSERT_EQ(read_pdb_atoms(owner, path_.c_str(), form.read_mode, &records, &count, &radii, &charges), 1);
    ASSERT_EQ(count, static_cast<int>(atoms.size()));
    const int back = vq_make_molecule();
    ASSERT_EQ(pdb_array_to_molecule(back, records, count), 1);
    // Has room for exactly the five atoms of three_residues(). The call passes no size, so a
    // longer test molecule needs a larger array here.
    pdb_atom_record again[5];
    molecule_to_pdb_array(back, again);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const TestAtom& want = atoms[i];
      EXPECT_EQ(vlt_test::trimmed(again[i].atom_name), want.name);
      EXPECT_EQ(vlt_test::trimmed(again[i].residue_name), want.residue);
      EXPECT_EQ(vlt_test::trimmed(again[i].chain), want.chain);
      EXPECT_EQ(again[i].serial_number, want.serial);
      EXPECT_EQ(again[i].residue_number, want.residue_number);
      EXPECT_NEAR(again[i].x, want.x, 5e-4);
      EXPECT_NEAR(again[i].y, want.y, 5e-4);
      EXPECT_NEAR(again[i].z, want.z, 5e-4);
      // Only the delphi form carries these columns, so the arrays are read only for read mode 1.
      if (form.read_mode == 1) {
        EXPECT_NEAR(radii[i], want.radius, 5e-3);
        EXPECT_NEAR(charges[i], want.charge, 5e-4);
      }
    }
  }
  // The wide form keeps five decimals.
  std::vector<pdb_atom_record> records(atoms.size());
  molecule_to_pdb_array(molecule, records.data());
  const float radii[5] = {1.23456f, 2, 3, 4, 5};
  const float charges[5] = {-0.98765f, 0, 0, 0, 0};
  ASSERT_EQ(write_grasp_pdb(path_.c_str(), 2, records.data(), 5, radii, charges), 1);
  pdb_atom_record* read = nullptr;
  int count = 0;
  float* read_radii = nullptr;
  float* read_charges = nullptr;
  // Read mode 1 serves both the narrow and the wide form, although their headers are identical.
  // Two decimals would bring 1.23456 back as 1.23, far outside the 5e-6 allowed below.
  ASSERT_EQ(read_pdb_atoms(owner, path_.c_str(), 1, &read, &count, &read_radii, &read_charges), 1);
  ASSERT_EQ(count, 5);
  EXPECT_NEAR(read_radii[0], 1.23456f, 5e-6);
  EXPECT_NEAR(read_charges[0], -0.98765f, 5e-6);
}

TEST_F(PdbWriter, KeywordsAndPathsOfTheMoleculeWriter) {
  const int molecule = vlt_test::make_test_molecule(vlt_test::three_residues(), false);
  // Keywords must match exactly: mixed case and a trailing blank are refused, although all-lower
  // and all-upper forms work.
  for (const char* keyword : {"Pdb", "pdb ", "mol2", ""}) {
    EXPECT_EQ(write_molecule_pdb(path_.c_str(), keyword, molecule), 0) << keyword;
    EXPECT_FALSE(vlt_test::exists(path_));
  }
  EXPECT_EQ(last_error(), "unknown molecule file format ; " + path_ + " not written\n");
  EXPECT_EQ(write_molecule_pdb("", "pdb", molecule), 0);
  EXPECT_EQ(last_error(), "file name length\n");
  EXPECT_EQ(write_molecule_pdb(path_.c_str(), "pdb", vq_make_molecule()), 0);  // no atom count
  EXPECT_FALSE(vlt_test::exists(path_));
  // A number that is no molecule gives -1, distinct from the 0 of a molecule that cannot be
  // written.
  EXPECT_EQ(write_molecule_pdb(path_.c_str(), "pdb", 4242), -1);

  const std::string nowhere = dir_ / "no/such/dir.pdb";
  // The missing parent directory makes the open fail. Searching the captured output, not comparing
  // all of it, lets other printed text surround the message.
  const std::string out = printed([&] { EXPECT_EQ(write_molecule_pdb(nowhere.c_str(), "pdb", molecule), 0); });
  EXPECT_NE(out.find("Cannot open file " + nowhere + "\n"), std::string::npos);
}

// When the path is already open in the file registry, the writer continues on that stream and
// leaves it open. Two calls therefore append to one file, each ending its own part with TER, and
// the caller has to close it.
TEST_F(PdbWriter, ACallerCanFillOneOpenFile) {
  std::FILE* stream = registry_open(path_.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  const pdb_atom_record first = atom("N", 1, 2, 3);
  const pdb_atom_record second = atom("O", 4, 5, 6);
  EXPECT_EQ(write_grasp_pdb(path_.c_str(), 0, &first, 1, nullptr, nullptr), 1);
  EXPECT_EQ(write_grasp_pdb(path_.c_str(), 0, &second, 1, nullptr, nullptr), 1);
  EXPECT_EQ(is_stream_open(stream), 1);
  // Closing comes before reading, since buffered text need not have reached the file until then.
  registry_close(stream);
  const std::vector<std::string> lines = lines_of(readFile(path_));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(cols(lines[0], 14, 14), "N");
  EXPECT_EQ(lines[1], "TER");
  EXPECT_EQ(cols(lines[2], 14, 14), "O");
  EXPECT_EQ(lines[3], "TER");
}

// The first molecule has two atoms and the second only the last one, OXT. The plain form thus
// gives 2 + 1 atom lines and a TER after each molecule, five in all, and the delphi form adds two
// header lines.
TEST_F(PdbWriter, ListsOfMolecules) {
  const std::vector<TestAtom> atoms = vlt_test::three_residues();
  const int list = vq_make_list();
  vq_add_to_list(vlt_test::make_test_molecule({atoms.begin(), atoms.begin() + 2}, true), list);
  vq_add_to_list(vlt_test::make_test_molecule({atoms.begin() + 4, atoms.end()}, true), list);
  ASSERT_EQ(write_molecule_list_pdb(path_.c_str(), "pdb", list), 1);
  std::vector<std::string> lines = lines_of(readFile(path_));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "TER");
  EXPECT_EQ(cols(lines[3], 14, 16), "OXT");
  EXPECT_EQ(lines[4], "TER");

  ASSERT_EQ(write_molecule_list_pdb(path_.c_str(), "delphi_pdb", list), 1);
  lines = lines_of(readFile(path_));
  ASSERT_EQ(lines.size(), 7u);  // the header once
  EXPECT_EQ(lines[0], "GRASP PDB FILE");
  EXPECT_EQ(cols(lines[5], 55, 67), "  1.60 -0.800");

  // One molecule without atoms refuses the whole list, even though the two before it could be
  // written.
  vq_add_to_list(vq_make_molecule(), list);  // no atoms
  std::remove(path_.c_str());
  EXPECT_EQ(write_molecule_list_pdb(path_.c_str(), "pdb", list), 0);
  EXPECT_FALSE(vlt_test::exists(path_));
  EXPECT_EQ(write_molecule_list_pdb("", "pdb", list), 0);
  EXPECT_EQ(last_error(), "file name length\n");
}

TEST_F(PdbWriter, PointsAsCarbonAtoms) {
  const float points[6] = {1, 2, 3, -1, -2, -3};
  ASSERT_EQ(write_points_as_atoms(points, 2, path_.c_str()), 1);
  EXPECT_EQ(readFile(path_),
            "GRASP ATOM FILE\n"
            "ATOM         C                   1.000   2.000   3.000\n"
            "ATOM         C                  -1.000  -2.000  -3.000\n"
            "TER\n");
  // 1e6 prints as 1000000.000, eleven characters for eight columns, so points are refused under
  // the same rule as atoms.
  const float far[3] = {0, 0, 1e6f};
  EXPECT_EQ(write_points_as_atoms(far, 1, path_.c_str()), 0);
}

TEST_F(PdbWriter, VectorFiles) {
  // Checked by hand: VECTOR, blanks to column 23, six 8-column fields with
  // one blank between them from column 24.
  const std::string expected =
      "GRASP VECTOR FILE\n"
      "FORMAT NUMBER= 1\n"
      "VECTOR                    0.000    0.000    0.000   -1.000   -0.000   -0.000\n";
  const float vector[3] = {1, 0, 0};
  const float origin[3] = {0, 0, 0};
  const double vector_d[3] = {1, 0, 0};
  const double origin_d[3] = {0, 0, 0};
  const pdb_atom_record at_origin = atom("C", 0, 0, 0);
  // The second argument must agree with the array types: 0 takes float vectors with atom records
  // as origins, 1 floats for both and 2 doubles for both. All three give the same file, and 3 is
  // refused.
  ASSERT_EQ(write_grasp_vectors(path_.c_str(), 0, vector, &at_origin, 1), 1);
  EXPECT_EQ(readFile(path_), expected);
  ASSERT_EQ(write_grasp_vectors(path_.c_str(), 1, vector, origin, 1), 1);
  EXPECT_EQ(readFile(path_), expected);
  ASSERT_EQ(write_grasp_vectors(path_.c_str(), 2, vector_d, origin_d, 1), 1);
  EXPECT_EQ(readFile(path_), expected);

  std::remove(path_.c_str());
  EXPECT_EQ(write_grasp_vectors(path_.c_str(), 3, vector, origin, 1), 0);
  const double huge[3] = {1e300, 0, 0};
  EXPECT_EQ(write_grasp_vectors(path_.c_str(), 2, huge, origin_d, 1), 0);
  EXPECT_FALSE(vlt_test::exists(path_));
}

TEST_F(PdbWriter, AFailedWriteLeavesNoFile) {
  vlt_test::SmallDisk disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no small disk to fill";
  disk.fill("filler");
  // At 54 columns and a newline, 2000 lines take 110,000 bytes, more than the whole 65,536-byte
  // disk. The write must fail however little the filler left, and the partly written file must be
  // gone afterwards.
  std::vector<pdb_atom_record> records(2000, atom("CA", 1, 2, 3));
  const std::string path = disk / "full.pdb";
  EXPECT_EQ(write_grasp_pdb(path.c_str(), 0, records.data(), 2000, nullptr, nullptr), 0);
  EXPECT_EQ(last_error(), "writing " + path + " failed\n");
  EXPECT_FALSE(vlt_test::exists(path));
}

}  // namespace
