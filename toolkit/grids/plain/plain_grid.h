#pragma once
// The plain grid: a light regular 3-D grid that the grid routines hand to
// one another by value. It names two per-node arrays and the geometry and
// owns nothing; whoever fills it decides where its arrays and name live
// (tracked blocks, named arrays of an owner's table, or none at all).
//
// Node (i, j, k) lies at centre + (i - (n - 1) / 2) * spacing per axis and
// has the linear index i + nx * (j + ny * k), x fastest. A routine that only
// works through the arrays takes the grid by value; one that changes the
// grid's own fields takes a pointer to it.

#include <cstdint>

struct plain_grid {
  float* values = nullptr;               // one float per node; may be null
  std::int32_t* integers = nullptr;      // one integer per node (labels, mask, cell heads); may be null
  float centre[3] = {0.0F, 0.0F, 0.0F};  // Angstrom
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t nz = 0;
  float spacing = 0.0F;          // Angstrom between neighbouring nodes
  float inverse_spacing = 0.0F;  // 1 / spacing, kept by whoever fills the grid
  char* name = nullptr;          // NUL-terminated or null
};

namespace vlt::toolkit {

// nx * ny * nz in 64 bits; 0 when any count is not positive.
std::int64_t grid_node_count(const plain_grid& grid);
// The position of node 0 on one axis (0 x, 1 y, 2 z): centre - spacing * (n - 1) / 2.
float grid_low_corner(const plain_grid& grid, int axis);
float grid_high_corner(const plain_grid& grid, int axis);

}  // namespace vlt::toolkit

// Operation codes of grid_combine_subgrid.
inline constexpr int kGridAdd = 1;
inline constexpr int kGridSubtract = 2;
inline constexpr int kGridPut = 3;

// Geometry.
int grid_extents(plain_grid grid, float* xmin, float* ymin, float* zmin, float* xmax, float* ymax, float* zmax);
int grid_print_extents(plain_grid grid);
int grid_centre_index(const plain_grid* grid);
// points: count (x, y, z) triples. 0 for a zero spacing or a bad count,
// grid unchanged; both array pointers become null, the name stays.
int grid_around_points(const float* points, int count, float margin_x, float margin_y, float margin_z, float spacing,
                       plain_grid* grid);
// The index in the larger grid of the smaller grid's node (0, 0, 0); 0 when
// the spacings or the node positions do not agree.
int grid_offset(plain_grid larger, plain_grid smaller, int* ox, int* oy, int* oz);

// Whole-grid fills.
void grid_zero_values(plain_grid grid);
int grid_fill_values(plain_grid grid, float value);
void grid_clear_values(plain_grid* grid, int flag);
using grid_point_function = float (*)(float x, float y, float z);
int grid_fill_function(plain_grid grid, grid_point_function function);

// Faces and interior.
void grid_set_faces(plain_grid grid, float value);
void grid_zero_faces(plain_grid grid);
// An edge node is scaled once per face it lies on (factor^2, corners factor^3).
void grid_scale_faces(plain_grid grid, float factor);
void grid_print_faces(plain_grid grid);
int grid_zero_interior(plain_grid grid);

// Copies and sub-boxes.
void grid_copy(int owner, plain_grid* destination, plain_grid source, int copy_values);
void grid_copy_centre_box(plain_grid smaller, plain_grid larger);
void grid_shrink_to_centre(plain_grid grid, int NX, int NY, int NZ);
// Red-black packing of interior values: direction non-zero packs into dense,
// 0 unpacks from it; parity 0 selects even i + j + k, 1 odd.
void grid_pack_parity(plain_grid grid, float* dense, int direction, int parity);

// Combining grids.
int grid_combine_subgrid(plain_grid* larger, plain_grid smaller, int operation);
int grid_add_subgrid(plain_grid* larger, plain_grid smaller);
int grid_subtract_subgrid(plain_grid* larger, plain_grid smaller);
int grid_put_subgrid(plain_grid* larger, plain_grid smaller);
void grid_spread_onto(plain_grid source, plain_grid destination);

// Gradient arrays: values grows to four node-count blocks (a tracked block
// is enlarged; any other array must already have the room): the values, then
// forward differences along x, y and z.
int grid_gradient_arrays(plain_grid* grid);
