#pragma once
// How the molecule operations reach a field's named array. Every array is
// found through the record's cached pointer or, when that is clear, by its
// name, so that a field stored again reuses the array the table already
// holds under that name instead of adding a second one beside it.

#include <cstdint>
#include <optional>

#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

// An element count as a table request (counts and byte sizes of a table are
// 32-bit); nullopt, with a queued error, for a count below 1 or one whose
// bytes a table cannot record.
std::optional<int> table_count(std::int64_t elements, int element_size);

// The molecule's array under this name: the cached pointer, else the first
// array of that name in the table, else nullptr.
void* field_array(int handle, const char* name, void* cached);

// How many elements the array was last stored with; 0 for nullptr.
std::int64_t stored_elements(int handle, const void* data, int element_size);

// The named array for count elements: the existing one, contents kept,
// when it is large enough; else a new zero-filled one.
void* obtain_field_array(int handle, const char* name, void* cached, int count, int element_size);

// A zero-filled named array of count elements, reusing the existing one.
void* obtain_zeroed_field_array(int handle, const char* name, void* cached, int count, int element_size);

}  // namespace vlt::toolkit
