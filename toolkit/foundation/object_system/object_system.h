#pragma once
// The object system: a registry of up to 256 object types, each with a
// growable array of fixed-size records, and a random handle for every object.
// Records of live objects are packed at the front of their type's array; the
// array moves when it grows and records move down when an earlier one is
// deleted, so a record pointer holds only until the next creation or deletion
// of an object of the same type.

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "toolkit/foundation/objects/handle_listing.h"
#include "toolkit/foundation/objects/handle_lookup.h"
#include "toolkit/foundation/state/object_system_state.h"

namespace vlt::toolkit {

// The record of a live object of this type; nullptr for a handle that names
// no object or an object of another type.
std::byte* object_record_bytes(int handle, int type_tag);

template <class Record>
Record* object_record(int handle, int type_tag) {
  static_assert(std::is_trivially_copyable_v<Record>, "records are moved as bytes");
  return reinterpret_cast<Record*>(object_record_bytes(handle, type_tag));
}

// Makes an object and gives its record, zero-filled.
template <class Record>
Record* make_object(int type_tag, int& handle);

}  // namespace vlt::toolkit

void init_object_system();
int register_object_type(int tag, const char* type_name, int record_size, int growth);
void* vz_make_object(int tag, int* handle);
int translate_handle(int handle);
int object_type_tag(int handle);
int get_memory_handle(int handle);
int delete_object(int handle);
int delete_object_and_clear(int* handle);
int vq_set_verbosity(const char* keyword, int handle);
int object_type_count(int tag);
int object_type_capacity(int tag);
void enable_creation_reports();
void register_handles_type();
[[noreturn]] void signal_cleanup_exit(int code);

namespace vlt::toolkit {

template <class Record>
Record* make_object(int type_tag, int& handle) {
  static_assert(std::is_trivially_copyable_v<Record>, "records are moved as bytes");
  if (vz_make_object(type_tag, &handle) == nullptr) return nullptr;
  std::byte* record = object_record_bytes(handle, type_tag);
  std::fill(record, record + sizeof(Record), std::byte{0});
  return reinterpret_cast<Record*>(record);
}

}  // namespace vlt::toolkit
