/*
 * Stores, copies out and edits the array fields of a surface through one set of templates, driven
 * by a SurfaceArray whose member pointers pick the cached pointer and the flag in the record. The
 * public operations first resolve the handle with checked_surface; the getters and the element
 * setter then go through surface_values, which yields a span when flag, cache, memory table and
 * current counts agree. A whole-array store is the one operation here that allocates, so it looks
 * the record up again before writing to it. The definitions live in this source file, so just the
 * value types instantiated at its end can be used elsewhere.
 */
#include "toolkit/surfaces/object/surface_array_field.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

// The 32-bit count is widened on return, so that field_length can multiply by 3 without overflow:
// 1,000,000,000 vertices give 3,000,000,000 values.
std::int64_t surface_count(const surface_record& record, SurfaceCount count) {
  return count == SurfaceCount::kVertices ? record.vertex_count : record.triangle_count;
}

// With V = 3 the values 0, 1 and 2 pass while -1 and 3 fail; an empty span passes.
bool names_existing_vertices(std::span<const std::int32_t> values, std::int64_t vertex_count) {
  return std::all_of(values.begin(), values.end(), [&](std::int32_t v) { return v >= 0 && v < vertex_count; });
}

namespace {

template <class T>
bool values_admitted(const SurfaceArray<T>& field, std::span<const T> values, const surface_record& record) {
  // The test is made at compile time because names_existing_vertices takes 32-bit integers; a
  // float instantiation would not compile with that call in it.
  if constexpr (std::is_same_v<T, std::int32_t>) {
    if (field.vertex_indices) return names_existing_vertices(values, record.vertex_count);
  }
  return true;
}

// A total already above 0 is kept: storing clique numbers over a total of 5 leaves 5, since
// nothing here counts the cliques.
void raise_clique_total(std::int32_t& total) {
  if (total == 0) total = 1;
}

}  // namespace

template <class T>
std::optional<std::span<T>> surface_values(const SurfaceArray<T>& field, const surface_record& record, int handle) {
  T* data = record.*field.data;
  if (record.*field.flag == 0 || data == nullptr) return std::nullopt;
  // The table, not the cache, says which array is the field's.
  if (get_named_array(field.tag, handle) != data) return std::nullopt;
  const std::int64_t length = field_length(field, record);
  if (length < 1) return std::nullopt;
  // Dividing the bytes gives the values the array really holds. Vertices stored at V = 100 take
  // 1200 bytes, or 300 floats; once V is raised to 200 the length is 600 and the field reads as
  // not set. Were V lowered to 50, the span would cover the first 150 values.
  if (array_used_bytes(handle, data) / static_cast<std::int64_t>(sizeof(T)) < length) return std::nullopt;
  return std::span<T>(data, static_cast<std::size_t>(length));
}

template <class T>
int set_surface_array(const SurfaceArray<T>& field, const T* values, int handle) {
  const surface_record* record = checked_surface(handle);
  if (record == nullptr) return -1;
  const std::int64_t length = field_length(field, *record);
  if (values == nullptr || surface_count(*record, field.refused_when_zero) <= 0 || length < 1) return 0;
  // The allocator takes int arguments, so the whole size in bytes is kept within INT_MAX: at most
  // 536,870,911 values of four bytes.
  if (length > INT_MAX / static_cast<std::int64_t>(sizeof(T))) {
    error_printf("surface array %s of %lld values is too large\n", field.tag, static_cast<long long>(length));
    return 0;
  }
  const std::span<const T> source(values, static_cast<std::size_t>(length));
  // The check comes before the allocation, so a refused store leaves the earlier array and its
  // flag as they were.
  if (!values_admitted(field, source, *record)) {
    error_printf("surface %s refused: a corner names a vertex the surface does not have\n", field.tag);
    return 0;
  }
  void* data = malloc_Z_array(handle, static_cast<int>(length), static_cast<int>(sizeof(T)), field.tag,
                              get_named_array(field.tag, handle));
  // Allocation through the table may have moved the record.
  surface_record& moved = *surface_record_of(handle);
  moved.*field.data = static_cast<T*>(data);
  std::copy(source.begin(), source.end(), moved.*field.data);
  if (field.clique_total) raise_clique_total(moved.*field.flag);
  else moved.*field.flag = 1;
  return 1;
}

template <class T>
int get_surface_array(const SurfaceArray<T>& field, T* buffer, int handle) {
  const surface_record* record = checked_surface(handle);
  if (record == nullptr) return -1;
  const auto values = surface_values(field, *record, handle);
  // T is spelled out because it cannot be deduced through the conversion from span<T> to
  // span<const T>.
  if (buffer == nullptr || !values || !values_admitted<T>(field, *values, *record)) return 0;
  std::copy(values->begin(), values->end(), buffer);
  return 1;
}

template <class T>
int get_surface_element(const SurfaceArray<T>& field, T* out, int index, int handle) {
  const surface_record* record = checked_surface(handle);
  if (record == nullptr) return -1;
  const auto values = surface_values(field, *record, handle);
  if (out == nullptr || !values || index < 0 || static_cast<std::size_t>(index) >= values->size()) return 0;
  *out = (*values)[static_cast<std::size_t>(index)];
  return 1;
}

// Changes a value in an array that is already stored; it cannot start a field, because
// surface_values yields nothing while the flag is 0.
template <class T>
int set_surface_element(const SurfaceArray<T>& field, T value, int index, int handle) {
  surface_record* record = checked_surface(handle);
  if (record == nullptr) return -1;
  const auto values = surface_values(field, *record, handle);
  if (!values || index < 0 || static_cast<std::size_t>(index) >= values->size()) return 0;
  // The single value is checked as a span of one before it is written, so a corner outside 0 .. V
  // - 1 leaves the old one in place.
  if (!values_admitted(field, std::span<const T>(&value, 1), *record)) return 0;
  (*values)[static_cast<std::size_t>(index)] = value;
  if (field.clique_total) raise_clique_total(record->*field.flag);
  else record->*field.flag = 1;
  return 1;
}

template <class T>
T* surface_array_pointer(const SurfaceArray<T>& field, int handle) {
  const surface_record* record = checked_surface(handle);
  if (record == nullptr) return nullptr;
  const auto values = surface_values(field, *record, handle);
  if (!values || !values_admitted<T>(field, *values, *record)) return nullptr;
  return values->data();
}

// Returns the raw word: the total for a clique field, and possibly still 1 after a count has grown
// and the getters have begun to refuse.
template <class T>
int surface_array_is_set(const SurfaceArray<T>& field, int handle) {
  const surface_record* record = checked_surface(handle);
  if (record == nullptr) return -1;
  return record->*field.flag;
}

#define VLT_SURFACE_ARRAY_INSTANCES(T)                                                                  \
  template std::optional<std::span<T>> surface_values(const SurfaceArray<T>&, const surface_record&, int); \
  template int set_surface_array(const SurfaceArray<T>&, const T*, int);                               \
  template int get_surface_array(const SurfaceArray<T>&, T*, int);                                     \
  template int get_surface_element(const SurfaceArray<T>&, T*, int, int);                              \
  template int set_surface_element(const SurfaceArray<T>&, T, int, int);                               \
  template T* surface_array_pointer(const SurfaceArray<T>&, int);                                      \
  template int surface_array_is_set(const SurfaceArray<T>&, int);

VLT_SURFACE_ARRAY_INSTANCES(float)
VLT_SURFACE_ARRAY_INSTANCES(std::int32_t)

#undef VLT_SURFACE_ARRAY_INSTANCES

}  // namespace vlt::toolkit
