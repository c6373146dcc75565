/*
 * Writes molecules to binary object files, reads them back as new molecules and compares the two
 * through the molecule accessors. Each test works by handle: the writer takes a path and a handle,
 * and the reader stores the new handle through a pointer, or 0 when it refuses the file. The
 * fixture runs the shared molecule setup first and then checks its temporary directory, so a test
 * body starts only when both are usable. Failure tests also look at the return code, the warning
 * queue or printed text, and at what is left on disk or in the molecule count.
 */
#include "toolkit/molecules/binary_files/molecule_object_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace {

using molecule_testing::five_atom_molecule;
using molecule_testing::names_of;
using molecule_testing::read_all;

// The queue keeps its messages in one character buffer, and last is the offset at which the newest
// one starts. An empty queue gives an empty string, so no stale text is read.
std::string last_warning() {
  const auto& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

class MoleculeObjectFile : public molecule_testing::MoleculeTest {
 protected:
  void SetUp() override {
    MoleculeTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }

  // The array lengths belong to the five-atom fixture: 15 is 5 atoms times 3 coordinates, and 6 is
  // 2 bonds times 3 integers. Both molecules are switched to the same conformation before their
  // coordinates are compared, and both are left on conformation 1.
  static void expect_same_molecule(int expected, int actual) {
    char want[32] = {}, got[32] = {};
    vq_get_molecule_name(want, expected);
    vq_get_molecule_name(got, actual);
    EXPECT_STREQ(got, want);
    vq_get_molecule_file_name(want, expected);
    vq_get_molecule_file_name(got, actual);
    EXPECT_STREQ(got, want);
    for (int set = 0; set < 2; ++set) {
      vq_select_molecule_conformation(set, expected);
      vq_select_molecule_conformation(set, actual);
      EXPECT_EQ(read_all(vq_get_molecule_coordinates, 15, actual), read_all(vq_get_molecule_coordinates, 15, expected));
    }
    EXPECT_EQ(read_all(vq_get_molecule_radii, 5, actual), read_all(vq_get_molecule_radii, 5, expected));
    EXPECT_EQ(read_all(vq_get_molecule_charges, 5, actual), read_all(vq_get_molecule_charges, 5, expected));
    EXPECT_EQ(read_all(vq_get_molecule_bonds, 6, actual), read_all(vq_get_molecule_bonds, 6, expected));
    EXPECT_EQ(read_all(vq_get_molecule_transform, 7, actual), read_all(vq_get_molecule_transform, 7, expected));
    EXPECT_EQ(names_of(vq_get_molecule_atom_name, 5, actual), names_of(vq_get_molecule_atom_name, 5, expected));
    EXPECT_EQ(names_of(vq_get_molecule_residue_name, 5, actual), names_of(vq_get_molecule_residue_name, 5, expected));
  }

  vlt_test::TempDir dir_;
};

TEST_F(MoleculeObjectFile, AMoleculeComesBackWithTheSameFieldsAndArrays) {
  const int source = five_atom_molecule();
  const std::string path = dir_ / "penta.mol";
  ASSERT_EQ(write_molecule_object_file(path.c_str(), source), 1);
  // The file opens with the tag 3 as a four-byte integer, lowest byte first. The explicit length 4
  // keeps the zero bytes, which would otherwise end the string.
  EXPECT_EQ(vlt_test::readFile(path).substr(0, 4), std::string("\3\0\0\0", 4));
  int read = 0;
  ASSERT_EQ(read_molecule_object_file(path.c_str(), &read), 1);
  ASSERT_NE(read, source);
  expect_same_molecule(source, read);
  EXPECT_EQ(is_path_open(path.c_str()), 0);
}

TEST_F(MoleculeObjectFile, AFileWithAnotherTagIsRefusedWithItsTag) {
  const std::string path = dir_ / "grid.obj";
  // The length 22 covers 4 tag bytes, 17 characters of text and the literal's closing zero.
  vlt_test::writeFile(path, std::string("\7\0\0\0rest of an object", 22));
  // Starting from -5 shows that a refused read stores 0 itself and does not merely leave the
  // variable alone.
  int read = -5;
  EXPECT_EQ(read_molecule_object_file(path.c_str(), &read), 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(last_warning(), "not a molecule object number: 7\n");
  EXPECT_EQ(molecule_count(), 0);
}

TEST_F(MoleculeObjectFile, EveryTruncationIsRefusedAndMakesNoMolecule) {
  const int source = five_atom_molecule();
  const std::string path = dir_ / "penta.mol";
  ASSERT_EQ(write_molecule_object_file(path.c_str(), source), 1);
  const std::string bytes = vlt_test::readFile(path);
  const std::string cut = dir_ / "cut.mol";
  // Lengths run from the empty file to one byte short of the whole, so a cut inside any field is
  // tried.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    vlt_test::writeFile(cut, bytes.substr(0, length));
    int read = -5;
    ASSERT_EQ(read_molecule_object_file(cut.c_str(), &read), 0) << length;
    EXPECT_EQ(read, 0) << length;
    // The one molecule is the source; a half-read molecule left behind would raise the count.
    ASSERT_EQ(molecule_count(), 1) << length;
  }
}

// A path the caller holds open is written to, or read from, in place and
// left open, so one file can hold several molecules.
TEST_F(MoleculeObjectFile, APathTheCallerHasOpenTakesSeveralMolecules) {
  const int first = five_atom_molecule();
  const int second = five_atom_molecule();
  // The new name tells the two molecules apart, so reading them back in the wrong order fails the
  // comparison.
  vq_set_molecule_name("second", second);
  const std::string path = dir_ / "two.mol";
  std::FILE* out = registry_open(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(write_molecule_object_file(path.c_str(), first), 1);
  EXPECT_EQ(write_molecule_object_file(path.c_str(), second), 1);
  EXPECT_EQ(is_path_open(path.c_str()), 1);
  registry_close(out);

  std::FILE* in = registry_open(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(read_molecule_object_file(path.c_str(), &a), 1);
  EXPECT_EQ(read_molecule_object_file(path.c_str(), &b), 1);
  EXPECT_EQ(is_path_open(path.c_str()), 1);
  registry_close(in);
  expect_same_molecule(first, a);
  expect_same_molecule(second, b);
}

TEST_F(MoleculeObjectFile, UnwritableAndUnreadableFilesLeaveNothing) {
  const int source = five_atom_molecule();
  const std::string directory = dir_.path();
  EXPECT_NE(vlt_test::printed([&] {
              EXPECT_EQ(write_molecule_object_file(directory.c_str(), source), 0);
            }).find("Cannot open file " + directory + "\n"),
            std::string::npos);
  const std::string none = dir_ / "none.mol";
  // A handle without a molecule gives -1, distinct from the 0 of a file error, and is caught
  // before the file is created.
  EXPECT_EQ(write_molecule_object_file(none.c_str(), 12345), -1);
  EXPECT_FALSE(vlt_test::exists(none));

  print_standard(source);
  int read = -5;
  EXPECT_NE(vlt_test::printed([&] {
              EXPECT_EQ(read_molecule_object_file(none.c_str(), &read), 0);
            }).find("Cannot open file " + none + "\n"),
            std::string::npos);
  EXPECT_EQ(read, 0);
}

TEST_F(MoleculeObjectFile, AWriteThatFailsForSpaceLeavesNoFile) {
  vlt_test::SmallDisk disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no small file system to fill";
  // Filling the disk first leaves no room for the molecule, so the write fails after the path was
  // good enough to try. The partial file must be gone afterwards.
  disk.fill("filler");
  const std::string path = disk / "penta.mol";
  EXPECT_EQ(write_molecule_object_file(path.c_str(), five_atom_molecule()), 0);
  EXPECT_FALSE(vlt_test::exists(path));
}

}  // namespace
