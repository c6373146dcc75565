// Bridges between a grid object and a plain grid. The plain grid gets
// tracked blocks of its own (the caller frees them with vq_memory_free);
// the grid object gets copies in its own table.

#include <cstring>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

template <class T>
T* tracked_copy(const T* source, std::int64_t count) {
  const auto bytes = static_cast<std::size_t>(count) * sizeof(T);
  auto* copy = static_cast<T*>(vq_memory_alloc(bytes));
  std::memcpy(copy, source, bytes);
  return copy;
}

}  // namespace

int grid_from_handle(int grid_handle, plain_grid* grid) {
  if (tk::checked_grid(grid_handle) == nullptr) return -1;
  if (grid == nullptr) return 0;
  vq_get_grid_spacing(&grid->spacing, grid_handle);
  vq_get_grid_x_dimension(&grid->nx, grid_handle);
  vq_get_grid_y_dimension(&grid->ny, grid_handle);
  vq_get_grid_z_dimension(&grid->nz, grid_handle);
  vq_get_grid_x_midpoint(&grid->centre[0], grid_handle);
  vq_get_grid_y_midpoint(&grid->centre[1], grid_handle);
  vq_get_grid_z_midpoint(&grid->centre[2], grid_handle);
  if (grid->spacing != 0.0F) grid->inverse_spacing = 1.0F / grid->spacing;
  const int floats = vq_get_grid_floats_count(grid_handle);
  const int integers = vq_get_grid_integers_count(grid_handle);
  if (floats > 0) grid->values = tracked_copy(vq_get_grid_floats_pointer(grid_handle), floats);
  if (integers > 0) grid->integers = tracked_copy(vq_get_grid_integers_pointer(grid_handle), integers);
  return 1;
}

int grid_to_handle(plain_grid* grid, int* handle) {
  if (grid == nullptr || handle == nullptr) return 0;
  const bool has_arrays = grid->values != nullptr || grid->integers != nullptr;
  if (has_arrays && !tk::checked_node_count(*grid, "grid_to_handle")) return 0;
  const int made = vq_make_grid();
  if (made == 0) return 0;
  if (grid->name != nullptr) vq_set_grid_name(grid->name, made);
  vq_set_grid_spacing(grid->spacing, made);
  vq_set_grid_x_midpoint(grid->centre[0], made);
  vq_set_grid_y_midpoint(grid->centre[1], made);
  vq_set_grid_z_midpoint(grid->centre[2], made);
  // The count setters clear the array flags, so the arrays come after them.
  vq_set_grid_x_dimension(grid->nx, made);
  vq_set_grid_y_dimension(grid->ny, made);
  vq_set_grid_z_dimension(grid->nz, made);
  if (grid->values != nullptr) vq_set_grid_floats(grid->values, made);
  if (grid->integers != nullptr) vq_set_grid_integers(grid->integers, made);
  *handle = made;
  return 1;
}
