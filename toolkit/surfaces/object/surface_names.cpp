// The surface's name: one NUL-terminated text in the array "name".

#include <climits>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// The stored name, bounded by its array: a name array without its NUL (one
// read from elsewhere) counts as no name rather than being read past its end.
std::size_t stored_name_length(const tk::surface_record& record, int handle) {
  const int bytes = array_used_bytes(handle, record.name);
  if (record.name == nullptr || bytes < 1) return 0;
  const void* end = std::memchr(record.name, '\0', static_cast<std::size_t>(bytes));
  // The length leaves out the NUL, so 0 stands both for an empty text and for an array without an
  // end; has_name tells the two apart.
  return end == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(end) - record.name);
}

// A name counts when its flag is set, the cached pointer is still the table's array and a NUL lies
// inside that array. The getters rely on this before they measure or copy.
bool has_name(const tk::surface_record& record, int handle) {
  return record.name_set != 0 && record.name != nullptr && get_named_array("name", handle) == record.name &&
         std::memchr(record.name, '\0', static_cast<std::size_t>(array_used_bytes(handle, record.name))) != nullptr;
}

}  // namespace

int vq_set_surface_name(const char* name, int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  if (name == nullptr || name[0] == '\0') return 0;
  const std::size_t length = std::strlen(name);
  // The array needs one byte more than the length, and that sum must still fit an int.
  if (length >= INT_MAX) return 0;
  // The size includes the NUL: "abc" takes 4 bytes.
  void* data = malloc_Z_array(handle, static_cast<int>(length) + 1, 1, "name", get_named_array("name", handle));
  // Allocation through the table may have moved the record.
  tk::surface_record* moved = tk::surface_record_of(handle);
  moved->name = static_cast<char*>(data);
  std::memcpy(moved->name, name, length + 1);
  moved->name_set = 1;
  return 1;
}

int vq_get_surface_name(char* buffer, int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  if (buffer == nullptr) {
    vq_printf(handle, "NULL character pointer sent to vq_get_surface_name\n");
    return 0;
  }
  if (!has_name(*record, handle)) return 0;
  // has_name has found a NUL inside the array, so length + 1 bytes stay within it and the copy
  // arrives terminated.
  std::memcpy(buffer, record->name, stored_name_length(*record, handle) + 1);
  return 1;
}

// Reports the flag alone, without the tests of has_name, so it can be 1 where the getter returns
// 0.
int vq_surface_name_is_set(int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  return record->name_set;
}

int vq_get_surface_name_length(int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  // No usable name gives 0 and a bad handle gives -1, so a caller that sizes a buffer from the
  // result tests for the negative value first.
  if (!has_name(*record, handle)) return 0;
  return static_cast<int>(stored_name_length(*record, handle));
}

// Hands out the cached pointer as it stands; it is NULL for a new surface, whose record starts
// zeroed.
char* vq_get_surface_name_pointer(int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return nullptr;
  return record->name;
}
