#pragma once
// One shape for every array field of a molecule: set the whole array, get
// it, get and set one entry, its length, size text and pointer. A field says
// where its values lie in its array (the current coordinate set lies inside
// a larger array) and how long the whole array is stored.
//
// A field whose array holds fewer elements than its count asks for (the atom
// count grew after the array was stored) is treated as not set by every
// operation that touches its values, so none reads or writes past the array.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"

namespace vlt::toolkit {

struct FieldExtent {
  std::int64_t first = 0;  // element where the values begin
  std::int64_t count = 0;  // values the accessors see
  std::int64_t whole = 0;  // elements the array is stored with
};

template <class T>
struct ArrayField {
  const char* array_name;
  const char* size_text;
  T* molecule_record::*data;
  std::int32_t molecule_record::*flag;
  FieldExtent (*extent)(const molecule_record&);
};

inline FieldExtent per_atom_extent(const molecule_record& record) {
  return {0, record.atom_number, record.atom_number};
}

// The values of a set field whose array is long enough; nullopt otherwise.
template <class T>
std::optional<std::span<T>> field_values(const ArrayField<T>& field, const molecule_record& record, int handle) {
  T* data = record.*field.data;
  if (record.*field.flag == 0 || data == nullptr) return std::nullopt;
  // The cache must still be the field's array: one freed by another owner
  // of the table, or a new block at its old address, is not.
  if (get_named_array(field.array_name, handle) != data) return std::nullopt;
  const FieldExtent extent = field.extent(record);
  if (extent.first < 0 || extent.count < 0) return std::nullopt;
  if (stored_elements(handle, data, static_cast<int>(sizeof(T))) < extent.first + extent.count) return std::nullopt;
  return std::span<T>(data + extent.first, static_cast<std::size_t>(extent.count));
}

template <class T>
int set_field(const ArrayField<T>& field, const T* source, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const FieldExtent extent = field.extent(*record);
  if (source == nullptr || extent.count < 1 || extent.first < 0) return 0;
  const auto whole = table_count(std::max(extent.whole, extent.first + extent.count), static_cast<int>(sizeof(T)));
  if (!whole) return 0;
  void* data = obtain_field_array(handle, field.array_name, record->*field.data, *whole, static_cast<int>(sizeof(T)));
  // Allocation through the table may have moved the record.
  molecule_record& moved = *molecule_record_of(handle);
  moved.*field.data = static_cast<T*>(data);
  std::copy_n(source, extent.count, static_cast<T*>(data) + extent.first);
  moved.*field.flag = 1;
  return 1;
}

template <class T>
int get_field(const ArrayField<T>& field, T* destination, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (destination == nullptr) return 0;
  const auto values = field_values(field, *record, handle);
  if (!values) return 0;
  std::copy(values->begin(), values->end(), destination);
  return 1;
}

template <class T>
int get_field_entry(const ArrayField<T>& field, T* value, int index, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (value == nullptr) return 0;
  const auto values = field_values(field, *record, handle);
  if (!values || index < 0 || static_cast<std::size_t>(index) >= values->size()) return 0;
  *value = (*values)[static_cast<std::size_t>(index)];
  return 1;
}

// An allocating setter first gives an unset field a zero-filled array.
template <class T>
int set_field_entry(const ArrayField<T>& field, T value, int index, bool allocates, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const FieldExtent extent = field.extent(*record);
  if (index < 0 || index >= extent.count) return 0;
  if (record->*field.flag == 0) {
    if (!allocates) return 0;
    const auto whole = table_count(extent.whole, static_cast<int>(sizeof(T)));
    if (!whole) return 0;
    void* data =
        obtain_zeroed_field_array(handle, field.array_name, record->*field.data, *whole, static_cast<int>(sizeof(T)));
    molecule_record* moved = molecule_record_of(handle);
    moved->*field.data = static_cast<T*>(data);
    moved->*field.flag = 1;
    record = moved;
  }
  const auto values = field_values(field, *record, handle);
  if (!values || static_cast<std::size_t>(index) >= values->size()) return 0;
  (*values)[static_cast<std::size_t>(index)] = value;
  return 1;
}

template <class T>
int field_length(const ArrayField<T>& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->*field.flag == 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(field.extent(*record).count, 0, INT32_MAX));
}

template <class T>
int field_size_text(const ArrayField<T>& field, char* buffer, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->*field.flag == 0 || buffer == nullptr) return 0;
  std::memcpy(buffer, field.size_text, std::strlen(field.size_text) + 1);
  return 1;
}

template <class T>
T* field_pointer(const ArrayField<T>& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return nullptr;
  const auto values = field_values(field, *record, handle);
  return values ? values->data() : nullptr;
}

template <class T>
int has_field(const ArrayField<T>& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  return record->*field.flag;
}

}  // namespace vlt::toolkit
