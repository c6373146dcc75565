// Named scalars and small arrays of 4-byte elements in an object's table.

#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"

namespace {

// A scalar is an array of count 1, so both kinds are made here. The result is 1 when the
// allocation gave a block and 0 when it gave null.
template <class Value>
int make_named(const char* name, int count, int handle) {
  return malloc_Z(handle, 1, static_cast<int>(sizeof(Value)), nullptr, count, name) != nullptr ? 1 : 0;
}

template <class Value>
int set_first(Value value, const char* name, int handle) {
  void* data = get_named_array(name, handle);
  // The size test comes before the copy so that an array shorter than one element is refused
  // rather than overrun. Elements after the first keep their values.
  if (data == nullptr || named_array_bytes(handle, data) < static_cast<int>(sizeof(Value))) return 0;
  // The bytes go in without conversion, so a name has to be read back with the type it was written
  // with.
  std::memcpy(data, &value, sizeof(Value));
  return 1;
}

template <class Value>
Value get_first(const char* name, int handle) {
  void* data = get_named_array(name, handle);
  // A missing or too short array yields this zero, which a caller cannot tell from a stored zero.
  Value value{};
  if (data != nullptr && named_array_bytes(handle, data) >= static_cast<int>(sizeof(Value)))
    std::memcpy(&value, data, sizeof(Value));
  return value;
}

// The element count comes from the table and not from the caller, so values must hold at least
// that many: 12 used bytes mean 3 elements are read from it.
template <class Value>
int set_all(const Value* values, const char* name, int handle) {
  void* data = get_named_array(name, handle);
  if (data == nullptr || values == nullptr) return 0;
  const int used = array_used_bytes(handle, data);
  if (used / 4 == 0) return 0;
  std::memcpy(data, values, static_cast<std::size_t>(used / 4) * sizeof(Value));
  return 1;
}

// 0 means either that the name was not found or that fewer than 4 bytes are in use.
int length_of(const char* name, int handle) {
  void* data = get_named_array(name, handle);
  return data == nullptr ? 0 : array_used_bytes(handle, data) / 4;
}

}  // namespace

int make_named_float(const char* name, int handle) { return make_named<float>(name, 1, handle); }
int make_named_int(const char* name, int handle) { return make_named<int>(name, 1, handle); }
int make_named_float_array(const char* name, int count, int handle) { return make_named<float>(name, count, handle); }
int make_named_int_array(const char* name, int count, int handle) { return make_named<int>(name, count, handle); }
int set_named_float(float value, const char* name, int handle) { return set_first(value, name, handle); }
int set_named_int(int value, const char* name, int handle) { return set_first(value, name, handle); }
float get_named_float(const char* name, int handle) { return get_first<float>(name, handle); }
int get_named_int(const char* name, int handle) { return get_first<int>(name, handle); }
int set_named_float_array(const float* values, const char* name, int handle) { return set_all(values, name, handle); }
int set_named_int_array(const int* values, const char* name, int handle) { return set_all(values, name, handle); }
// Hands out the looked-up pointer itself, not a copy, so writes through it change the stored
// elements.
float* get_named_float_array(const char* name, int handle) { return static_cast<float*>(get_named_array(name, handle)); }
int* get_named_int_array(const char* name, int handle) { return static_cast<int*>(get_named_array(name, handle)); }
int named_float_array_length(const char* name, int handle) { return length_of(name, handle); }
int named_int_array_length(const char* name, int handle) { return length_of(name, handle); }
