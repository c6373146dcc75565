/*
 * Writes lists of molecules to binary files, reads them back, and checks the bytes, the refusals
 * and the printed lines. A plain file holds the number of groups, one more name offset than
 * groups, the name characters, the running atom counts and the 36-byte records; the delphi form
 * adds a radius and a charge for each record. The fixture lists two molecules of 3 and 2 atoms and
 * keeps a third as owner of the arrays read. A test calls written first to make a good file, then
 * reads it back or passes altered bytes to read_bytes.
 */
#include "toolkit/molecules/binary_files/binary_pdb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/pdb_test_molecules.h"
#include "toolkit/foundation/lists/list_object.h"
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

// The 4-byte little-endian word at a byte offset of a file's bytes.
std::int32_t word_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so 0a 00 00 00 gives 10. The cast to unsigned char keeps a
  // byte of 0x80 or more from being sign-extended over the bytes already gathered.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<std::int32_t>(value);
}

// The inverse of word_at, changing four bytes in place; the string must already reach offset + 4.
// A value of -1 becomes four ff bytes.
void put_word(std::string& bytes, std::size_t offset, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Compares molecules by the records they would produce. The conversion fills in defaults for
// missing data, so a missing name and a stored name equal to its default look the same here.
std::vector<pdb_atom_record> records_of(int molecule) {
  int n = 0;
  vq_get_molecule_atom_number(&n, molecule);
  std::vector<pdb_atom_record> records(static_cast<std::size_t>(n));
  molecule_to_pdb_array(molecule, records.data());
  return records;
}

void expect_same_atoms(int expected, int actual) {
  const std::vector<pdb_atom_record> want = records_of(expected), got = records_of(actual);
  // Stops this helper when the sizes differ, since the loop indexes both arrays by the expected
  // length. Floats are compared exactly, because the file stores their bits unrounded.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].z, want[i].z) << i;
    EXPECT_EQ(field_text(got[i].atom_name), field_text(want[i].atom_name)) << i;
    EXPECT_EQ(field_text(got[i].residue_name), field_text(want[i].residue_name)) << i;
    EXPECT_EQ(field_text(got[i].chain), field_text(want[i].chain)) << i;
    EXPECT_EQ(got[i].residue_number, want[i].residue_number) << i;
    EXPECT_EQ(got[i].serial_number, want[i].serial_number) << i;
  }
}

std::string file_name_of(int molecule) {
  // The getter isn't told the buffer's size, so file names used here must stay under 64
  // characters.
  char buffer[64] = {};
  vq_get_molecule_file_name(buffer, molecule);
  return buffer;
}

std::vector<int> items_of(int list) {
  const vlt::toolkit::ListRecord* record = vlt::toolkit::list_record(list);
  // An unknown handle gives no items, so a failed read appears as a wrong size in the test.
  if (record == nullptr) return {};
  const auto items = vlt::toolkit::list_items(*record);
  return {items.begin(), items.end()};
}

// What one read handed back. The -9 is no reader's result and the null pointers show whether a
// refused read touched its outputs. The arrays belong to the owner's table, so nothing here frees
// them.
struct ReadBack {
  int result = -9;
  file_name_list names{};
  pdb_atom_record* records = nullptr;
  int* counts = nullptr;
  float* radii = nullptr;
  float* charges = nullptr;
};

class BinaryPdb : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_molecules_state();
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // directory.
    ASSERT_TRUE(dir_.ok());
    const std::vector<vlt_test::TestAtom> atoms = vlt_test::three_residues();
    // Splitting the five atoms unevenly, 3 and 2, makes the running counts 3 and 5 differ from the
    // sizes.
    first_ = vlt_test::make_test_molecule({atoms.begin(), atoms.begin() + 3}, true);
    second_ = vlt_test::make_test_molecule({atoms.begin() + 3, atoms.end()}, true);
    vq_set_molecule_file_name("first.pdb", first_);
    vq_set_molecule_file_name("b.pdb", second_);
    list_ = vq_make_list();
    vq_add_to_list(first_, list_);
    vq_add_to_list(second_, list_);
    owner_ = vq_make_molecule();
  }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  // The two molecules written in the form the keyword names; the file's bytes.
  std::string written(const std::string& keyword) {
    // The file is named after its keyword, and tests open it again by that name. What the writer
    // printed is kept in printed_.
    const std::string path = dir_ / keyword;
    printed_ = printed([&] { EXPECT_EQ(write_binary_pdb_list(path.c_str(), keyword.c_str(), list_), 1); });
    return vlt_test::readFile(path);
  }

  ReadBack read_bytes(const std::string& bytes, bool delphi) {
    // Each call overwrites the same file, and a test may read it again by this name afterwards. A
    // plain read leaves the radii and charges null.
    const std::string path = dir_ / "in.bin";
    vlt_test::writeFile(path, bytes);
    ReadBack back;
    back.result = delphi ? read_delphi_binary_pdb(owner_, path.c_str(), &back.names, &back.records, &back.counts,
                                                  &back.radii, &back.charges)
                         : read_binary_pdb(owner_, path.c_str(), &back.names, &back.records, &back.counts);
    return back;
  }

  // Compared before and after a read to see how many arrays it left in the owner's table.
  int table_length() { return vlt::toolkit::table_of(owner_)->length(); }

  vlt_test::TempDir dir_;
  int first_ = 0, second_ = 0, list_ = 0, owner_ = 0;
  std::string printed_;
};

TEST_F(BinaryPdb, TwoMoleculesHaveTheLayoutsByteCountsAndComeBackAsTheyWere) {
  const std::string plain = written("binary_pdb");
  // "first.pdb" and "b.pdb" with their terminators: 10 + 6 characters.
  ASSERT_EQ(plain.size(), 4u + 12 + 16 + 8 + 180);
  EXPECT_EQ(word_at(plain, 0), 2);
  EXPECT_EQ(word_at(plain, 4), 0);
  EXPECT_EQ(word_at(plain, 8), 10);
  // The last offset is the end of the name block. Group k's name runs from offset k to offset k +
  // 1, so "b.pdb" takes characters 10 to 15.
  EXPECT_EQ(word_at(plain, 12), 16);
  EXPECT_EQ(plain.substr(16, 16), std::string("first.pdb\0b.pdb\0", 16));
  // The counts follow the names directly, at 16 + 16 = 32, and are running totals: 3, then 3 + 2 =
  // 5.
  EXPECT_EQ(word_at(plain, 32), 3);
  EXPECT_EQ(word_at(plain, 36), 5);
  // The four numbers are the byte sizes of the blocks after the group count: offsets, names,
  // counts and records.
  EXPECT_EQ(printed_, "in binary write: 12 16 8 180\n");

  const std::string delphi = written("delphi_binary_pdb");
  // Five radii and five charges of 4 bytes each come after the records.
  ASSERT_EQ(delphi.size(), plain.size() + 20 + 20);
  EXPECT_EQ(delphi.substr(0, plain.size()), plain);
  EXPECT_EQ(printed_, "");

  for (const char* keyword : {"binary_pdb", "delphi_binary_pdb"}) {
    SCOPED_TRACE(keyword);
    int list = 0;
    ASSERT_EQ(read_binary_pdb_list((dir_ / keyword).c_str(), keyword, &list), 1);
    const std::vector<int> molecules = items_of(list);
    ASSERT_EQ(molecules.size(), 2u);
    EXPECT_EQ(file_name_of(molecules[0]), "first.pdb");
    EXPECT_EQ(file_name_of(molecules[1]), "b.pdb");
    expect_same_atoms(first_, molecules[0]);
    expect_same_atoms(second_, molecules[1]);
    const bool delphi_form = std::strcmp(keyword, "delphi_binary_pdb") == 0;
    EXPECT_EQ(vq_has_molecule_radii(molecules[1]), delphi_form ? 1 : 0);
    EXPECT_EQ(vq_has_molecule_charges(molecules[1]), delphi_form ? 1 : 0);
    if (delphi_form) {
      float radii[2] = {}, charges[2] = {};
      vq_get_molecule_radii(radii, molecules[1]);
      vq_get_molecule_charges(charges, molecules[1]);
      EXPECT_EQ(radii[0], 1.0f);
      EXPECT_EQ(radii[1], 1.6f);
      EXPECT_EQ(charges[0], 0.25f);
      EXPECT_EQ(charges[1], -0.8f);
    }
  }
}

TEST_F(BinaryPdb, ADelphiFileReadAsPlainGivesItsRecords) {
  // The delphi form starts with the complete plain form, so the plain reader must accept the 40
  // bytes left over at the end.
  written("delphi_binary_pdb");
  int list = 0;
  ASSERT_EQ(read_binary_pdb_list((dir_ / "delphi_binary_pdb").c_str(), "binary_pdb", &list), 1);
  const std::vector<int> molecules = items_of(list);
  ASSERT_EQ(molecules.size(), 2u);
  expect_same_atoms(first_, molecules[0]);
  expect_same_atoms(second_, molecules[1]);
}

TEST_F(BinaryPdb, KeywordsDifferingInCaseOrLengthWriteAndReadNothing) {
  // A good file has to exist, or the reads below could fail for want of a file and not because of
  // the keyword.
  written("binary_pdb");
  for (const char* keyword : {"BINARY_PDB", "binary_pd", "binary_pdb ", "delphi_binary", "Delphi_binary_pdb", ""}) {
    SCOPED_TRACE(keyword);
    const std::string path = dir_ / "other.bin";
    EXPECT_EQ(write_binary_pdb_list(path.c_str(), keyword, list_), 0);
    EXPECT_FALSE(vlt_test::exists(path));
    int list = 0;
    EXPECT_EQ(read_binary_pdb_list((dir_ / "binary_pdb").c_str(), keyword, &list), 0);
    // A refused read still makes a list and hands back its handle; the list is just empty.
    EXPECT_NE(list, 0);
    EXPECT_EQ(vq_get_list_length(list), 0);
  }
}

// Checked by hand against the layout: n, two offsets, "a" and its
// terminator, one count, then the 36 bytes of the record.
TEST_F(BinaryPdb, OneRecordIsWrittenFieldByFieldLittleEndian) {
  pdb_atom_record record{};
  record.x = 1.0f;
  record.y = -2.0f;
  record.z = 0.5f;
  vlt::toolkit::set_field(record.chain, "A");
  vlt::toolkit::set_field(record.atom_name, "CA");
  vlt::toolkit::set_field(record.residue_name, "ALA");
  record.spare = 'x';
  record.residue_number = 7;
  record.serial_number = 258;
  record.record_kind = 1;
  // One name needs two offsets, its start and its end: "a" and its terminator fill characters 0
  // and 1.
  const int offsets[2] = {0, 2};
  const int counts[1] = {1};
  const std::string path = dir_ / "one.bin";
  EXPECT_EQ(printed([&] { EXPECT_EQ(write_binary_pdb(path.c_str(), 1, "a", offsets, &record, counts), 1); }),
            "in binary write: 8 2 4 36\n");
  // clang-format off
  const std::vector<unsigned char> expected = {
      1, 0, 0, 0,   0, 0, 0, 0,   2, 0, 0, 0,   'a', 0,   1, 0, 0, 0,  // n, offsets, names, count
      0, 0, 0x80, 0x3f,   0, 0, 0, 0xc0,   0, 0, 0, 0x3f,               // x 1.0, y -2.0, z 0.5
      'A', 0,   'C', 'A', 0, 0, 0,   'A', 'L', 'A', 0,   0,              // chain, atom, residue, spare
      7, 0, 0, 0,   2, 1, 0, 0,   1, 0, 0, 0};                          // residue 7, serial 258, ATOM
  // clang-format on
  const std::string file = vlt_test::readFile(path);
  // Bytes are compared as unsigned, since 0x80 and 0xc0 would be negative in a signed char.
  EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.end()), expected);
}

TEST_F(BinaryPdb, EveryTruncationIsRefusedHandingBackNothing) {
  for (const bool delphi : {false, true}) {
    const std::string bytes = written(delphi ? "delphi_binary_pdb" : "binary_pdb");
    // Tries each length short of the full file: 0 to 219 for the plain form and 0 to 259 for the
    // delphi one. A delphi file cut at 220 has all its records, yet must be refused for its
    // missing radii.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(std::to_string(length) + (delphi ? " delphi" : " plain"));
      const int arrays = table_length();
      const int errors = error_count();
      const ReadBack back = read_bytes(bytes.substr(0, length), delphi);
      EXPECT_EQ(back.result, 0);
      EXPECT_EQ(back.records, nullptr);
      EXPECT_EQ(back.counts, nullptr);
      EXPECT_EQ(back.names.offsets, nullptr);
      EXPECT_EQ(back.radii, nullptr);
      // An unchanged length means that a read which fails halfway has removed the arrays it had
      // already made.
      EXPECT_EQ(table_length(), arrays);
      EXPECT_GT(error_count(), errors);
    }
    // The same bytes uncut are accepted, so only the missing tail can have caused the refusals.
    EXPECT_EQ(read_bytes(bytes, delphi).result, 1);
  }
}

TEST_F(BinaryPdb, CountsAndOffsetsTheFileCannotHoldAreRefused) {
  const std::string valid = written("binary_pdb");
  struct Case {
    const char* what;
    std::size_t offset;  // of the word changed
    std::int32_t value;
  };
  // Words: 0 n; 4, 8, 12 offsets; 16-31 names; 32, 36 counts.
  const Case cases[] = {
      {"group count past the file", 0, INT32_MAX},
      {"negative group count", 0, -1},
      {"first offset not 0", 4, 1},
      {"offsets that fall", 8, 20},
      {"name block past the file", 12, INT32_MAX},
      {"negative name block", 12, -4},
      {"records past the file", 36, INT32_MAX},
      {"counts that fall", 32, 6},
      {"negative first count", 32, -1},
      {"one record more than the file", 36, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the good bytes each time, so one changed word is the only fault. A last count of
    // 6, for instance, calls for 216 bytes of records where 180 are present.
    std::string bytes = valid;
    put_word(bytes, c.offset, c.value);
    const int errors = error_count();
    const ReadBack back = read_bytes(bytes, false);
    EXPECT_EQ(back.result, 0);
    EXPECT_EQ(back.records, nullptr);
    EXPECT_EQ(back.names.characters, nullptr);
    EXPECT_GT(error_count(), errors);
  }
  // Offsets and counts all stay valid here; the reader has to look at the last character of each
  // name to notice.
  std::string unterminated = valid;
  unterminated[16 + 9] = 'x';  // the terminator of "first.pdb"
  EXPECT_EQ(read_bytes(unterminated, false).result, 0);
}

TEST_F(BinaryPdb, ReadArraysAreNamedInTheHandlesTableAndReuseTheNamesArrays) {
  const std::string bytes = written("delphi_binary_pdb");
  ReadBack first = read_bytes(bytes, true);
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.names.count, 2);
  // Offsets index into the single block of characters: the second is 10, just past "first.pdb" and
  // its terminator.
  EXPECT_EQ(std::string(first.names.characters + first.names.offsets[1]), "b.pdb");
  EXPECT_EQ(first.counts[1], 5);
  EXPECT_EQ(first.radii[4], 1.6f);
  EXPECT_EQ(first.charges[4], -0.8f);
  for (const char* name : {"flist.pos", "flist.file", "alist", "atoms", "radii", "charge"})
    EXPECT_NE(get_named_array(name, owner_), nullptr) << name;

  const int arrays = table_length();
  const std::string path = dir_ / "in.bin";
  // Passing in the names from the first read lets the reader reuse "flist.pos" and "flist.file".
  // The file is still the delphi one, but a plain read adds no radii or charges.
  file_name_list names = first.names;
  pdb_atom_record* records = nullptr;
  int* counts = nullptr;
  ASSERT_EQ(read_binary_pdb(owner_, path.c_str(), &names, &records, &counts), 1);
  EXPECT_EQ(table_length(), arrays + 2);  // new "alist" and "atoms" only
}

TEST_F(BinaryPdb, WritersRefuseInconsistentArgumentsAndLeaveNoFile) {
  pdb_atom_record records[2] = {};
  // Right for "a\0b": with the literal's own terminator it has 4 characters, two for each name.
  const int good_offsets[3] = {0, 2, 4};
  const int bad_offsets[3] = {1, 2, 4};
  const int good_counts[2] = {1, 2};
  const int falling_counts[2] = {2, 1};
  const float values[2] = {1, 2};
  const std::string path = dir_ / "out.bin";
  EXPECT_EQ(write_binary_pdb(path.c_str(), 2, "a\0b", bad_offsets, records, good_counts), 0);
  EXPECT_EQ(write_binary_pdb(path.c_str(), 2, "a\0b", good_offsets, records, falling_counts), 0);
  // The offsets are in order, but "abcd" has no null at characters 1 and 3, where the names should
  // end.
  EXPECT_EQ(write_binary_pdb(path.c_str(), 2, "abcd", good_offsets, records, good_counts), 0);
  EXPECT_EQ(write_binary_pdb(path.c_str(), -1, "", good_offsets, records, good_counts), 0);
  // The delphi form needs both value arrays, so null charges are refused even though radii are
  // given.
  EXPECT_EQ(write_delphi_binary_pdb(path.c_str(), 2, "a\0b", good_offsets, records, good_counts, values, nullptr), 0);
  // All five calls share this path, so one check shows that none of them left a file.
  EXPECT_FALSE(vlt_test::exists(path));
}

TEST_F(BinaryPdb, UnopenableFilesPrintTheirPath) {
  // A directory's path exists but can't be opened as a file for writing, so the writer fails at
  // the open.
  const std::string directory = dir_.path();
  const std::string written_out =
      printed([&] { EXPECT_EQ(write_binary_pdb_list(directory.c_str(), "binary_pdb", list_), 0); });
  EXPECT_NE(written_out.find("Cannot open file " + directory + "\n"), std::string::npos);
  // Verbosity is set on the handle given to the reader, whereas the writer above printed its
  // message without this.
  vq_set_verbosity("standard", owner_);
  const std::string missing = dir_ / "missing.bin";
  file_name_list names{};
  pdb_atom_record* records = nullptr;
  int* counts = nullptr;
  const std::string out =
      printed([&] { EXPECT_EQ(read_binary_pdb(owner_, missing.c_str(), &names, &records, &counts), 0); });
  EXPECT_NE(out.find("Cannot open file " + missing + "\n"), std::string::npos);
}

TEST_F(BinaryPdb, ReadersReportTheGroupAndCharacterCounts) {
  const std::string bytes = written("delphi_binary_pdb");
  vq_set_verbosity("standard", owner_);
  // The 16 characters are 10 + 6, terminators included. The plain reader prints only the number of
  // groups, even for the same bytes.
  EXPECT_EQ(printed([&] { read_bytes(bytes, true); }), "number of files = 2\nnumber of characters = 16\n");
  EXPECT_EQ(printed([&] { read_bytes(bytes, false); }), "number of files = 2\n");
}

}  // namespace
