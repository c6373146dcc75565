// libFuzzer target: the grid file readers on arbitrary bytes. The first byte
// picks the reader (binary grid file or grid object file), the rest is the
// file. What a reader accepts is written out again and bridged to the other
// form, so the writers see every grid the readers can make.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/support/fuzz_files.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

enum Reader : std::uint8_t { kBinaryGrid, kGridObject, kReaders };

const vlt_test::fuzzing::Scratch& scratch() {
  static const vlt_test::fuzzing::Scratch files("grid_files_fuzz", "input", "output");
  return files;
}

void binary_grid() {
  const int owner = vq_make_molecule();
  plain_grid grid{};
  if (read_grid_file(owner, &grid, scratch().input.c_str()) != 1) return;
  for (const int kind : {1, 2, 3}) write_grid_file(owner, grid, 1, scratch().output.c_str(), kind);
  write_grid_file(owner, grid, 2, scratch().output.c_str(), 5);
  int handle = 0;
  if (grid_to_handle(&grid, &handle) == 1) vq_write_grid_file(scratch().output.c_str(), handle);
}

void grid_object() {
  int handle = 0;
  if (vq_read_grid_file(scratch().input.c_str(), &handle) != 1) return;
  vq_write_grid_file(scratch().output.c_str(), handle);
  vq_copy_grid(handle);
  plain_grid grid{};
  grid_from_handle(handle, &grid);
  write_grid_file(0, grid, 1, scratch().output.c_str(), 3);
  vq_memory_free(grid.values);
  vq_memory_free(grid.integers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vlt::toolkit::reset_molecules_state();
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  if (!vlt_test::fuzzing::store(scratch(), file)) return 0;
  if (data[0] % kReaders == kBinaryGrid)
    binary_grid();
  else
    grid_object();
  return 0;
}
