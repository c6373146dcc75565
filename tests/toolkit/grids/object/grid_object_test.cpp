// The grid object: life cycle, the report, every accessor, the node arrays,
// the object stream and its files, and the bridges to plain grids.

#include "toolkit/grids/object/grid_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/grids/grid_fixture.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using grid_testing::GridTest;

// Exercises grid objects through their handles, where calls answer 1 for success, 0 for a refusal
// and -1 for a handle that names no grid. The tests set fields, fill the two node arrays, then
// pass the object through copies, the record stream, files and plain_grid structures and compare
// what comes out. Setting a dimension clears the flags of both arrays, so dimensions must go in
// before array data. Refused calls are also checked for side effects, by way of output variables,
// error counts, memory table entries and the number of live grids.
class GridObjectTest : public GridTest {
 protected:
  // A 2 x 3 x 2 grid with every field set and node n holding n + 0.5 and -n.
  static int full_grid() {
    const int grid = vq_make_grid();
    vq_set_grid_name("potential", grid);
    vq_set_grid_x_midpoint(1.5F, grid);
    vq_set_grid_y_midpoint(-2.0F, grid);
    vq_set_grid_z_midpoint(0.25F, grid);
    vq_set_grid_spacing(0.5F, grid);
    // The counts must precede the arrays: they fix the 2 * 3 * 2 = 12 values that the array
    // setters read, and setting one later would clear both array flags.
    vq_set_grid_x_dimension(2, grid);
    vq_set_grid_y_dimension(3, grid);
    vq_set_grid_z_dimension(2, grid);
    std::vector<float> floats;
    std::vector<std::int32_t> integers;
    for (int n = 0; n < 12; ++n) {
      floats.push_back(static_cast<float>(n) + 0.5F);
      integers.push_back(-n);
    }
    vq_set_grid_floats(floats.data(), grid);
    vq_set_grid_integers(integers.data(), grid);
    // The matrix is not symmetric, so a copy or stream that transposed it would fail the
    // comparison.
    const float orientation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vq_set_grid_orientation(orientation, grid);
    return grid;
  }

  // Returns the bytes that write_grid_record produces for the grid. The record is written at the
  // start of an empty temporary file, so the position afterwards is its length.
  static std::string stream_of(int grid) {
    std::FILE* stream = std::tmpfile();
    EXPECT_EQ(write_grid_record(stream, grid), 1);
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    // A stream open for update needs a repositioning call between writing and reading; this one
    // also returns to the first byte.
    std::rewind(stream);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    std::fclose(stream);
    return bytes;
  }

  // Reads the bytes as a stream into the grid; the reader's result.
  static int read_bytes(const std::string& bytes, int grid) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    const int result = read_grid_record(stream, grid);
    std::fclose(stream);
    return result;
  }

  // Compares the raw records rather than the accessors, so a value is compared even where its flag
  // is clear. Both handles must name live grids, because grid_record_of gives null otherwise and
  // the result is dereferenced here. The node arrays are left out, which lets header copies pass
  // through the same check.
  static void expect_same_record(int a, int b) {
    const vlt::toolkit::grid_record& x = *vlt::toolkit::grid_record_of(a);
    const vlt::toolkit::grid_record& y = *vlt::toolkit::grid_record_of(b);
    // All 80 bytes are compared because a full name has no terminator and a string comparison
    // would run past it.
    EXPECT_EQ(std::memcmp(x.name, y.name, 80), 0);
    EXPECT_EQ(x.name_set, y.name_set);
    EXPECT_EQ(x.x_midpoint, y.x_midpoint);
    EXPECT_EQ(x.y_midpoint, y.y_midpoint);
    EXPECT_EQ(x.z_midpoint, y.z_midpoint);
    EXPECT_EQ(x.spacing, y.spacing);
    EXPECT_EQ(x.x_dimension, y.x_dimension);
    EXPECT_EQ(x.y_dimension, y.y_dimension);
    EXPECT_EQ(x.z_dimension, y.z_dimension);
    EXPECT_EQ(x.orientation_set, y.orientation_set);
    EXPECT_EQ(std::memcmp(x.orientation, y.orientation, sizeof(x.orientation)), 0);
  }

  // The count is 0 while the floats are unset, so such a grid gives an empty vector and no stale
  // values.
  static std::vector<float> floats_of(int grid) {
    std::vector<float> out(static_cast<std::size_t>(vq_get_grid_floats_count(grid)));
    vq_get_grid_floats(out.data(), grid);
    return out;
  }
  static std::vector<std::int32_t> integers_of(int grid) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(vq_get_grid_integers_count(grid)));
    vq_get_grid_integers(out.data(), grid);
    return out;
  }
  // Number of blocks in the object's own memory table. A grid with both arrays has 2 and one
  // without arrays has 0, so a refused call that kept an allocation shows up here.
  static int entries(int handle) { return vlt::toolkit::table_of(handle)->length(); }
};

// Compares the whole text, so field order, wording and spacing are all fixed. An empty grid goes
// through vq_report_grid and a full one through vq_print_grid_report, which must share one layout.
TEST_F(GridObjectTest, ReportShowsEachFieldInItsSetOrUnsetForm) {
  const std::string stars = "****************************************\n";
  const std::string head = "\n" + stars + "GRID REPORT\n\nACCESSIBLE VARIABLES********************\n";
  print_standard();
  const int grid = vq_make_grid();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_report_grid(grid), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            head +
                " \"name\" is an array of 80 elements of type char that can set\n"
                " \"x_midpoint\" is a variable of type float that can set\n"
                " \"y_midpoint\" is a variable of type float that can set\n"
                " \"z_midpoint\" is a variable of type float that can set\n"
                " \"spacing\" is a variable of type float that can set\n"
                " \"x_dimension\" is a variable of type int that can set\n"
                " \"y_dimension\" is a variable of type int that can set\n"
                " \"z_dimension\" is a variable of type int that can set\n"
                " \"floats\" is an array of x_dimension*y_dimension*z_dimension elements of type float that can set\n"
                " \"integers\" is an array of x_dimension*y_dimension*z_dimension elements of type int that can set\n"
                " \"orientation\" is a variable of type float* that can set\n" +
                stars + "\n");
  // Scalars show their value with six decimals, so 1.5 appears as 1.500000, while the name, the
  // arrays and the orientation only say that they have been set.
  const int full = full_grid();
  testing::internal::CaptureStdout();
  vq_print_grid_report(full);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            head +
                " \"name\" is an array of 80 elements of type char that has been set\n"
                " \"x_midpoint\" is a variable of type float that has been set to 1.500000\n"
                " \"y_midpoint\" is a variable of type float that has been set to -2.000000\n"
                " \"z_midpoint\" is a variable of type float that has been set to 0.250000\n"
                " \"spacing\" is a variable of type float that has been set to 0.500000\n"
                " \"x_dimension\" is a variable of type int that has been set to 2\n"
                " \"y_dimension\" is a variable of type int that has been set to 3\n"
                " \"z_dimension\" is a variable of type int that has been set to 2\n"
                " \"floats\" is an array of x_dimension*y_dimension*z_dimension elements of type float that has been "
                "set\n"
                " \"integers\" is an array of x_dimension*y_dimension*z_dimension elements of type int that has been "
                "set\n"
                " \"orientation\" is a variable of type float* that has been set\n" +
                stars + "\n");
}

// Tables of function pointers run the same checks over the four float fields and the three counts.
// The orientation, which takes nine floats, is checked separately at the end.
TEST_F(GridObjectTest, ScalarAccessorsSetFlagAndLeaveOutAloneWhenUnset) {
  struct FloatField {
    int (*set)(float, int);
    int (*is_set)(int);
    int (*get)(float*, int);
  };
  const FloatField floats[] = {
      {vq_set_grid_x_midpoint, vq_grid_x_midpoint_is_set, vq_get_grid_x_midpoint},
      {vq_set_grid_y_midpoint, vq_grid_y_midpoint_is_set, vq_get_grid_y_midpoint},
      {vq_set_grid_z_midpoint, vq_grid_z_midpoint_is_set, vq_get_grid_z_midpoint},
      {vq_set_grid_spacing, vq_grid_spacing_is_set, vq_get_grid_spacing},
  };
  struct IntField {
    int (*set)(int, int);
    int (*is_set)(int);
    int (*get)(int*, int);
  };
  const IntField ints[] = {
      {vq_set_grid_x_dimension, vq_grid_x_dimension_is_set, vq_get_grid_x_dimension},
      {vq_set_grid_y_dimension, vq_grid_y_dimension_is_set, vq_get_grid_y_dimension},
      {vq_set_grid_z_dimension, vq_grid_z_dimension_is_set, vq_get_grid_z_dimension},
  };
  const int grid = vq_make_grid();
  // The 7 is a marker: a getter that refuses must not write to its output, so the value has to
  // survive the loop.
  float value = 7.0F;
  for (const FloatField& field : floats) {
    EXPECT_EQ(field.is_set(grid), 0);
    EXPECT_EQ(field.get(&value, grid), 0);
    EXPECT_EQ(value, 7.0F);
  }
  // Every field gets its own value, 0.125, 0.25, 0.375 and 0.5, before the first is read back. An
  // accessor wired to a neighbouring field would then return the wrong number. These values are
  // exact in binary, so equality is fair.
  for (std::size_t f = 0; f < std::size(floats); ++f) EXPECT_EQ(floats[f].set(0.125F * (f + 1), grid), 1);
  for (std::size_t f = 0; f < std::size(floats); ++f) {
    EXPECT_EQ(floats[f].is_set(grid), 1);
    EXPECT_EQ(floats[f].get(&value, grid), 1);
    EXPECT_EQ(value, 0.125F * (f + 1)) << f;
  }
  int count = 9;
  for (const IntField& field : ints) {
    EXPECT_EQ(field.get(&count, grid), 0);
    EXPECT_EQ(count, 9);
  }
  // The counts become 3, 4 and 5, which gives the 60 nodes expected below.
  for (std::size_t f = 0; f < std::size(ints); ++f) EXPECT_EQ(ints[f].set(static_cast<int>(f) + 3, grid), 1);
  for (std::size_t f = 0; f < std::size(ints); ++f) {
    EXPECT_EQ(ints[f].is_set(grid), 1);
    EXPECT_EQ(ints[f].get(&count, grid), 1);
    EXPECT_EQ(count, static_cast<int>(f) + 3);
  }
  EXPECT_EQ(vq_get_grid_node_count(grid), 3 * 4 * 5);

  float orientation[9] = {};
  EXPECT_EQ(vq_get_grid_orientation(orientation, grid), 0);
  const float turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(vq_set_grid_orientation(turn, grid), 1);
  EXPECT_EQ(vq_grid_orientation_is_set(grid), 1);
  EXPECT_EQ(vq_get_grid_orientation(orientation, grid), 1);
  EXPECT_EQ(std::memcmp(orientation, turn, sizeof(turn)), 0);
}

// The name is a fixed block of 80 characters. Longer input is cut, a full block carries no
// terminator, and single characters can be read or written only once a name is set and only at
// indices 0 to 79.
TEST_F(GridObjectTest, NameKeepsEightyCharactersWithoutTerminator) {
  const int grid = vq_make_grid();
  char name[80];
  char c = 'q';
  EXPECT_EQ(vq_get_grid_name(name, grid), 0);
  EXPECT_EQ(vq_get_grid_name_length(grid), 0);
  EXPECT_EQ(vq_get_grid_name_char(&c, 0, grid), 0);
  EXPECT_EQ(vq_set_grid_name_char('x', 0, grid), 0);

  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += static_cast<char>('A' + i % 26);
  EXPECT_EQ(vq_set_grid_name(long_name.c_str(), grid), 1);
  EXPECT_EQ(vq_get_grid_name_length(grid), 80);
  EXPECT_EQ(vq_get_grid_name(name, grid), 1);
  // The length has to be given explicitly, since the 80 characters copied out are not followed by
  // a zero.
  EXPECT_EQ(std::string(name, 80), long_name.substr(0, 80));
  // Index 79 is the last one kept. With the alphabet repeating every 26 letters it holds 'A' + 79
  // % 26, which is 'B'.
  EXPECT_EQ(vq_get_grid_name_char(&c, 79, grid), 1);
  EXPECT_EQ(c, long_name[79]);
  EXPECT_EQ(vq_get_grid_name_char(&c, 80, grid), 0);
  EXPECT_EQ(vq_get_grid_name_char(&c, -1, grid), 0);
  EXPECT_EQ(vq_set_grid_name_char('z', 3, grid), 1);
  EXPECT_EQ(vq_set_grid_name_char('z', 80, grid), 0);

  // A shorter name after a longer one shows none of the longer one's tail.
  vq_set_grid_name("phi", grid);
  vq_get_grid_name(name, grid);
  EXPECT_STREQ(name, "phi");
  EXPECT_EQ(std::string(name, 80), std::string("phi") + std::string(77, '\0'));
}

// Follows the arrays through their states: no nodes, nodes without an array, an allocated array,
// an array whose flag a new dimension cleared, and an array set again at the new size.
TEST_F(GridObjectTest, ArraysFollowTheDimensions) {
  const int grid = vq_make_grid();
  EXPECT_EQ(vq_alloc_grid_floats(grid), 0);  // no nodes yet
  const float none[1] = {1.0F};
  EXPECT_EQ(vq_set_grid_floats(none, grid), 0);
  vq_set_grid_x_dimension(2, grid);
  vq_set_grid_y_dimension(2, grid);
  vq_set_grid_z_dimension(2, grid);
  EXPECT_EQ(vq_zero_grid_floats(grid), 0);  // nothing to zero

  // Allocation alone raises the flag and fills the array with zeros: the counts read by the
  // helpers are already 8, for 2 * 2 * 2 nodes.
  EXPECT_EQ(vq_alloc_grid_floats(grid), 1);
  EXPECT_EQ(vq_alloc_grid_integers(grid), 1);
  EXPECT_EQ(floats_of(grid), std::vector<float>(8, 0.0F));
  EXPECT_EQ(integers_of(grid), std::vector<std::int32_t>(8, 0));
  // The size text has 35 characters, so 40 leave room for it and its terminator.
  char text[40] = {};
  EXPECT_EQ(vq_get_grid_floats_size_text(text, grid), 1);
  EXPECT_STREQ(text, "x_dimension*y_dimension*z_dimension");
  // The integers are set at this point, so the null output is what makes the call refuse.
  EXPECT_EQ(vq_get_grid_integers_size_text(nullptr, grid), 0);

  // With 8 nodes the valid indices are 0 to 7; 8 and -1 are refused.
  EXPECT_EQ(vq_set_grid_floats_element(2.5F, 7, grid), 1);
  EXPECT_EQ(vq_set_grid_floats_element(1.0F, 8, grid), 0);
  EXPECT_EQ(vq_set_grid_integers_element(-4, 0, grid), 1);
  EXPECT_EQ(vq_set_grid_integers_element(1, -1, grid), 0);
  float f = 0.0F;
  std::int32_t i = 0;
  EXPECT_EQ(vq_get_grid_floats_element(&f, 7, grid), 1);
  EXPECT_EQ(f, 2.5F);
  EXPECT_EQ(vq_get_grid_integers_element(&i, 0, grid), 1);
  EXPECT_EQ(i, -4);
  EXPECT_EQ(vq_get_grid_integers_element(&i, 8, grid), 0);
  // Zeroing has a visible effect here, because node 0 was just given -4.
  EXPECT_EQ(vq_zero_grid_integers(grid), 1);
  EXPECT_EQ(integers_of(grid), std::vector<std::int32_t>(8, 0));

  // A new dimension unsets both arrays; the array itself stays.
  float* array = vq_get_grid_floats_pointer(grid);
  ASSERT_NE(array, nullptr);
  // The grid now names 3 * 2 * 2 = 12 nodes while its arrays were made for 8. The cleared flags
  // keep readers from taking 12 values out of 8, although the pointer getter still returns the old
  // array.
  vq_set_grid_x_dimension(3, grid);
  EXPECT_EQ(vq_grid_floats_is_set(grid), 0);
  EXPECT_EQ(vq_grid_integers_is_set(grid), 0);
  std::vector<float> out(12, 9.0F);
  EXPECT_EQ(vq_get_grid_floats(out.data(), grid), 0);
  EXPECT_EQ(out[0], 9.0F);
  EXPECT_EQ(vq_get_grid_floats_count(grid), 0);
  EXPECT_EQ(vq_get_grid_floats_element(&f, 0, grid), 0);
  EXPECT_EQ(vq_get_grid_floats_size_text(text, grid), 0);
  EXPECT_EQ(vq_get_grid_floats_pointer(grid), array);
  // The old array holds 8 of the 12 nodes now named: zeroing must not run past it.
  EXPECT_EQ(vq_zero_grid_floats(grid), 0);

  // Supplying data for the new size raises the flag again, and both the count and the values must
  // then follow the 12 nodes.
  std::vector<float> values(12);
  for (int n = 0; n < 12; ++n) values[n] = static_cast<float>(n);
  EXPECT_EQ(vq_set_grid_floats(values.data(), grid), 1);
  EXPECT_EQ(floats_of(grid), values);
  EXPECT_EQ(vq_get_grid_floats_count(grid), 12);
}

// 2048 * 2048 * 2048 is 2^33 nodes, which would wrap to 0 in 32-bit arithmetic. Each refused
// allocation queues exactly one error and leaves no array.
TEST_F(GridObjectTest, ArraysBeyondTheTableLimitAreRefused) {
  const int grid = vq_make_grid();
  vq_set_grid_x_dimension(2048, grid);
  vq_set_grid_y_dimension(2048, grid);
  vq_set_grid_z_dimension(2048, grid);
  const int errors = error_count();
  EXPECT_EQ(vq_alloc_grid_floats(grid), 0);
  EXPECT_EQ(vq_alloc_grid_integers(grid), 0);
  EXPECT_EQ(error_count(), errors + 2);
  EXPECT_EQ(vq_get_grid_floats_pointer(grid), nullptr);
  EXPECT_EQ(vq_get_grid_node_count(grid), 0);  // 2^33 does not fit an int
  // The product of -2, -2 and 1 is 4, which looks like a usable node count, so checking only the
  // sign of the product would not be enough.
  vq_set_grid_x_dimension(-2, grid);
  vq_set_grid_y_dimension(-2, grid);
  vq_set_grid_z_dimension(1, grid);
  EXPECT_EQ(vq_alloc_grid_floats(grid), 0);  // two negative counts make no grid
}

// The centre lies at (n - 1) / 2 on each axis, rounded down, and x runs fastest. For n = 4 that is
// 1, giving 1 + 1 * 4 + 1 * 16 = 21; for n = 3 it is 1 + 3 + 9 = 13.
TEST_F(GridObjectTest, CentreIndexHalvesEachCount) {
  const int grid = vq_make_grid();
  for (const auto& [n, expected] : {std::pair{3, 13}, std::pair{4, 21}, std::pair{1, 0}}) {
    vq_set_grid_x_dimension(n, grid);
    vq_set_grid_y_dimension(n, grid);
    vq_set_grid_z_dimension(n, grid);
    EXPECT_EQ(vq_get_grid_centre_index(grid), expected) << n;
  }
  // Counts whose centre lies past any int index give 0, without overflow.
  vq_set_grid_x_dimension(0x7FFFFFFF, grid);
  vq_set_grid_y_dimension(0x7FFFFFFF, grid);
  vq_set_grid_z_dimension(0x7FFFFFFF, grid);
  EXPECT_EQ(vq_get_grid_centre_index(grid), 0);
}

// A full copy must hold equal values at different addresses, with both blocks entered in its own
// table. If the arrays were shared, a change to one grid would alter the other.
TEST_F(GridObjectTest, CopiesHaveTheirOwnArraysAndHeaderCopiesNone) {
  const int source = full_grid();
  const int copy = vq_copy_grid(source);
  ASSERT_GT(copy, 0);
  expect_same_record(source, copy);
  EXPECT_EQ(floats_of(copy), floats_of(source));
  EXPECT_EQ(integers_of(copy), integers_of(source));
  EXPECT_NE(vq_get_grid_floats_pointer(copy), vq_get_grid_floats_pointer(source));
  EXPECT_NE(vq_get_grid_integers_pointer(copy), vq_get_grid_integers_pointer(source));
  EXPECT_EQ(entries(copy), 2);

  // Both header calls keep the scalar fields, name and orientation but come without arrays, array
  // flags or table entries.
  for (const int header : {vq_copy_grid_header(source), vq_duplicate_grid_header(source)}) {
    expect_same_record(source, header);
    EXPECT_EQ(vq_get_grid_floats_pointer(header), nullptr);
    EXPECT_EQ(vq_grid_floats_is_set(header), 0);
    EXPECT_EQ(vq_get_grid_integers_pointer(header), nullptr);
    EXPECT_EQ(vq_grid_integers_is_set(header), 0);
    EXPECT_EQ(entries(header), 0);
  }
  // An array whose flag a dimension cleared is not copied.
  vq_set_grid_z_dimension(2, source);
  const int twin = vq_duplicate_grid(source);
  EXPECT_EQ(vq_get_grid_floats_pointer(twin), nullptr);
  EXPECT_EQ(entries(twin), 0);
}

// Deleting the object has to remove its memory table and return the bytes of both arrays to the
// running total.
TEST_F(GridObjectTest, DeleteFreesTheTableWithItsArrays) {
  const int grid = full_grid();
  // The table's handle is taken while the grid still exists, since it is needed after the deletion
  // to show that the table has gone.
  const int table = get_memory_handle(grid);
  EXPECT_EQ(entries(grid), 2);
  const auto& tables = vlt::toolkit::foundation_state().memory_tables.index_of_handle;
  ASSERT_TRUE(tables.contains(table));
  const std::int64_t before = object_memory_total();
  EXPECT_EQ(vq_delete_grid(grid), 1);
  EXPECT_FALSE(tables.contains(table));
  // Two arrays of 12 four-byte values make 96 bytes.
  EXPECT_EQ(object_memory_total(), before - 2 * 12 * 4);
  EXPECT_EQ(vlt::toolkit::grid_record_of(grid), nullptr);
}

// Functions that return a status answer -1 for a bad handle, and the pointer getter answers null.
// The handle must also be of the right type: a live molecule is refused in the same way as an
// unknown number.
TEST_F(GridObjectTest, BadHandlesGiveMinusOneOrNull) {
  print_standard();
  const int bad = 12345;
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_delete_grid(bad), -1);
  EXPECT_EQ(vq_set_grid_spacing(1.0F, bad), -1);
  EXPECT_EQ(vq_copy_grid(bad), -1);
  EXPECT_EQ(vq_get_grid_floats_pointer(bad), nullptr);
  EXPECT_EQ(vq_report_grid(bad), -1);
  EXPECT_EQ(vq_grid_spacing_is_set(vq_make_molecule()), -1);  // a molecule is no grid
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("illegitimate handle!: 12345\n"), std::string::npos);
}

// A record that is read back must match in its fields and both arrays, and one cut short must
// leave no object behind.
TEST_F(GridObjectTest, StreamRoundTripKeepsEveryField) {
  const int source = full_grid();
  const std::string bytes = stream_of(source);
  // The terms are the name flag and 80 characters, four floats and three counts with a flag each,
  // two arrays of 12 values with a flag each, and the orientation flag with nine floats: 284 bytes
  // in all.
  EXPECT_EQ(bytes.size(), 4 + 80 + 4 * 8 + 3 * 8 + (4 + 48) * 2 + 4 + 36);
  std::FILE* stream = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::rewind(stream);
  int read = 0;
  EXPECT_EQ(vq_read_grid_stream(stream, &read), 1);
  std::fclose(stream);
  expect_same_record(source, read);
  EXPECT_EQ(floats_of(read), floats_of(source));
  EXPECT_EQ(integers_of(read), integers_of(source));

  // Counted after the successful read, so a half-built grid from the failing one would raise the
  // number.
  const int grids = object_type_count(vlt::toolkit::kGridTag);
  stream = std::tmpfile();
  // Dropping the last byte cuts into the orientation, the final field, so the failure comes after
  // the arrays have been passed. The output handle must then be 0 and not the handle from the
  // first read.
  std::fwrite(bytes.data(), 1, bytes.size() - 1, stream);
  std::rewind(stream);
  EXPECT_EQ(vq_read_grid_stream(stream, &read), 0);
  std::fclose(stream);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(object_type_count(vlt::toolkit::kGridTag), grids);
}

// An unset field takes up only its four-byte zero flag; a set one is followed by its value. The
// negative count is written as it stands, so the stream writer does not judge dimensions.
TEST_F(GridObjectTest, StreamWritesOnlySetFieldsInOrder) {
  const int grid = vq_make_grid();
  vq_set_grid_spacing(0.75F, grid);
  vq_set_grid_x_dimension(2, grid);
  vq_set_grid_y_dimension(3, grid);
  vq_set_grid_z_dimension(-1, grid);
  const std::string bytes = stream_of(grid);
  // name, x, y, z flags, spacing flag and value, 3 x (flag, count), floats,
  // integers and orientation flags: 60 bytes.
  const unsigned char expected[60] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                      0, 0, 0x40, 0x3F, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0,
                                      1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), 60));
}

// Reading into an existing grid takes over the flags of the stream, so a field that was set
// becomes unset. Its stored number is left alone, which only the raw record can show because the
// getter refuses an unset field.
TEST_F(GridObjectTest, StreamFlagOfZeroKeepsTheOldValueUnset) {
  const int source = vq_make_grid();
  vq_set_grid_x_midpoint(4.0F, source);
  const std::string bytes = stream_of(source);
  const int target = vq_make_grid();
  vq_set_grid_spacing(0.3F, target);
  EXPECT_EQ(read_bytes(bytes, target), 1);
  EXPECT_EQ(vq_grid_spacing_is_set(target), 0);
  EXPECT_EQ(vlt::toolkit::grid_record_of(target)->spacing, 0.3F);
  float x = 0.0F;
  EXPECT_EQ(vq_get_grid_x_midpoint(&x, target), 1);
  EXPECT_EQ(x, 4.0F);
}

// Cuts the record at every length from 0 to one byte short. The same target serves all rounds, so
// a change or a leaked block from one round would still be visible in the next.
TEST_F(GridObjectTest, EveryTruncatedStreamIsRefusedAndChangesNothing) {
  const std::string bytes = stream_of(full_grid());
  const int target = vq_make_grid();
  vq_set_grid_spacing(0.3F, target);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const int errors = error_count();
    EXPECT_EQ(read_bytes(bytes.substr(0, length), target), 0) << length;
    EXPECT_EQ(error_count(), errors + 1);
    // The name comes first in the stream, so it would be the first field to change if values were
    // stored before the whole record had been read.
    EXPECT_EQ(vq_grid_name_is_set(target), 0);
    EXPECT_EQ(vq_grid_spacing_is_set(target), 1);
    EXPECT_EQ(entries(target), 0) << length;
  }
}

// A reader that trusted the counts would allocate for them before noticing that the data ends. The
// target must keep an empty table and unset dimensions.
TEST_F(GridObjectTest, StreamCountsBeyondItsDataAllocateNothing) {
  std::string bytes;
  // Forge: dimensions 1000 x 1000 x 500 with a floats flag and 8 floats of data.
  const int forged = vq_make_grid();
  vq_set_grid_x_dimension(2, forged);
  vq_set_grid_y_dimension(2, forged);
  vq_set_grid_z_dimension(2, forged);
  vq_alloc_grid_floats(forged);
  bytes = stream_of(forged);
  const std::int32_t counts[3] = {1000, 1000, 500};
  // The first count follows the name flag (4 bytes), the flags of three midpoints and the spacing
  // (16) and its own flag (4), so it starts at byte 24; the others follow 8 bytes apart. The
  // product is 500 million nodes, or 2,000,000,000 bytes, which still fits a 32-bit int.
  for (int axis = 0; axis < 3; ++axis) std::memcpy(&bytes[4 + 16 + 4 + 8 * axis], &counts[axis], 4);
  const int target = vq_make_grid();
  EXPECT_EQ(read_bytes(bytes, target), 0);
  EXPECT_EQ(entries(target), 0);
  EXPECT_EQ(vq_grid_x_dimension_is_set(target), 0);
  // Counts past the table limit are refused before any data is read.
  const std::int32_t huge[3] = {4096, 4096, 4096};
  for (int axis = 0; axis < 3; ++axis) std::memcpy(&bytes[4 + 16 + 4 + 8 * axis], &huge[axis], 4);
  EXPECT_EQ(read_bytes(bytes, target), 0);
  EXPECT_EQ(entries(target), 0);
}

// A file holds exactly the bytes of one stream record, so one byte too many is refused just like
// one too few.
TEST_F(GridObjectTest, GridFilesRoundTripAndRefuseWhatTheyCannotRead) {
  vlt_test::TempDir dir;
  const std::string path = dir / "grid.obj";
  const int source = full_grid();
  EXPECT_EQ(vq_write_grid_file(path.c_str(), source), 1);
  EXPECT_EQ(vlt_test::readFile(path), stream_of(source));
  int read = 0;
  EXPECT_EQ(vq_read_grid_file(path.c_str(), &read), 1);
  ASSERT_GT(read, 0);
  expect_same_record(source, read);
  EXPECT_EQ(floats_of(read), floats_of(source));

  const int grids = object_type_count(vlt::toolkit::kGridTag);
  const std::string whole = vlt_test::readFile(path);
  for (const std::string& bad : {whole + "x", whole.substr(0, whole.size() - 1)}) {
    vlt_test::writeFile(path, bad);
    // The 99 shows that a failed read writes 0 to the output. When the file cannot be opened, as
    // further down, the output keeps its old value.
    int refused = 99;
    EXPECT_EQ(vq_read_grid_file(path.c_str(), &refused), 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(object_type_count(vlt::toolkit::kGridTag), grids);  // no grid left behind
  }

  const std::string missing = dir / "none/grid.obj";
  testing::internal::CaptureStdout();
  int none = 5;
  EXPECT_EQ(vq_read_grid_file(missing.c_str(), &none), 0);
  EXPECT_EQ(none, 5);
  EXPECT_EQ(vq_write_grid_file(missing.c_str(), source), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Cannot open file " + missing + "\nCannot open file " + missing + "\n");
  EXPECT_FALSE(vlt_test::exists(missing));
}

// Carries a plain_grid into an object and back. The name goes into the object, while the way back
// leaves the caller's name pointer as it was.
TEST_F(GridObjectTest, PlainGridBridgesCopyBothWays) {
  std::vector<float> values(24);
  std::vector<std::int32_t> labels(24);
  for (int n = 0; n < 24; ++n) {
    values[n] = 0.25F * n;
    labels[n] = n % 3;
  }
  char name[] = "dielectric";
  plain_grid grid{};
  grid.values = values.data();
  grid.integers = labels.data();
  grid.centre[0] = 1.0F;
  grid.centre[1] = 2.0F;
  grid.centre[2] = -3.0F;
  grid.nx = 2;
  grid.ny = 3;
  grid.nz = 4;
  grid.spacing = 0.5F;
  grid.inverse_spacing = 2.0F;
  grid.name = name;
  int handle = 0;
  EXPECT_EQ(grid_to_handle(&grid, &handle), 1);
  EXPECT_EQ(vq_grid_floats_is_set(handle), 1);  // raised again after the counts
  EXPECT_EQ(floats_of(handle), values);
  EXPECT_EQ(integers_of(handle), labels);
  char stored[80];
  vq_get_grid_name(stored, handle);
  EXPECT_STREQ(stored, "dielectric");

  plain_grid back{};
  back.name = name;
  EXPECT_EQ(grid_from_handle(handle, &back), 1);
  EXPECT_EQ(back.nx, 2);
  EXPECT_EQ(back.ny, 3);
  EXPECT_EQ(back.nz, 4);
  EXPECT_EQ(back.spacing, 0.5F);
  // The object reports no inverse spacing, so this value has to be derived on the way back: 1 /
  // 0.5 = 2.
  EXPECT_EQ(back.inverse_spacing, 2.0F);
  EXPECT_EQ(back.centre[2], -3.0F);
  EXPECT_EQ(back.name, name);
  ASSERT_NE(back.values, nullptr);
  EXPECT_NE(back.values, vq_get_grid_floats_pointer(handle));
  EXPECT_EQ(std::vector<float>(back.values, back.values + 24), values);
  EXPECT_EQ(std::vector<std::int32_t>(back.integers, back.integers + 24), labels);
  EXPECT_EQ(vq_memory_allocated_to_pointer(back.values), 24 * sizeof(float));
  // The arrays handed back are separate tracked allocations that belong to the caller, who
  // releases them with vq_memory_free.
  vq_memory_free(back.values);
  vq_memory_free(back.integers);

  // Unset fields leave the plain grid's words as they were.
  plain_grid kept{};
  kept.nx = 7;
  // The spacing of the new object is unset, so the inverse must stay 9 and not be recomputed from
  // the 0 here.
  kept.spacing = 0.0F;
  kept.inverse_spacing = 9.0F;
  EXPECT_EQ(grid_from_handle(vq_make_grid(), &kept), 1);
  EXPECT_EQ(kept.nx, 7);
  EXPECT_EQ(kept.inverse_spacing, 9.0F);
  EXPECT_EQ(kept.values, nullptr);
}

// 65536 * 65536 is already 2^32 and would wrap to 0 in 32 bits. Only one float stands behind the
// values pointer, so the size must be refused before any copying starts, with the handle unchanged
// and no grid left over.
TEST_F(GridObjectTest, PlainGridTooLargeForATableMakesNoObject) {
  float value = 1.0F;
  plain_grid grid{};
  grid.values = &value;
  grid.nx = 65536;
  grid.ny = 65536;
  grid.nz = 65536;
  grid.spacing = 1.0F;
  int handle = 3;
  EXPECT_EQ(grid_to_handle(&grid, &handle), 0);
  EXPECT_EQ(handle, 3);
  EXPECT_EQ(object_type_count(vlt::toolkit::kGridTag), 0);
}

}  // namespace
