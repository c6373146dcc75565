// Writes one seed per reader of grid_files_fuzz into the directory named on
// the command line: the reader's selector byte, then a valid file of its
// kind made by the library's own writers.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fuzz_files.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

using vlt_test::fuzzing::read_file;
using vlt_test::fuzzing::write_seed;

// These must match the Reader values of the fuzz target, which takes the first byte modulo its
// number of readers.
constexpr char kBinaryGrid = 0, kGridObject = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory(argv[1]);
  std::filesystem::create_directories(directory);
  vlt::toolkit::reset_molecules_state();

  float values[8] = {0.5F, -1.0F, 2.0F, 0.0F, 3.25F, -0.125F, 1.0F, 4.0F};
  std::int32_t labels[8] = {0, 1, 1, 0, 2, 0, 1, 3};
  char name[] = "seed";
  plain_grid grid{};
  grid.values = values;
  grid.integers = labels;
  grid.centre[0] = 1.0F;
  grid.nx = 2;
  grid.ny = 2;
  grid.nz = 2;
  grid.spacing = 0.5F;
  grid.inverse_spacing = 2.0F;
  grid.name = name;

  // Both library writers use this one file in turn, so its bytes are copied into a seed before the
  // next write.
  const std::filesystem::path scratch = directory / "scratch.tmp";
  // Each step runs only if the one before succeeded, so no seed is made from a file whose writer
  // failed.
  bool ok = write_grid_file(0, grid, 1, scratch.c_str(), 3) == 1 &&
            write_seed(directory / "binary_grid", kBinaryGrid, read_file(scratch));
  int handle = 0;
  // The identity matrix, a valid orientation that leaves the axes as they are.
  const float turn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ok = ok && grid_to_handle(&grid, &handle) == 1 && vq_set_grid_orientation(turn, handle) == 1 &&
       vq_write_grid_file(scratch.c_str(), handle) == 1 &&
       write_seed(directory / "grid_object", kGridObject, read_file(scratch));
  // Removed on failure as well, so that the directory does not keep a file without a selector
  // byte.
  std::filesystem::remove(scratch);
  return ok ? 0 : 1;
}
