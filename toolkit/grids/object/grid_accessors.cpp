// The grid object's scalar, orientation and name accessors. Each field has
// a value and an i32 set flag; a getter of an unset field leaves its out
// argument alone.

#include <algorithm>
#include <cstring>

#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

using R = tk::grid_record;

// Reads and writes the scalar, orientation and name fields of a grid record found by its handle.
// The exported functions pass member pointers for a field and its flag to a few shared helpers, so
// one body serves many fields. Each accessor asks checked_grid first and answers -1 on null,
// before it looks at its other arguments; for setters and getters 1 then means done and 0 refused
// or unset. Setting a value raises its flag, and setting a dimension also withdraws the flags of
// both node arrays.
template <class T>
int set_field(T value, T R::*field, std::int32_t R::*flag, int handle) {
  R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  record->*field = value;
  record->*flag = 1;
  return 1;
}

// Hands back the stored flag itself, or -1 without a record, so a caller testing merely for
// non-zero would take a bad handle for a set field.
int field_is_set(std::int32_t R::*flag, int handle) {
  const R* record = tk::checked_grid(handle);
  return record == nullptr ? -1 : record->*flag;
}

template <class T>
int get_field(T* out, T R::*field, std::int32_t R::*flag, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  // A null out is answered like an unset field, so 0 alone does not tell which it was.
  if (record->*flag == 0 || out == nullptr) return 0;
  *out = record->*field;
  return 1;
}

// An array is only set for the dimensions it was made with.
int set_dimension(int value, std::int32_t R::*field, std::int32_t R::*flag, int handle) {
  const int result = set_field(value, field, flag, handle);
  if (result == 1) {
    R* record = tk::grid_record_of(handle);
    // Both flags drop even when the new dimension equals the old one. The data pointers stay in
    // the record, where make_array picks them up to pass to the allocator.
    record->floats_set = 0;
    record->integers_set = 0;
  }
  return result;
}

}  // namespace

int vq_set_grid_x_midpoint(float value, int handle) { return set_field(value, &R::x_midpoint, &R::x_midpoint_set, handle); }
int vq_grid_x_midpoint_is_set(int handle) { return field_is_set(&R::x_midpoint_set, handle); }
int vq_get_grid_x_midpoint(float* out, int handle) { return get_field(out, &R::x_midpoint, &R::x_midpoint_set, handle); }
int vq_set_grid_y_midpoint(float value, int handle) { return set_field(value, &R::y_midpoint, &R::y_midpoint_set, handle); }
int vq_grid_y_midpoint_is_set(int handle) { return field_is_set(&R::y_midpoint_set, handle); }
int vq_get_grid_y_midpoint(float* out, int handle) { return get_field(out, &R::y_midpoint, &R::y_midpoint_set, handle); }
int vq_set_grid_z_midpoint(float value, int handle) { return set_field(value, &R::z_midpoint, &R::z_midpoint_set, handle); }
int vq_grid_z_midpoint_is_set(int handle) { return field_is_set(&R::z_midpoint_set, handle); }
int vq_get_grid_z_midpoint(float* out, int handle) { return get_field(out, &R::z_midpoint, &R::z_midpoint_set, handle); }
int vq_set_grid_spacing(float value, int handle) { return set_field(value, &R::spacing, &R::spacing_set, handle); }
int vq_grid_spacing_is_set(int handle) { return field_is_set(&R::spacing_set, handle); }
int vq_get_grid_spacing(float* out, int handle) { return get_field(out, &R::spacing, &R::spacing_set, handle); }

// The value is stored as given, with no range test at this point.
int vq_set_grid_x_dimension(int value, int handle) {
  return set_dimension(value, &R::x_dimension, &R::x_dimension_set, handle);
}
int vq_grid_x_dimension_is_set(int handle) { return field_is_set(&R::x_dimension_set, handle); }
int vq_get_grid_x_dimension(int* out, int handle) {
  return get_field(out, &R::x_dimension, &R::x_dimension_set, handle);
}
int vq_set_grid_y_dimension(int value, int handle) {
  return set_dimension(value, &R::y_dimension, &R::y_dimension_set, handle);
}
int vq_grid_y_dimension_is_set(int handle) { return field_is_set(&R::y_dimension_set, handle); }
int vq_get_grid_y_dimension(int* out, int handle) {
  return get_field(out, &R::y_dimension, &R::y_dimension_set, handle);
}
int vq_set_grid_z_dimension(int value, int handle) {
  return set_dimension(value, &R::z_dimension, &R::z_dimension_set, handle);
}
int vq_grid_z_dimension_is_set(int handle) { return field_is_set(&R::z_dimension_set, handle); }
int vq_get_grid_z_dimension(int* out, int handle) {
  return get_field(out, &R::z_dimension, &R::z_dimension_set, handle);
}

// Reads nine floats, so the caller's array must hold at least that many; the getter writes the
// same nine in the same order.
int vq_set_grid_orientation(const float* values, int handle) {
  R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (values == nullptr) return 0;
  std::copy_n(values, 9, record->orientation);
  record->orientation_set = 1;
  return 1;
}
int vq_grid_orientation_is_set(int handle) { return field_is_set(&R::orientation_set, handle); }
int vq_get_grid_orientation(float* out, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->orientation_set == 0 || out == nullptr) return 0;
  std::copy_n(record->orientation, 9, out);
  return 1;
}

// The bytes past a shorter new name are cleared, so no tail of an earlier
// name shows through.
int vq_set_grid_name(const char* text, int handle) {
  R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (text == nullptr) return 0;
  // strnlen stops at the field's length, so a text that long or longer is cut there and stored
  // without a terminator.
  const std::size_t length = strnlen(text, tk::kGridNameLength);
  std::fill_n(record->name, tk::kGridNameLength, '\0');
  std::copy_n(text, length, record->name);
  record->name_set = 1;
  return 1;
}
int vq_grid_name_is_set(int handle) { return field_is_set(&R::name_set, handle); }
// Copies the whole fixed-length field, so out needs room for kGridNameLength characters. A
// terminator comes along only when the name is shorter than the field.
int vq_get_grid_name(char* out, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->name_set == 0 || out == nullptr) return 0;
  std::copy_n(record->name, tk::kGridNameLength, out);
  return 1;
}

int vq_get_grid_name_char(char* out, int index, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->name_set == 0 || out == nullptr || index < 0 || index >= tk::kGridNameLength) return 0;
  *out = record->name[index];
  return 1;
}
// Needs a name set before, so one cannot be built from nothing by single characters. An index past
// the end of a short name is accepted, but the character may stay hidden behind the zero that ends
// the text.
int vq_set_grid_name_char(char character, int index, int handle) {
  R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->name_set == 0 || index < 0 || index >= tk::kGridNameLength) return 0;
  record->name[index] = character;
  return 1;
}
// For a set name this is the field's fixed length, not the number of characters in use; it is the
// buffer size vq_get_grid_name needs.
int vq_get_grid_name_length(int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  return record->name_set != 0 ? tk::kGridNameLength : 0;
}
