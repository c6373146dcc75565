// The six boundary faces and the interior of a grid's values. An edge or
// corner node lies on two or three faces and is visited once per face.

#include <cstdint>
#include <initializer_list>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

namespace {

// Visits every node of the faces k = 0, k = nz - 1, i = 0, i = nx - 1,
// j = 0, j = ny - 1 in this order, each face in index order.
template <typename Visit>
void for_each_face_node(const plain_grid& grid, Visit&& visit) {
  if (grid_node_count(grid) == 0) return;
  const std::int64_t nx = grid.nx;
  const std::int64_t layer = nx * grid.ny;
  for (const std::int64_t k : {std::int64_t{0}, std::int64_t{grid.nz} - 1})
    for (std::int64_t index = k * layer; index < (k + 1) * layer; ++index) visit(index);
  for (const std::int64_t i : {std::int64_t{0}, nx - 1})
    for (std::int64_t k = 0; k < grid.nz; ++k)
      for (std::int64_t j = 0; j < grid.ny; ++j) visit(i + nx * j + layer * k);
  for (const std::int64_t j : {std::int64_t{0}, std::int64_t{grid.ny} - 1})
    for (std::int64_t k = 0; k < grid.nz; ++k)
      for (std::int64_t i = 0; i < nx; ++i) visit(i + nx * j + layer * k);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void grid_set_faces(plain_grid grid, float value) {
  if (grid.values == nullptr) return;
  tk::for_each_face_node(grid, [&](std::int64_t index) { grid.values[index] = value; });
}

void grid_zero_faces(plain_grid grid) { grid_set_faces(grid, 0.0F); }

void grid_scale_faces(plain_grid grid, float factor) {
  if (grid.values == nullptr) return;
  tk::for_each_face_node(grid, [&](std::int64_t index) { grid.values[index] *= factor; });
}

void grid_print_faces(plain_grid grid) {
  if (grid.values == nullptr) return;
  tk::for_each_face_node(grid, [&](std::int64_t index) {
    vq_printf(0, "%d %f\n", static_cast<int>(index), static_cast<double>(grid.values[index]));
  });
}

int grid_zero_interior(plain_grid grid) {
  if (grid.values != nullptr && tk::grid_node_count(grid) != 0) {
    const std::int64_t nx = grid.nx;
    const std::int64_t layer = nx * grid.ny;
    for (std::int64_t k = 1; k < std::int64_t{grid.nz} - 1; ++k)
      for (std::int64_t j = 1; j < std::int64_t{grid.ny} - 1; ++j)
        for (std::int64_t i = 1; i < nx - 1; ++i) grid.values[i + nx * j + layer * k] = 0.0F;
  }
  return static_cast<int>(std::int64_t{grid.nz} - 1);
}
