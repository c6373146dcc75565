// Grid files of plain grids: the binary form written and read back, its
// byte layout, the refusal of every file whose header and length disagree,
// and the exact text form.

#include "toolkit/grids/files/grid_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/grids/grid_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace {

// Fixture whose molecule owner_ supplies the memory table that the reader puts arrays into. The
// plain grids from ten_nodes() only point into values_ and labels_, so the vectors must outlive
// every use of such a grid.
class GridFilesTest : public grid_testing::GridTest {
 protected:
  // The base set-up runs first, before the molecule is made. Verbosity is raised to standard
  // because the tests compare the progress line of the binary writer.
  void SetUp() override {
    GridTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    owner_ = vq_make_molecule();
    vq_set_verbosity("standard", owner_);
  }

  // 10 nodes (5 x 2 x 1) with values n - 2.5 and labels 3n.
  plain_grid ten_nodes() {
    // The vectors are appended to, not cleared. A second call in one test repeats the same ten
    // values behind the first ten and may move the storage, so pointers in an earlier grid must no
    // longer be used; a test that compares whole vectors may call this once.
    for (int n = 0; n < 10; ++n) {
      values_.push_back(static_cast<float>(n) - 2.5F);
      labels_.push_back(3 * n);
    }
    plain_grid grid{};
    grid.values = values_.data();
    grid.integers = labels_.data();
    grid.centre[0] = 1.0F;
    grid.centre[1] = -2.0F;
    grid.centre[2] = 0.5F;
    grid.nx = 5;
    grid.ny = 2;
    grid.nz = 1;
    grid.spacing = 0.25F;
    grid.inverse_spacing = 4.0F;
    return grid;
  }

  // Counts the entries in the owner's memory table, which shows whether a call left an array
  // behind.
  int entries() const { return vlt::toolkit::table_of(owner_)->length(); }

  static std::string le32(std::uint32_t word) {
    std::string bytes(4, '\0');
    // Shifting the word makes the byte order independent of the host: 0x3F800000 becomes 00 00 80
    // 3F.
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<char>(word >> (8 * b));
    return bytes;
  }
  // Nine words, 36 bytes: centre (1, 0, 0), spacing 0.5 and inverse spacing 2 as float bit
  // patterns, then the three node counts and the kind. The counts are signed so that negative ones
  // can be put in a file.
  static std::string header(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t kind) {
    return le32(0x3F800000) + le32(0) + le32(0) + le32(0x3F000000) + le32(0x40000000) +
           le32(static_cast<std::uint32_t>(nx)) + le32(static_cast<std::uint32_t>(ny)) +
           le32(static_cast<std::uint32_t>(nz)) + le32(static_cast<std::uint32_t>(kind));
  }

  vlt_test::TempDir dir_;
  int owner_ = 0;
  std::vector<float> values_;
  std::vector<std::int32_t> labels_;
};

TEST_F(GridFilesTest, BothArraysRoundTripAsTwoNamedArrays) {
  const std::string path = dir_ / "both.grd";
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_grid_file(owner_, ten_nodes(), 1, path.c_str(), 3), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "writing BINARY grid file\n");
  // 36 bytes of header, then 10 floats and 10 integers of 4 bytes each.
  EXPECT_EQ(vlt_test::readFile(path).size(), 36u + 80u);

  char name[] = "kept";
  plain_grid read{};
  // Set before the read to show that the reader keeps the caller's name pointer, checked by
  // address below.
  read.name = name;
  EXPECT_EQ(read_grid_file(owner_, &read, path.c_str()), 1);
  EXPECT_EQ(read.nx, 5);
  EXPECT_EQ(read.ny, 2);
  EXPECT_EQ(read.nz, 1);
  EXPECT_EQ(read.centre[1], -2.0F);
  EXPECT_EQ(read.spacing, 0.25F);
  EXPECT_EQ(read.inverse_spacing, 4.0F);
  EXPECT_EQ(read.name, name);
  ASSERT_NE(read.values, nullptr);
  ASSERT_NE(read.integers, nullptr);
  EXPECT_NE(static_cast<void*>(read.values), static_cast<void*>(read.integers));
  EXPECT_EQ(std::vector<float>(read.values, read.values + 10), values_);
  EXPECT_EQ(std::vector<std::int32_t>(read.integers, read.integers + 10), labels_);
  // One entry for each array, and one of them can be found under the name "grid".
  EXPECT_EQ(entries(), 2);
  EXPECT_NE(get_named_array("grid", owner_), nullptr);
}

TEST_F(GridFilesTest, BinaryLayoutIsHeaderWordsThenArraysLittleEndian) {
  float values[2] = {1.0F, -2.0F};
  std::int32_t labels[2] = {7, -1};
  plain_grid grid{};
  grid.values = values;
  grid.integers = labels;
  grid.centre[0] = 1.0F;
  grid.nx = 2;
  grid.ny = 1;
  grid.nz = 1;
  grid.spacing = 0.5F;
  grid.inverse_spacing = 2.0F;
  const std::string path = dir_ / "layout.grd";
  // The first eight words only; each case appends its own kind as the ninth.
  const std::string head = header(2, 1, 1, 0).substr(0, 32);
  // Kind 1 writes the floats, kind 2 the integers, and kind 3 both with the integers first. Kinds
  // 0 and 4 write a header without data.
  const struct {
    int kind;
    std::string data;
  } cases[] = {
      {1, le32(0x3F800000) + le32(0xC0000000)},
      {2, le32(7) + le32(0xFFFFFFFF)},
      {3, le32(7) + le32(0xFFFFFFFF) + le32(0x3F800000) + le32(0xC0000000)},
      {0, ""},
      {4, ""},
  };
  testing::internal::CaptureStdout();
  for (const auto& c : cases) {
    // All cases share one path, so each write has to replace the former file completely: the 52
    // bytes of kind 3 are followed by the 36 of kind 0.
    EXPECT_EQ(write_grid_file(owner_, grid, 1, path.c_str(), c.kind), 1);
    EXPECT_EQ(vlt_test::readFile(path), head + le32(static_cast<std::uint32_t>(c.kind)) + c.data) << c.kind;
  }
  testing::internal::GetCapturedStdout();
  // The header alone reads back as geometry without arrays.
  plain_grid read{};
  // Reads the file left by the last case, kind 4.
  EXPECT_EQ(read_grid_file(owner_, &read, path.c_str()), 1);
  EXPECT_EQ(read.values, nullptr);
  EXPECT_EQ(read.integers, nullptr);
  EXPECT_EQ(read.nx, 2);
  EXPECT_EQ(read.spacing, 0.5F);
  EXPECT_EQ(entries(), 0);
}

TEST_F(GridFilesTest, EveryCutAndEveryExtraByteIsRefused) {
  const std::string path = dir_ / "cut.grd";
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_grid_file(owner_, ten_nodes(), 1, path.c_str(), 3), 1);
  testing::internal::GetCapturedStdout();
  const std::string whole = vlt_test::readFile(path);
  plain_grid grid{};
  // A marker that no file here contains, so a refused read that still stored its header would
  // show.
  grid.nx = 77;
  // The whole file has 116 bytes. Lengths 0 to 115 are cuts, 116 is skipped as the valid file, and
  // 117 stands for one byte too many.
  for (std::size_t length = 0; length <= whole.size() + 1; ++length) {
    if (length == whole.size()) continue;
    const std::string bytes = length <= whole.size() ? whole.substr(0, length) : whole + "\x01";
    vlt_test::writeFile(path, bytes);
    // Taken anew in each round, because a refusal must add exactly one error and the count carries
    // over.
    const int errors = error_count();
    EXPECT_EQ(read_grid_file(owner_, &grid, path.c_str()), 0) << length;
    EXPECT_EQ(error_count(), errors + 1) << length;
    EXPECT_EQ(grid.nx, 77);
    // Holds also for cuts inside the arrays, such as length 40, where the header itself is
    // complete.
    EXPECT_EQ(entries(), 0) << length;
  }
}

TEST_F(GridFilesTest, HeadersThatTheFileCannotBackAllocateNothing) {
  const std::string path = dir_ / "forged.grd";
  // Exactly the data of eight nodes, so that 2 x 2 x 2 and -2 x -2 x 2 both agree with the file's
  // length. Those two can be refused only for the unknown kind and for the signs, not for a wrong
  // size.
  const std::string eight_words(32, '\0');
  const struct {
    std::int32_t nx, ny, nz, kind;
  } forged[] = {
      {1000, 1000, 100, 1},      // 10^8 floats promised, 8 present
      {2048, 2048, 2048, 3},     // past any named array
      {65536, 65536, 65536, 1},  // overflows 32 bits
      {-2, -2, 2, 1},            // a positive product of negative counts
      {2, 2, 2, 9},              // no arrays, but data follows
  };
  plain_grid grid{};
  for (const auto& f : forged) {
    // 65536 cubed is 2^48, whose low 32 bits are zero; the node count has to be formed in a wider
    // type for the comparison with the file length to mean anything.
    vlt_test::writeFile(path, header(f.nx, f.ny, f.nz, f.kind) + eight_words);
    EXPECT_EQ(read_grid_file(owner_, &grid, path.c_str()), 0) << f.nx;
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(grid.nx, 0);
  }
}

TEST_F(GridFilesTest, WritersRefuseWhatTheyCannotWriteAndLeaveNoFile) {
  const std::string path = dir_ / "refused.grd";
  plain_grid grid = ten_nodes();
  // The values stay, so kind 2 fails for the missing labels alone.
  grid.integers = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_grid_file(owner_, grid, 1, path.c_str(), 2), 0);  // kind 2 needs the labels
  EXPECT_EQ(write_grid_file(owner_, grid, 2, path.c_str(), 0), 0);  // batch below 1
  grid.values = nullptr;
  EXPECT_EQ(write_grid_file(owner_, grid, 2, path.c_str(), 5), 0);
  EXPECT_EQ(write_grid_file(owner_, grid, 3, path.c_str(), 5), 1);  // no such mode: nothing to do
  const std::string missing = dir_ / "none/grid.grd";
  // By now both pointers of grid are null, so a second ten_nodes() call, which may move the
  // vectors, cannot leave it dangling.
  EXPECT_EQ(write_grid_file(owner_, ten_nodes(), 2, missing.c_str(), 5), 0);
  EXPECT_EQ(read_grid_file(owner_, &grid, missing.c_str()), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(vlt_test::exists(path));
  // The single progress line belongs to the first call, the only one in binary mode: it is printed
  // although that call is refused. The refusals for a bad batch and for missing values print
  // nothing.
  EXPECT_EQ(printed, "writing BINARY grid file\nCannot open file " + missing + "\nCannot open file " + missing + "\n");
  EXPECT_EQ(grid.values, nullptr);
}

TEST_F(GridFilesTest, TextFormHasTheExactHeaderAndBatches) {
  const std::string path = dir_ / "grid.txt";
  const std::string head =
      "Ascii Grid file\n"
      "\n"
      "Grid spacing =    0.25000\n"
      "Grid center  =    1.00000   -2.00000    0.50000\n"
      "Grid size    = 5 2 1\n"
      "\n";
  // Values -2.5 ... 6.5, each 12 wide and a blank.
  const std::string v[10] = {"-2.50000e+00 ", "-1.50000e+00 ", "-5.00000e-01 ", " 5.00000e-01 ", " 1.50000e+00 ",
                             " 2.50000e+00 ", " 3.50000e+00 ", " 4.50000e+00 ", " 5.50000e+00 ", " 6.50000e+00 "};
  EXPECT_EQ(write_grid_file(owner_, ten_nodes(), 2, path.c_str(), 4), 1);
  // The line under the title is 13 blanks per column plus 2, so 54 for batches of 4. Ten values
  // give lines of 4, 4 and 2, and the short last line is ended too.
  EXPECT_EQ(vlt_test::readFile(path), head + "Grid values in batches of 4\n" + std::string(54, ' ') + "\n" + v[0] +
                                          v[1] + v[2] + v[3] + "\n" + v[4] + v[5] + v[6] + v[7] + "\n" + v[8] + v[9] +
                                          "\n");
  EXPECT_EQ(write_grid_file(owner_, ten_nodes(), 2, path.c_str(), 5), 1);
  // Ten values fill two lines of 5 exactly, and no empty line may follow them.
  EXPECT_EQ(vlt_test::readFile(path), head + "Grid values in batches of 5\n" + std::string(67, ' ') + "\n" + v[0] +
                                          v[1] + v[2] + v[3] + v[4] + "\n" + v[5] + v[6] + v[7] + v[8] + v[9] + "\n");
  // One value per line, batches below the header lines' width included.
  float values[2] = {1.0F, -0.25F};
  plain_grid two{};
  // The labels stay null, since the text form needs the values alone.
  two.values = values;
  two.nx = 2;
  two.ny = 1;
  two.nz = 1;
  two.spacing = 1.0F;
  EXPECT_EQ(write_grid_file(owner_, two, 2, path.c_str(), 1), 1);
  EXPECT_EQ(vlt_test::readFile(path),
            "Ascii Grid file\n\nGrid spacing =    1.00000\nGrid center  =    0.00000    0.00000    0.00000\n"
            "Grid size    = 2 1 1\n\nGrid values in batches of 1\n" +
                std::string(15, ' ') + "\n 1.00000e+00 \n-2.50000e-01 \n");
  EXPECT_EQ(entries(), 0);  // no line buffer left in the owner's table
}

}  // namespace
