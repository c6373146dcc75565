/*
 * Gives typed spans over the named arrays in an object's memory table. One template makes or
 * resizes an array after its size has passed the 32-bit check, the other views what is already
 * stored; both report failure as an empty span.
 */
#include "toolkit/surfaces/area/area_work_arrays.h"

#include <climits>

#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

std::optional<int> area_array_count(std::int64_t elements, int element_size) {
  if (elements < 0 || element_size < 1 || elements > INT_MAX / element_size) return std::nullopt;
  return static_cast<int>(elements);
}

template <class T>
std::span<T> area_work_array(int handle, const char* name, std::int64_t count, bool zeroed) {
  const auto elements = area_array_count(count, static_cast<int>(sizeof(T)));
  if (!elements) return {};
  void* old = get_named_array(name, handle);
  void* data = zeroed ? calloc_Z_array(handle, *elements, static_cast<int>(sizeof(T)), name, old)
                      : malloc_Z_array(handle, *elements, static_cast<int>(sizeof(T)), name, old);
  if (data == nullptr) return {};
  return std::span<T>(static_cast<T*>(data), static_cast<std::size_t>(*elements));
}

template <class T>
std::span<T> stored_work_array(int handle, const char* name) {
  auto* data = static_cast<T*>(get_named_array(name, handle));
  if (data == nullptr) return {};
  const int bytes = array_used_bytes(handle, data);
  // A negative size counts as zero. An array that exists but holds nothing still yields a non-null
  // data(), which is how callers tell it from an absent one.
  return std::span<T>(data, static_cast<std::size_t>(bytes < 0 ? 0 : bytes) / sizeof(T));
}

// The template bodies are visible only here, so a new element type needs its own line or its
// callers will not link.
template std::span<float> area_work_array<float>(int, const char*, std::int64_t, bool);
template std::span<int> area_work_array<int>(int, const char*, std::int64_t, bool);
template std::span<char> area_work_array<char>(int, const char*, std::int64_t, bool);
template std::span<double> area_work_array<double>(int, const char*, std::int64_t, bool);
template std::span<float> stored_work_array<float>(int, const char*);
template std::span<int> stored_work_array<int>(int, const char*);

}  // namespace vlt::toolkit
