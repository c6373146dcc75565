#include "toolkit/molecules/object/molecule_field_arrays.h"

#include <climits>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

std::optional<int> table_count(std::int64_t elements, int element_size) {
  if (elements < 1 || element_size < 1) return std::nullopt;
  if (elements > INT_MAX / element_size) {
    error_printf("molecule array of %lld elements is too large\n", static_cast<long long>(elements));
    return std::nullopt;
  }
  return static_cast<int>(elements);
}

// The table, not the cache, says which array is the field's: a cached
// pointer may name a block another owner of the table has freed since.
void* field_array(int handle, const char* name, void* /*cached*/) { return get_named_array(name, handle); }

std::int64_t stored_elements(int handle, const void* data, int element_size) {
  if (data == nullptr || element_size < 1) return 0;
  return array_used_bytes(handle, data) / element_size;
}

void* obtain_field_array(int handle, const char* name, void* cached, int count, int element_size) {
  void* existing = field_array(handle, name, cached);
  if (existing != nullptr && stored_elements(handle, existing, element_size) >= count)
    return malloc_Z_array(handle, count, element_size, name, existing);
  // Zero-filled rather than undefined: parts of a larger array that nothing
  // stored yet (other coordinate sets) read as 0.
  return calloc_Z_array(handle, count, element_size, name, existing);
}

void* obtain_zeroed_field_array(int handle, const char* name, void* cached, int count, int element_size) {
  return calloc_Z_array(handle, count, element_size, name, field_array(handle, name, cached));
}

}  // namespace vlt::toolkit
