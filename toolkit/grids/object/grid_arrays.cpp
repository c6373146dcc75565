// The grid object's two node arrays, "floats" and "integers": named arrays
// of N 4-byte elements in the grid's memory table. A set flag means the
// array was made for the dimensions as they stand, so it holds N elements.

#include <algorithm>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

using R = tk::grid_record;

// Makes, fills, reads and clears the two per-node arrays of a grid record, written once as
// templates for floats and integers. An ArrayField joins an array's table name to the member
// pointers for its data and flag, and the exported functions pick kFloats or kIntegers. make_array
// is the one place here that raises a flag; once a dimension setter has lowered it, the count
// reads 0 and element access is refused until the array is made again.
template <class T>
struct ArrayField {
  const char* name;
  T* R::*data;
  std::int32_t R::*flag;
};

constexpr ArrayField<float> kFloats{"floats", &R::floats, &R::floats_set};
constexpr ArrayField<std::int32_t> kIntegers{"integers", &R::integers, &R::integers_set};
constexpr char kSizeText[] = "x_dimension*y_dimension*z_dimension";
// sizeof counts the terminator: 35 characters and one zero make the 36 bytes a caller's buffer
// must hold. The build stops if text and constant drift apart.
static_assert(sizeof(kSizeText) == tk::kGridSizeTextBytes);

template <class T>
int size_text(const ArrayField<T>& field, char* buffer, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->*field.flag == 0 || buffer == nullptr) return 0;
  std::memcpy(buffer, kSizeText, sizeof(kSizeText));
  return 1;
}

// kind 1 leaves the elements for the caller to fill, kind 2 zero-fills them.
template <class T>
T* make_array(const ArrayField<T>& field, int count, bool zeroed, int handle) {
  R* record = tk::grid_record_of(handle);
  void* old = record->*field.data;
  void* array = zeroed ? calloc_Z_array(handle, count, static_cast<int>(sizeof(T)), field.name, old)
                       : malloc_Z_array(handle, count, static_cast<int>(sizeof(T)), field.name, old);
  // Fetched again by handle, so nothing below depends on the record having stayed in place during
  // the allocation.
  record = tk::grid_record_of(handle);
  record->*field.data = static_cast<T*>(array);
  // A failed allocation lowers the flag along with storing null, so the array reads as unset and
  // not as its earlier self.
  record->*field.flag = array != nullptr ? 1 : 0;
  return static_cast<T*>(array);
}

template <class T>
int alloc_array(const ArrayField<T>& field, int handle, const char* routine) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const int count = tk::grid_array_node_count(*record, routine);
  // Returning before make_array leaves the old array and its flag as they were.
  if (count == 0) return 0;
  return make_array(field, count, true, handle) != nullptr ? 1 : 0;
}

// The flag is not consulted, but the array must exist and hold N elements:
// after a dimension grew it is shorter than N.
template <class T>
int zero_array(const ArrayField<T>& field, int handle, const char* routine) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const int count = tk::grid_array_node_count(*record, routine);
  T* array = record->*field.data;
  if (count == 0 || array == nullptr) return 0;
  // Compared in 64-bit bytes. An array made for 10 x 10 x 10 nodes holds 4000: growing x to 20
  // asks for 8000 and is refused, shrinking x to 5 asks for 2000 and clears just the first 500
  // elements. The flag is left as it was.
  if (named_array_bytes(handle, array) < static_cast<std::int64_t>(count) * static_cast<int>(sizeof(T))) return 0;
  std::fill_n(array, count, T{0});
  return 1;
}

template <class T>
int set_array(const ArrayField<T>& field, const T* values, int handle, const char* routine) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const int count = tk::grid_array_node_count(*record, routine);
  if (count == 0 || values == nullptr) return 0;
  // Unzeroed is enough, since the copy writes all N elements. The null test must stay above this
  // call, or a refused set would already have replaced the array.
  T* array = make_array(field, count, false, handle);
  if (array == nullptr) return 0;
  // memmove: the caller may hand in the grid's own array.
  std::memmove(array, values, static_cast<std::size_t>(count) * sizeof(T));
  return 1;
}

template <class T>
int array_is_set(const ArrayField<T>& field, int handle) {
  const R* record = tk::checked_grid(handle);
  return record == nullptr ? -1 : record->*field.flag;
}

// N when the array is set, else 0.
template <class T>
int set_count(const ArrayField<T>& field, const R& record) {
  if (record.*field.flag == 0 || record.*field.data == nullptr) return 0;
  const std::int64_t count = tk::grid_record_node_count(record);
  // The limit is tested while the count is still 64 bits wide; narrowing first could turn an
  // oversized count into a small one.
  return count > tk::kMaxGridNodes ? 0 : static_cast<int>(count);
}

template <class T>
int get_array(const ArrayField<T>& field, T* out, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (record->*field.flag == 0 || out == nullptr) return 0;
  // out must have room for this many elements; array_count gives a caller the same number
  // beforehand.
  const int count = set_count(field, *record);
  if (count > 0) std::memmove(out, record->*field.data, static_cast<std::size_t>(count) * sizeof(T));
  return 1;
}

template <class T>
int get_element(const ArrayField<T>& field, T* out, int index, int handle) {
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  // An unset array counts 0 elements, so the range test refuses every index before the data
  // pointer is followed. Node (x, y, z) sits at x + nx * (y + ny * z).
  if (out == nullptr || index < 0 || index >= set_count(field, *record)) return 0;
  *out = (record->*field.data)[index];
  return 1;
}

template <class T>
int set_element(const ArrayField<T>& field, T value, int index, int handle) {
  // const covers the record's pointer, not the elements behind it, so the write below is allowed.
  const R* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (index < 0 || index >= set_count(field, *record)) return 0;
  (record->*field.data)[index] = value;
  return 1;
}

template <class T>
int array_count(const ArrayField<T>& field, int handle) {
  const R* record = tk::checked_grid(handle);
  return record == nullptr ? -1 : set_count(field, *record);
}

// The flag is not consulted: after a dimension change this still gives the old array while the
// count is 0, so ask for the count first. Fetch the pointer again after an alloc or set call, as
// make_array stores the allocator's new result.
template <class T>
T* array_pointer(const ArrayField<T>& field, int handle) {
  const R* record = tk::checked_grid(handle);
  return record == nullptr ? nullptr : record->*field.data;
}

}  // namespace

int vq_get_grid_floats_size_text(char* buffer, int handle) { return size_text(kFloats, buffer, handle); }
int vq_alloc_grid_floats(int handle) { return alloc_array(kFloats, handle, "vq_alloc_grid_floats"); }
int vq_zero_grid_floats(int handle) { return zero_array(kFloats, handle, "vq_zero_grid_floats"); }
// Reads N elements from values, N coming from the dimensions at the time of the call, so those
// must be set first.
int vq_set_grid_floats(const float* values, int handle) {
  return set_array(kFloats, values, handle, "vq_set_grid_floats");
}
int vq_grid_floats_is_set(int handle) { return array_is_set(kFloats, handle); }
int vq_get_grid_floats(float* out, int handle) { return get_array(kFloats, out, handle); }
int vq_get_grid_floats_element(float* out, int index, int handle) { return get_element(kFloats, out, index, handle); }
int vq_set_grid_floats_element(float value, int index, int handle) {
  return set_element(kFloats, value, index, handle);
}
int vq_get_grid_floats_count(int handle) { return array_count(kFloats, handle); }
float* vq_get_grid_floats_pointer(int handle) { return array_pointer(kFloats, handle); }

int vq_get_grid_integers_size_text(char* buffer, int handle) { return size_text(kIntegers, buffer, handle); }
int vq_alloc_grid_integers(int handle) { return alloc_array(kIntegers, handle, "vq_alloc_grid_integers"); }
int vq_zero_grid_integers(int handle) { return zero_array(kIntegers, handle, "vq_zero_grid_integers"); }
int vq_set_grid_integers(const std::int32_t* values, int handle) {
  return set_array(kIntegers, values, handle, "vq_set_grid_integers");
}
int vq_grid_integers_is_set(int handle) { return array_is_set(kIntegers, handle); }
int vq_get_grid_integers(std::int32_t* out, int handle) { return get_array(kIntegers, out, handle); }
int vq_get_grid_integers_element(std::int32_t* out, int index, int handle) {
  return get_element(kIntegers, out, index, handle);
}
int vq_set_grid_integers_element(std::int32_t value, int index, int handle) {
  return set_element(kIntegers, value, index, handle);
}
int vq_get_grid_integers_count(int handle) { return array_count(kIntegers, handle); }
std::int32_t* vq_get_grid_integers_pointer(int handle) { return array_pointer(kIntegers, handle); }
