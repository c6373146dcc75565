#pragma once
// The grid object: one record per grid in the object system (type 4,
// "grid"), its arrays named arrays "floats" and "integers" of the grid's own
// memory table. Every field carries an i32 set flag after its value. The
// record's pointers are caches of the table's arrays; the table owns them.
//
// N, the node count, is x_dimension * y_dimension * z_dimension as they stand,
// whatever their flags; node (i, j, k) has the index i + nx * (j + ny * k).
// Setting a dimension clears the set flags of both arrays (the pointers stay).

#include <cstdint>
#include <cstdio>

#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

inline constexpr int kGridTag = 4;
inline constexpr const char* kGridTypeName = "grid";
inline constexpr int kGridGrowth = 100;
inline constexpr int kGridNameLength = 80;
// "x_dimension*y_dimension*z_dimension" with its terminator.
inline constexpr int kGridSizeTextBytes = 36;

struct grid_record {
  char name[kGridNameLength];  // not NUL-terminated when 80 characters long
  std::int32_t name_set;
  float x_midpoint;  // Angstrom
  std::int32_t x_midpoint_set;
  float y_midpoint;
  std::int32_t y_midpoint_set;
  float z_midpoint;
  std::int32_t z_midpoint_set;
  float spacing;  // Angstrom
  std::int32_t spacing_set;
  std::int32_t x_dimension;
  std::int32_t x_dimension_set;
  std::int32_t y_dimension;
  std::int32_t y_dimension_set;
  std::int32_t z_dimension;
  std::int32_t z_dimension_set;
  float* floats;  // N values, named array "floats"
  std::int32_t floats_set;
  std::int32_t* integers;  // N values, named array "integers"
  std::int32_t integers_set;
  float orientation[9];  // 3 x 3, row by row
  std::int32_t orientation_set;
};

using GridRecord = grid_record;

// The record of a live grid; nullptr for a handle that names no grid (also
// one of another type). Valid until the next grid is made or deleted.
inline grid_record* grid_record_of(int handle) { return object_record<grid_record>(handle, kGridTag); }

// As grid_record_of, printing "illegitimate handle!: %d\n" through vq_printf
// with handle 0 when the handle names no grid.
grid_record* checked_grid(int handle);

// Registers the grid type when the object system does not know it yet.
void ensure_grid_type();

// N in 64 bits, saturating rather than overflowing; 0 when a dimension is
// negative.
std::int64_t grid_record_node_count(const grid_record& record);

// N when an array of N 4-byte elements can be held (1 <= N <= kMaxGridNodes);
// 0 otherwise, with an error queued naming the routine when N passes the limit.
int grid_array_node_count(const grid_record& record, const char* routine);

}  // namespace vlt::toolkit

// Life cycle. Every call takes the grid's handle last; a handle that names
// no grid prints "illegitimate handle!: %d\n" and gives -1 (null for the
// pointer getters).
int vq_make_grid();
void grid_record_init(int index);
int vq_delete_grid(int handle);
int vq_copy_grid(int handle);
int vq_duplicate_grid(int handle);
int vq_copy_grid_header(int handle);
int vq_duplicate_grid_header(int handle);
int register_grid_type();

// Report, through vq_printf with handle 0; 1.
int vq_report_grid(int handle);
int vq_print_grid_report(int handle);

// The object stream: each field's i32 flag, then its value when the flag is
// set (80 name bytes, f32 or i32 words, N floats, N integers, 9 floats),
// little-endian words. The reader refuses (0, an error queued) a stream that
// ends early or whose counts name more data than it holds, before allocating.
int write_grid_record(std::FILE* stream, int handle);
int read_grid_record(std::FILE* stream, int handle);
// The readers make a grid and store its handle; when the stream (or file) is
// refused they delete it again and store 0. A file holds exactly one stream,
// and a refused file writer leaves no file.
int vq_read_grid_file(const char* path, int* handle);
int vq_read_grid_stream(std::FILE* stream, int* handle);
int vq_write_grid_file(const char* path, int handle);
int vq_write_grid_stream(std::FILE* stream, int handle);

// Scalars: set stores and raises the flag (1); is_set gives the flag; get
// copies out and gives 1 when set, else 0 with out unchanged.
int vq_set_grid_x_midpoint(float value, int handle);
int vq_grid_x_midpoint_is_set(int handle);
int vq_get_grid_x_midpoint(float* out, int handle);
int vq_set_grid_y_midpoint(float value, int handle);
int vq_grid_y_midpoint_is_set(int handle);
int vq_get_grid_y_midpoint(float* out, int handle);
int vq_set_grid_z_midpoint(float value, int handle);
int vq_grid_z_midpoint_is_set(int handle);
int vq_get_grid_z_midpoint(float* out, int handle);
int vq_set_grid_spacing(float value, int handle);
int vq_grid_spacing_is_set(int handle);
int vq_get_grid_spacing(float* out, int handle);
// The dimension setters also clear the floats and integers flags.
int vq_set_grid_x_dimension(int value, int handle);
int vq_grid_x_dimension_is_set(int handle);
int vq_get_grid_x_dimension(int* out, int handle);
int vq_set_grid_y_dimension(int value, int handle);
int vq_grid_y_dimension_is_set(int handle);
int vq_get_grid_y_dimension(int* out, int handle);
int vq_set_grid_z_dimension(int value, int handle);
int vq_grid_z_dimension_is_set(int handle);
int vq_get_grid_z_dimension(int* out, int handle);
// Nine floats in and out.
int vq_set_grid_orientation(const float* values, int handle);
int vq_grid_orientation_is_set(int handle);
int vq_get_grid_orientation(float* out, int handle);

// Name: set copies at most 80 characters of the text (no terminator at 80)
// and clears the rest of the field; get copies all 80 bytes.
int vq_set_grid_name(const char* text, int handle);
int vq_grid_name_is_set(int handle);
int vq_get_grid_name(char* out, int handle);
int vq_get_grid_name_char(char* out, int index, int handle);
int vq_set_grid_name_char(char character, int index, int handle);
int vq_get_grid_name_length(int handle);

// Arrays of N elements. 0 when N is 0 (or too large to hold); the getters
// and element calls give 0 unless the flag is set (and 0 <= index < N).
int vq_get_grid_floats_size_text(char* buffer, int handle);
int vq_alloc_grid_floats(int handle);
int vq_zero_grid_floats(int handle);
int vq_set_grid_floats(const float* values, int handle);
int vq_grid_floats_is_set(int handle);
int vq_get_grid_floats(float* out, int handle);
int vq_get_grid_floats_element(float* out, int index, int handle);
int vq_set_grid_floats_element(float value, int index, int handle);
int vq_get_grid_floats_count(int handle);
float* vq_get_grid_floats_pointer(int handle);

int vq_get_grid_integers_size_text(char* buffer, int handle);
int vq_alloc_grid_integers(int handle);
int vq_zero_grid_integers(int handle);
int vq_set_grid_integers(const std::int32_t* values, int handle);
int vq_grid_integers_is_set(int handle);
int vq_get_grid_integers(std::int32_t* out, int handle);
int vq_get_grid_integers_element(std::int32_t* out, int index, int handle);
int vq_set_grid_integers_element(std::int32_t value, int index, int handle);
int vq_get_grid_integers_count(int handle);
std::int32_t* vq_get_grid_integers_pointer(int handle);

// N when it fits an int (0 for a negative dimension or a larger product).
int vq_get_grid_node_count(int handle);
// (nx - 1) / 2 + nx * ((ny - 1) / 2 + ny * ((nz - 1) / 2)), halvings as
// arithmetic shifts; 0 when it does not fit an int.
int vq_get_grid_centre_index(int handle);

// Bridges to the plain grid.
// Fills spacing, counts and centre from the set fields (an unset field
// leaves its word), inverse_spacing when the spacing is not 0, and fresh
// vq_memory copies of the set arrays (the caller frees them with
// vq_memory_free). name is not touched. 1; -1 for a bad handle; 0 when a
// set array's node count cannot be held.
int grid_from_handle(int grid_handle, plain_grid* grid);
// A new grid object with the plain grid's name (when not null), spacing,
// centre, counts and copies of its non-null arrays; the handle in *handle.
// 1; 0 (no object kept) when the counts name no grid that can be held.
int grid_to_handle(plain_grid* grid, int* handle);
