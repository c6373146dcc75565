// Copies of a grid and of the centred box of a larger grid.

#include <cstdint>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

namespace {

// The name goes into a named array of the owner's table; the destination's
// old name array is reused when the table holds it and it is large enough.
void copy_grid_name(int owner, plain_grid& destination, const char* name) {
  // The count includes the terminating zero, so the move below copies it too.
  const std::size_t bytes = std::strlen(name) + 1;
  if (bytes > static_cast<std::size_t>(0x7FFFFFFF)) {
    refuse_grid_call("grid_copy", "the grid name is too long");
    return;
  }
  // The destination's pointer is replaced only after this succeeds; a refusal leaves its old name
  // in place.
  void* copy = malloc_Z_bytes(owner, static_cast<int>(bytes), "grid_new->name", destination.name);
  if (copy == nullptr) {
    refuse_grid_call("grid_copy", "no memory table for the grid name");
    return;
  }
  // The source name may be the destination's own array.
  std::memmove(copy, name, bytes);
  destination.name = static_cast<char*>(copy);
}

void copy_grid_values(int owner, plain_grid& destination, const plain_grid& source) {
  if (source.values == nullptr) {
    refuse_grid_call("grid_copy", "the source grid has no values");
    return;
  }
  // Besides refusing an empty grid, this caps the count at kMaxGridNodes, so the cast to int below
  // holds.
  const auto count = checked_node_count(source, "grid_copy");
  if (!count) return;
  void* copy = malloc_Z_array(owner, static_cast<int>(*count), sizeof(float), "grid_new.val", destination.values);
  if (copy == nullptr) {
    refuse_grid_call("grid_copy", "no memory table for the grid values");
    return;
  }
  // As with the name, source and destination may be the same array, which memmove allows.
  std::memmove(copy, source.values, static_cast<std::size_t>(*count) * sizeof(float));
  destination.values = static_cast<float*>(copy);
}

// Equal counts fit. The larger counts need no test for being positive, since they are at least the
// smaller ones.
bool box_fits(int smaller_x, int smaller_y, int smaller_z, int larger_x, int larger_y, int larger_z) {
  return smaller_x > 0 && smaller_y > 0 && smaller_z > 0 && smaller_x <= larger_x && smaller_y <= larger_y &&
         smaller_z <= larger_z;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The geometry is copied in every case, the name only with an owner and a non-empty source name,
// the values only when copy_values is exactly 1. Integers are not copied. Whatever is skipped or
// refused leaves the destination's own pointer as it was.
void grid_copy(int owner, plain_grid* destination, plain_grid source, int copy_values) {
  if (destination == nullptr) return;
  destination->nx = source.nx;
  destination->ny = source.ny;
  destination->nz = source.nz;
  for (int axis = 0; axis < 3; ++axis) destination->centre[axis] = source.centre[axis];
  destination->spacing = source.spacing;
  destination->inverse_spacing = source.inverse_spacing;
  if (owner != 0 && source.name != nullptr && source.name[0] != '\0')
    tk::copy_grid_name(owner, *destination, source.name);
  if (copy_values == 1) tk::copy_grid_values(owner, *destination, source);
}

// Both grids come by value, but their array pointers still lead to the caller's arrays, so the
// result lands in the smaller grid's own storage.
void grid_copy_centre_box(plain_grid smaller, plain_grid larger) {
  if (!tk::box_fits(smaller.nx, smaller.ny, smaller.nz, larger.nx, larger.ny, larger.nz)) {
    tk::refuse_grid_call("grid_copy_centre_box", "the larger grid does not hold the smaller one");
    return;
  }
  // Each kind of array is copied only when both grids have it; a missing one is passed over
  // without an error.
  const bool values = smaller.values != nullptr && larger.values != nullptr;
  const bool integers = smaller.integers != nullptr && larger.integers != nullptr;
  // An odd difference is rounded down: 7 nodes out of 10 start at node 1, leaving one node below
  // the box and two above.
  const std::int64_t di = (larger.nx - smaller.nx) / 2;
  const std::int64_t dj = (larger.ny - smaller.ny) / 2;
  const std::int64_t dk = (larger.nz - smaller.nz) / 2;
  std::int64_t to = 0;
  for (std::int64_t k = 0; k < smaller.nz; ++k)
    for (std::int64_t j = 0; j < smaller.ny; ++j)
      for (std::int64_t i = 0; i < smaller.nx; ++i, ++to) {
        // The 64-bit i, j and k carry the whole index into 64 bits. The target needs no such
        // formula: it is written without gaps, x fastest, so to just counts up.
        const std::int64_t from = (i + di) + larger.nx * ((j + dj) + std::int64_t{larger.ny} * (k + dk));
        if (values) smaller.values[to] = larger.values[from];
        if (integers) smaller.integers[to] = larger.integers[from];
      }
}

// NX, NY and NZ are the counts the arrays are laid out with now; the grid's own counts must
// already be those of the box to keep.
void grid_shrink_to_centre(plain_grid grid, int NX, int NY, int NZ) {
  if (!tk::box_fits(grid.nx, grid.ny, grid.nz, NX, NY, NZ)) {
    tk::refuse_grid_call("grid_shrink_to_centre", "the arrays do not hold the grid's box");
    return;
  }
  const std::int64_t di = (NX - grid.nx) / 2;
  const std::int64_t dj = (NY - grid.ny) / 2;
  const std::int64_t dk = (NZ - grid.nz) / 2;
  // Every destination index is at most its source index: a forward pass moves
  // the box in place.
  std::int64_t to = 0;
  // The loops must run upward with x fastest. For a box of 2 x 2 x 2 in 4 x 4 x 4 the first node
  // moves from 1 + 4 * (1 + 4 * 1) = 21 to 0; a backward pass could overwrite nodes not yet moved.
  for (std::int64_t k = 0; k < grid.nz; ++k)
    for (std::int64_t j = 0; j < grid.ny; ++j)
      for (std::int64_t i = 0; i < grid.nx; ++i, ++to) {
        const std::int64_t from = (i + di) + NX * ((j + dj) + std::int64_t{NY} * (k + dk));
        // Elements past the new box are not cleared and keep their old contents.
        if (grid.values != nullptr) grid.values[to] = grid.values[from];
        if (grid.integers != nullptr) grid.integers[to] = grid.integers[from];
      }
}
