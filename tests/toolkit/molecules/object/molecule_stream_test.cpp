/*
 * Checks the binary stream form of a molecule by writing to temporary files, reading back, and
 * altering or cutting the bytes in between. A stream is a 4-byte tag, a record of 38 four-byte
 * words and then the memory table with the arrays. The writer puts the tag down but the reader
 * expects to start after it, which is why read_back skips it. Refused streams must return 0, post
 * an error and leave no molecule behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "tests/support/stream_words.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

using molecule_testing::five_atom_molecule;
using molecule_testing::MoleculeTest;
using molecule_testing::names_of;
using molecule_testing::read_all;
using Bytes = vlt_test::StreamBytes;

// Returns the whole stream, tag included. It uses EXPECT and not ASSERT, because Google Test's
// fatal assertions need a function returning void. The int loop variable keeps the byte 255
// distinct from EOF.
Bytes written(int handle) {
  vlt::toolkit::OwnedFile file(std::tmpfile());
  EXPECT_EQ(vq_write_molecule(file.get(), handle), 1);
  std::rewind(file.get());
  Bytes bytes;
  for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get()))
    bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// Reads the stream as the molecule file reader does: after the tag.
int read_back(const Bytes& bytes) {
  vlt::toolkit::OwnedFile file(std::tmpfile());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Besides skipping the tag, this positioning call is what C requires between writing to a stream
  // and reading from it.
  std::fseek(file.get(), 4, SEEK_SET);
  return vq_read_molecule(file.get());
}

using vlt_test::with_word;
using vlt_test::word;

// From word 12 on, even words are 0 and odd words carry a flag or a byte total. Words 4, 6, 8 and
// 10 hold values: 42, 5 atoms, 2 bonds and 2 coordinate sets. Word 17 is the size of the packed
// atom names, 2 + 3 + 3 + 2 + 3 = 13, and word 29 is 0 because no mask was set.
TEST_F(MoleculeTest, TheStreamLaysTheRecordOutWordByWord) {
  const int h = five_atom_molecule();
  const Bytes bytes = written(h);
  ASSERT_GT(bytes.size(), 156u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  struct Expected {
    int index;
    std::int32_t value;
  };
  for (const Expected& e : {Expected{1, 1}, {3, 1},  {4, 42}, {5, 1},  {6, 5},   {7, 1},   {8, 2},   {9, 1},
                            {10, 2},        {11, 1}, {13, 1}, {15, 1}, {17, 13}, {19, 20}, {21, 10}, {23, 1},
                            {25, 1},        {27, 1}, {29, 0}, {31, 1}, {33, 1},  {35, 1},  {37, 1}})
    EXPECT_EQ(word(bytes, e.index), e.value) << e.index;
  for (int slot = 0; slot < 38; slot += 2) {
    if (slot >= 4 && slot <= 10) continue;
    EXPECT_EQ(word(bytes, slot), 0) << slot;
  }
  // The memory table follows at once: its marker word, then its length.
  EXPECT_EQ(word(bytes, 38), 0);
  EXPECT_EQ(word(bytes, 39), vlt::toolkit::table_of(h)->length());
}

// A mask and a selection of set 1 are added first, so the round trip also covers an optional array
// and a current set other than the default 0.
TEST_F(MoleculeTest, AMoleculeComesBackFromItsStream) {
  const int source = five_atom_molecule();
  const int mask[5] = {1, 0, 1, 0, 1};
  vq_set_molecule_atom_mask(mask, source);
  vq_select_molecule_conformation(1, source);
  const int h = read_back(written(source));
  ASSERT_GT(h, 0);
  EXPECT_NE(h, source);
  char name[16] = {};
  vq_get_molecule_name(name, h);
  EXPECT_STREQ(name, "penta");
  int n = 0, b = 0, spare = 0, current = 0;
  vq_get_molecule_atom_number(&n, h);
  vq_get_molecule_bond_number(&b, h);
  vq_get_molecule_spare_int(&spare, h);
  vq_get_molecule_current_conformation(&current, h);
  EXPECT_EQ((std::vector<int>{n, b, spare, current}), (std::vector<int>{5, 2, 42, 1}));
  EXPECT_EQ(read_all(vq_get_molecule_coordinates, 15, h), read_all(vq_get_molecule_coordinates, 15, source));
  EXPECT_EQ(read_all(vq_get_molecule_atom_mask, 5, h), std::vector<int>(mask, mask + 5));
  EXPECT_EQ(read_all(vq_get_molecule_charges, 5, h), read_all(vq_get_molecule_charges, 5, source));
  EXPECT_EQ(read_all(vq_get_molecule_element, 5, h), read_all(vq_get_molecule_element, 5, source));
  EXPECT_EQ(read_all(vq_get_molecule_transform, 7, h), read_all(vq_get_molecule_transform, 7, source));
  EXPECT_EQ(read_all(vq_get_molecule_bonds, 6, h), read_all(vq_get_molecule_bonds, 6, source));
  EXPECT_EQ(names_of(vq_get_molecule_chain_name, 5, h), names_of(vq_get_molecule_chain_name, 5, source));
  EXPECT_EQ(vq_get_molecule_residue_names_bytes(h), 20);
  // Five floats of 4 bytes, found in the new molecule's own table.
  EXPECT_EQ(named_array_bytes(h, vq_molecule_radii_pointer(h)), 20);
  EXPECT_NE(vq_molecule_radii_pointer(h), vq_molecule_radii_pointer(source));
  // The record words come back as they were written.
  const Bytes again = written(h), first = written(source);
  // 156 is the tag plus 38 words of 4 bytes. The comparison stops there, so it does not cover the
  // bytes of the memory table.
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 156), Bytes(first.begin(), first.begin() + 156));
}

// Tries each length from the bare tag up to one byte short of the whole. The counts are asserted
// inside the loop, since one leaked molecule or table would make the lengths after it fail too.
TEST_F(MoleculeTest, EveryTruncatedStreamIsRefusedAndLeavesNoMolecule) {
  const int source = five_atom_molecule();
  const Bytes bytes = written(source);
  const int tables = table_count();
  for (std::size_t length = 4; length < bytes.size(); ++length) {
    const int errors = error_count();
    EXPECT_EQ(read_back(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))), 0) << length;
    EXPECT_GT(error_count(), errors) << length;
    ASSERT_EQ(molecule_count(), 1) << length;
    ASSERT_EQ(table_count(), tables) << length;
  }
}

// Changes one record word at a time in a stream that reads well. Three atoms would need 9 floats
// where 6 are stored, and the names take 6 bytes, so a total of 7 runs past them and 5 cuts off
// the last NUL.
TEST_F(MoleculeTest, ARecordThatDisagreesWithItsTableIsRefused) {
  // Two atoms with coordinates and names only.
  const int source = vq_make_molecule();
  vq_set_molecule_atom_number(2, source);
  const float xyz[6] = {1, 2, 3, 4, 5, 6};
  vq_set_molecule_coordinates(xyz, source);
  vq_set_molecule_atom_names(std::string("CA\0CB\0", 6).c_str(), source);
  const Bytes bytes = written(source);
  // Proves that the unpatched stream is accepted, so a later refusal comes from the patch. It
  // leaves a molecule behind, which is why the loop counts molecules anew for each case.
  ASSERT_GT(read_back(bytes), 0);
  struct Case {
    const char* what;
    int index;
    std::int32_t value;
  };
  const Case cases[] = {
      {"radii flagged but not in the table", 33, 1},
      {"a name flagged but not in the table", 1, 1},
      {"more atoms than the coordinates hold", 6, 3},
      {"a negative atom count", 6, -1},
      {"a flag that is neither 0 nor 1", 13, 2},
      {"more coordinate sets than stored", 10, 2},
      {"a current set beyond the count", 11, 2},
      {"no coordinate set", 10, 0},
      {"more name bytes than stored", 17, 7},
      {"names without their last NUL", 17, 5},
      {"a negative byte total", 19, -4},
      {"a count larger than the whole stream", 8, 1 << 30},
  };
  for (const Case& c : cases) {
    Bytes patched = with_word(bytes, c.index, c.value);
    // This source has no bonds, so a huge bond count needs the bonds flag as well to claim an
    // array. Three ints for each of 1 << 30 bonds no longer fit a 32-bit int.
    if (c.index == 8) patched = with_word(patched, 15, 1);  // bonds flagged for that count
    const int molecules = molecule_count();
    const int errors = error_count();
    EXPECT_EQ(read_back(patched), 0) << c.what;
    EXPECT_GT(error_count(), errors) << c.what;
    EXPECT_EQ(molecule_count(), molecules) << c.what;
  }
}

// The two refusals differ: no stream gives 0, an unknown handle gives -1.
TEST_F(MoleculeTest, WritingRefusesABadHandleAndNoStream) {
  EXPECT_EQ(vq_write_molecule(nullptr, vq_make_molecule()), 0);
  vlt::toolkit::OwnedFile file(std::tmpfile());
  EXPECT_EQ(vq_write_molecule(file.get(), 4321), -1);
  EXPECT_EQ(vq_read_molecule(nullptr), 0);
}

}  // namespace
