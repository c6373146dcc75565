/*
 * Packs molecules into a bit stream, in memory or through "test.bin", and checks the layout, the
 * round trip and the refusal of bad input. A file is a four-byte length followed by the stream,
 * which holds one or more molecules back to back. Coordinates are stored as whole steps of 0.005
 * above each axis minimum, in fields just wide enough for the largest step count. Reading advances
 * a bit position past each molecule, and a refused read must leave both that position and the
 * target molecule as they were. Several tests build streams by hand, so a change of layout has to
 * be made there too.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/bits/bit_fields.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/binary_files/packed_bit_stream.h"
#include "toolkit/molecules/binary_files/packed_molecule.h"

namespace {

namespace tk = vlt::toolkit;

struct Atom {
  const char* name;
  float x, y, z;
};

// Builds a molecule from plain values. Bonds are flat triples of first atom, second atom and
// order, with atoms counted from 0, so {0, 1, 1} is one single bond. A null name leaves the
// molecule without a name, which is not the same as an empty one.
int molecule_of(const char* name, const std::vector<Atom>& atoms, const std::vector<int>& bonds) {
  const int h = vq_make_molecule();
  if (name != nullptr) vq_set_molecule_name(name, h);
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  std::vector<float> xyz;
  std::string names;
  for (const Atom& atom : atoms) {
    xyz.insert(xyz.end(), {atom.x, atom.y, atom.z});
    // Names are passed as one block, each ended by a zero byte: CA and CB become "CA\0CB\0".
    names += std::string(atom.name) + '\0';
  }
  vq_set_molecule_coordinates(xyz.data(), h);
  vq_set_molecule_atom_names(names.c_str(), h);
  vq_set_molecule_bond_number(static_cast<int>(bonds.size() / 3), h);
  if (!bonds.empty()) vq_set_molecule_bonds(bonds.data(), h);
  return h;
}

// Fields read back from a stream by hand, with the foundation's bit fields.
class FieldReader {
 public:
  explicit FieldReader(const tk::PackedStream& stream) : stream_(stream) {}
  // A width of 0 is legal and yields 0 without touching the stream, as for an axis on which all
  // atoms agree.
  std::uint32_t next(int width) {
    std::uint32_t value = 0;
    if (width > 0) read_bit_field(&value, stream_.words.data(), position_, width);
    position_ += width;
    return value;
  }
  float next_float() { return std::bit_cast<float>(next(32)); }
  int position() const { return position_; }

 private:
  // Held by reference, so the stream must outlive the reader.
  const tk::PackedStream& stream_;
  int position_ = 0;
};

// Uses EXPECT because the ASSERT macros return without a value and cannot be used in a function
// that returns one.
tk::PackedStream stream_of(std::span<const int> molecules) {
  const auto bytes = tk::packed_file_bytes(molecules);
  EXPECT_TRUE(bytes.has_value());
  const auto stream = tk::packed_stream_of_file(*bytes);
  EXPECT_TRUE(stream.has_value());
  return *stream;
}

class PackedMolecule : public molecule_testing::MoleculeTest {
 protected:
  void SetUp() override {
    MoleculeTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }

  std::vector<float> coordinates(int h) {
    int n = 0;
    vq_get_molecule_atom_number(&n, h);
    std::vector<float> xyz(3 * static_cast<std::size_t>(n));
    vq_get_molecule_coordinates(xyz.data(), h);
    return xyz;
  }
  std::vector<int> bonds(int h) {
    int m = 0;
    vq_get_molecule_bond_number(&m, h);
    std::vector<int> values(3 * static_cast<std::size_t>(m));
    // A molecule without bonds is not asked for its array; the result is then an empty vector.
    if (m > 0) vq_get_molecule_bonds(values.data(), h);
    return values;
  }

  // The molecules written to "test.bin" and decoded again, one by one.
  std::vector<int> through_file(int handle) {
    // The writer puts "test.bin" in the current directory, so the temporary directory is made
    // current until this function returns.
    const vlt_test::WorkingDirectory here(dir_.path());
    EXPECT_EQ(write_packed_molecule(0, 0, handle), 1);
    const std::string file = vlt_test::readFile("test.bin");
    const auto stream = tk::packed_stream_of_file({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
    EXPECT_TRUE(stream.has_value());
    std::vector<int> read;
    std::int64_t position = 0;
    // Each successful read moves position to the next molecule. Padding to a whole byte is at most
    // 7 bits, less than a marker, so it is not taken for another molecule.
    while (stream && stream->bit_count - position >= tk::kPackedMarkerBits) {
      const int h = vq_make_molecule();
      EXPECT_EQ(read_packed_molecule(h, stream->words.data(), &position, stream->bit_count), 1);
      read.push_back(h);
    }
    return read;
  }

  vlt_test::TempDir dir_;
};

// Checked by hand: 3 atoms CA, CB, ZN at x = 0, 0.0074, 0.012 (quanta 0, 1
// and 2.4 cut to 2, so 2 bits); y and z all 0 (width 0); bonds (0,1), (0,2),
// (1,2) with m = 3, so 2 count bits and 3-bit atom fields.
TEST_F(PackedMolecule, FieldsLieInTheStreamAsLaidOut) {
  const int h =
      molecule_of("m", {{"CA", 0, 0, 0}, {"CB", 0.0074f, 0, 0}, {"ZN", 0.012f, 0, 0}}, {0, 1, 1, 0, 2, 2, 1, 2, 3});
  const auto bytes = tk::packed_file_bytes(std::span<const int>(&h, 1));
  ASSERT_TRUE(bytes.has_value());
  // 236 bits: 24 marker, 16 name, 5 + 2 count, 12 codes, 32 resolution,
  // 32 + 5 + 6 x, 37 y, 37 z, 5 + 2 bond count, 8 + 5 + 8 bonds.
  EXPECT_EQ(bytes->size(), 4u + 236 / 8 + 1);
  const auto stream = tk::packed_stream_of_file(*bytes);
  ASSERT_TRUE(stream.has_value());
  // The bit count comes from whole bytes, so it is 240 and includes the four padding bits.
  EXPECT_EQ(stream->bit_count, 8 * 30);
  FieldReader in(*stream);
  EXPECT_EQ(in.next(24), 1u);
  EXPECT_EQ(in.next(8), static_cast<std::uint32_t>('m'));
  EXPECT_EQ(in.next(8), 0u);
  // A count is written as its own width in 5 bits and then the value in that many bits: 3 atoms
  // need width 2.
  EXPECT_EQ(in.next(5), 2u);
  EXPECT_EQ(in.next(2), 3u);
  // One 4-bit element code per atom: 12 for CA, 1 for CB and 0 for ZN.
  EXPECT_EQ(in.next(4), 12u);
  EXPECT_EQ(in.next(4), 1u);
  EXPECT_EQ(in.next(4), 0u);
  EXPECT_EQ(in.next_float(), 0.005f);
  // Each axis gives its minimum as a raw float, then the width of its fields, then one field per
  // atom.
  EXPECT_EQ(in.next_float(), 0.0f);
  EXPECT_EQ(in.next(5), 2u);
  EXPECT_EQ(in.next(2), 0u);
  EXPECT_EQ(in.next(2), 1u);
  EXPECT_EQ(in.next(2), 2u);
  // On y and z all atoms agree, so the width is 0 and no per-atom fields follow.
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_EQ(in.next_float(), 0.0f);
    EXPECT_EQ(in.next(5), 0u);
  }
  EXPECT_EQ(in.next(5), 2u);
  EXPECT_EQ(in.next(2), 3u);
  // The low bit of an atom field tells its role: 1 for a first atom, 0 for a second, with the
  // index above it. Bond (0,1) is 1, 2 and order 1. Bond (0,2) keeps first atom 0, so that field
  // is left out and only 4 and order 2 follow. Bond (1,2) is 3, 4 and order 3.
  const std::uint32_t bond_fields[] = {1, 2, 1, 4, 2, 3, 4, 3};
  const int widths[] = {3, 3, 2, 3, 2, 3, 3, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(in.next(widths[i]), bond_fields[i]) << i;
  EXPECT_EQ(in.position(), 236);
  EXPECT_EQ(in.next(4), 0u);  // the rest of the last byte
}

TEST_F(PackedMolecule, RoundTripKeepsNameBondsAndCoordinatesWithinHalfAQuantum) {
  std::vector<Atom> atoms;
  std::vector<int> bond_list;
  for (int i = 0; i < 40; ++i) {
    atoms.push_back({i % 2 == 0 ? "C" : "HG1", -37.125f + 1.7391f * i, 12.0f - 0.01234f * i * i, 0.0031f * i});
    // Bond orders cycle through 2, 3 and 1, so all three turn up along the chain.
    if (i > 0) bond_list.insert(bond_list.end(), {i - 1, i, 1 + i % 3});
  }
  const int h = molecule_of("chain of forty", atoms, bond_list);
  const std::vector<int> read = through_file(h);
  ASSERT_EQ(read.size(), 1u);
  char name[32] = {};
  vq_get_molecule_name(name, read[0]);
  EXPECT_STREQ(name, "chain of forty");
  const std::vector<float> want = coordinates(h), got = coordinates(read[0]);
  ASSERT_EQ(got.size(), want.size());
  // Rounding to steps of 0.005 moves a value by at most 0.0025; the extra 1e-5 allows for float
  // arithmetic.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.0025 + 1e-5) << i;
  EXPECT_EQ(bonds(read[0]), bond_list);
}

// Values whose widths the first guesses do not cover: a range of 3.6
// quanta rounds its largest value to 4, which needs three bits; a bond
// between atoms 3 and 39 needs 6-bit indices though one bond needs one bit.
TEST_F(PackedMolecule, WidthsHoldTheLargestRoundedValueAndAtomIndex) {
  std::vector<Atom> atoms(40, Atom{"N", 5, 5, 5});
  atoms[1].x = 5.018f;
  const int h = molecule_of("wide", atoms, {3, 39, 2});
  const std::vector<int> read = through_file(h);
  ASSERT_EQ(read.size(), 1u);
  // Element 3 is the x of atom 1, the only coordinate that differs from 5.
  EXPECT_NEAR(coordinates(read[0])[3], 5.018f, 0.0025 + 1e-5);
  EXPECT_EQ(bonds(read[0]), (std::vector<int>{3, 39, 2}));
}

TEST_F(PackedMolecule, AListWritesItsMoleculesOnlyAndASingleMoleculeGetsAList) {
  const int a = molecule_of("a", {{"O", 1, 2, 3}}, {});
  const int b = molecule_of(nullptr, {{"H", -1, 0, 0}, {"H", 1, 0, 0}}, {0, 1, 1});
  const int list = vq_make_list();
  vq_add_to_list(a, list);
  vq_add_to_list(vq_make_list(), list);  // not a molecule
  vq_add_to_list(b, list);
  const std::vector<int> read = through_file(list);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(vq_has_molecule_name(read[1]), 0);
  EXPECT_EQ(bonds(read[1]), (std::vector<int>{0, 1, 1}));

  // Writing a single molecule leaves one new list behind, so the count is taken just before the
  // call.
  const int lists = object_type_count(tk::kListTag);
  EXPECT_EQ(through_file(a).size(), 1u);
  EXPECT_EQ(object_type_count(tk::kListTag), lists + 1);
}

TEST_F(PackedMolecule, ElementCodesComeFromTheFirstTwoCharacters) {
  // A known pair wins over its first letter, so "CA" gives 12 while "CB" falls back to the 1 of
  // "C". Lower case "cl" is accepted, but a leading blank is not skipped, and " CA" gives 0.
  const struct {
    const char* name;
    int code;
  } cases[] = {{"CA", 12}, {"CB", 1},  {"C", 1},  {"cl", 11}, {"H1", 2},  {"O", 3}, {"N", 4},
               {"F", 5},   {"FE", 13}, {"S", 6},  {"SE", 10}, {"SI", 14}, {"P", 7}, {"BR", 8},
               {"B", 15},  {"I", 9},   {"ZN", 0}, {" CA", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(tk::packed_element_code(c.name), c.code) << c.name;
}

TEST_F(PackedMolecule, EveryTruncationIsRefusedLeavingMoleculeAndPositionAlone) {
  const int h =
      molecule_of("m", {{"CA", 0, 0, 0}, {"CB", 0.0074f, 1, 0}, {"ZN", 0.012f, 0, 2}}, {0, 1, 1, 0, 2, 2, 1, 2, 3});
  const tk::PackedStream stream = stream_of(std::span<const int>(&h, 1));
  const int target = vq_make_molecule();
  vq_set_molecule_name("untouched", target);
  std::int64_t end = 0;
  ASSERT_EQ(read_packed_molecule(target, stream.words.data(), &end, stream.bit_count), 1);
  // Clears what the good read stored, so an atom count found after the loop could only come from a
  // refused read. The name is set again because the check at the end relies on it.
  vq_reset_molecule(target);
  vq_set_molecule_name("untouched", target);
  // The loop stops at end, not at bit_count: a limit that cuts only padding bits would still hold
  // the whole molecule.
  for (std::int64_t bits = 0; bits < end; ++bits) {
    std::int64_t position = 0;
    ASSERT_EQ(read_packed_molecule(target, stream.words.data(), &position, bits), 0) << bits;
    EXPECT_EQ(position, 0);
  }
  EXPECT_EQ(vq_has_molecule_atom_number(target), 0);
  char name[16] = {};
  vq_get_molecule_name(name, target);
  EXPECT_STREQ(name, "untouched");
}

// Streams made field by field, each claiming more than it holds.
TEST_F(PackedMolecule, CountsAndWidthsLargerThanTheStreamAreRefused) {
  struct Field {
    std::uint32_t value;
    int width;
  };
  // The start of a valid stream: marker 1, an empty name that is just its zero byte, then the atom
  // count with its width.
  const auto head = [](std::uint32_t count_width, std::uint32_t count) {
    return std::vector<Field>{{1, 24}, {0, 8}, {count_width, 5}, {count, static_cast<int>(count_width)}};
  };
  // The largest 31-bit count; at 4 code bits per atom the product no longer fits a 32-bit int, so
  // a careless size check would wrap.
  std::vector<Field> huge_atoms = head(31, 0x7fffffff);
  // 100 atoms of 31-bit x values: their codes fit, their 3100 bits do not.
  std::vector<Field> wide_axis = head(7, 100);
  // 25 fields of 16 bits are the 100 element codes of 4 bits each.
  for (int i = 0; i < 25; ++i) wide_axis.push_back({0, 16});
  for (const Field f : std::vector<Field>{{std::bit_cast<std::uint32_t>(0.005f), 32}, {0, 32}, {31, 5}})
    wide_axis.push_back(f);
  // One atom with three axes of width 0 is complete and valid; only the bond count after it is
  // impossible.
  std::vector<Field> many_bonds = head(1, 1);
  for (const Field f : std::vector<Field>{{0, 4},
                                          {std::bit_cast<std::uint32_t>(0.005f), 32},
                                          {0, 32},
                                          {0, 5},
                                          {0, 32},
                                          {0, 5},
                                          {0, 32},
                                          {0, 5},
                                          {31, 5},
                                          {0x7fffffff, 31}})
    many_bonds.push_back(f);
  std::vector<Field> wrong_marker = {{2, 24}, {0, 8}, {0, 5}};
  // One atom and one bond with 2-bit atom fields: 1 is first atom 0, and 2 is second atom 1, which
  // a one-atom molecule does not have.
  std::vector<Field> bond_past_atoms = head(1, 1);
  for (const Field f : std::vector<Field>{{0, 4},
                                          {std::bit_cast<std::uint32_t>(0.005f), 32},
                                          {0, 32},
                                          {0, 5},
                                          {0, 32},
                                          {0, 5},
                                          {0, 32},
                                          {0, 5},
                                          {1, 5},
                                          {1, 1},
                                          {1, 2},
                                          {2, 2},
                                          {1, 2}})
    bond_past_atoms.push_back(f);
  const struct {
    const char* what;
    const std::vector<Field>& fields;
  } cases[] = {{"atom count", huge_atoms},
               {"axis width", wide_axis},
               {"bond count", many_bonds},
               {"marker", wrong_marker},
               {"bond atom", bond_past_atoms}};
  for (const auto& c : cases) {
    tk::BitWriter out;
    for (const Field f : c.fields) out.put(f.value, f.width);
    // This adds 2048 bits, still fewer than the 3100 that wide_axis claims for x.
    for (int i = 0; i < 64; ++i) out.put(0, 32);  // room that still cannot hold the claims
    const std::vector<unsigned char> bytes = out.stream_bytes();
    // Bytes go into words lowest first, and the word count is rounded up: bytes 1, 2, 3 become the
    // single word 0x030201.
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= std::uint32_t{bytes[i]} << (8 * (i % 4));
    const int target = vq_make_molecule();
    std::int64_t position = 0;
    // Errors add up over the cases, so each one is compared with the count just before its own
    // read.
    const int errors = error_count();
    EXPECT_EQ(read_packed_molecule(target, words.data(), &position, 8 * static_cast<std::int64_t>(bytes.size())), 0)
        << c.what;
    EXPECT_GT(error_count(), errors) << c.what;
    EXPECT_EQ(vq_has_molecule_atom_number(target), 0) << c.what;
  }
}

TEST_F(PackedMolecule, AFileLengthMustBeThatOfItsStream) {
  // In order: no bytes, too few for the length, a length of zero, a huge length, and two lengths
  // one byte more than what follows.
  const std::vector<std::vector<unsigned char>> files = {
      {}, {1, 0, 0}, {0, 0, 0, 0}, {0xff, 0xff, 0xff, 0xff, 0}, {5, 0, 0, 0, 1, 2, 3, 4}, {2, 0, 0, 0, 1}};
  for (const auto& file : files) EXPECT_FALSE(tk::packed_stream_of_file(file).has_value()) << file.size();
  const auto stream = tk::packed_stream_of_file(std::vector<unsigned char>{3, 0, 0, 0, 1, 2, 3});
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->bit_count, 24);
  EXPECT_EQ(stream->words, (std::vector<std::uint32_t>{0x030201}));
}

TEST_F(PackedMolecule, UnpackableMoleculesAndUnopenableFilesWriteNothing) {
  const vlt_test::WorkingDirectory here(dir_.path());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An order of 4 does not fit the 2-bit order field, and atom 2 does not exist among two atoms.
  // The range of 2e7 is 4e9 steps, beyond a signed 32-bit integer, and the range of 6e38 is beyond
  // a float itself.
  const int cases[] = {
      molecule_of("order", {{"C", 0, 0, 0}, {"C", 1, 0, 0}}, {0, 1, 4}),
      molecule_of("atom", {{"C", 0, 0, 0}, {"C", 1, 0, 0}}, {0, 2, 1}),
      molecule_of("nan", {{"C", nan, 0, 0}}, {}),
      molecule_of("far", {{"C", -1e7f, 0, 0}, {"C", 1e7f, 0, 0}}, {}),
      molecule_of("farther than any integer", {{"C", -3e38f, 0, 0}, {"C", 3e38f, 0, 0}}, {}),
  };
  for (const int h : cases) {
    EXPECT_EQ(write_packed_molecule(0, 0, h), 0);
    EXPECT_FALSE(vlt_test::exists("test.bin"));
  }
  // This molecule has an atom count but neither coordinates nor names, which is refused with 0; a
  // handle without a molecule gives -1.
  const int atomless = vq_make_molecule();
  vq_set_molecule_atom_number(2, atomless);
  EXPECT_EQ(write_packed_molecule(0, 0, atomless), 0);
  EXPECT_EQ(write_packed_molecule(0, 0, 12345), -1);

  // A directory of that name makes the open fail. It is created only now because the checks above
  // require that "test.bin" does not exist.
  std::filesystem::create_directory("test.bin");
  const int good = molecule_of("good", {{"C", 0, 0, 0}}, {});
  print_standard(good);
  EXPECT_NE(
      vlt_test::printed([&] { EXPECT_EQ(write_packed_molecule(0, 0, good), 0); }).find("Cannot open file test.bin\n"),
      std::string::npos);
}

}  // namespace
