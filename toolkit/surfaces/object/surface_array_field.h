#pragma once
// One shape for every array field of a surface: store the whole array, copy
// it out, read and write one element, hand out the array. A field says which
// count sizes it (V vertices or T triangles), how many values it holds per
// item, and whether its set test is a clique total.
//
// A field whose array holds fewer values than its count now asks for (the
// count grew after the array was stored) is treated as not set, so nothing
// reads or writes past the array. Triangles are checked against V: a corner
// that names no vertex is refused when stored and, should V be lowered later,
// keeps the triangles from being handed out.

#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

enum class SurfaceCount { kVertices, kTriangles };

template <class T>
struct SurfaceArray {
  const char* tag;
  T* surface_record::*data;
  std::int32_t surface_record::*flag;  // set flag, or clique total
  SurfaceCount items;                  // the count that says how many values
  int per_item;                        // 3 for coordinates and corners, else 1
  SurfaceCount refused_when_zero;      // the count whose 0 refuses a whole store
  bool clique_total = false;           // a store raises the total to 1 from 0
  bool vertex_indices = false;         // values are vertex numbers, 0 .. V - 1
};

std::int64_t surface_count(const surface_record& record, SurfaceCount count);

// The number of values of a field at the current counts.
template <class T>
std::int64_t field_length(const SurfaceArray<T>& field, const surface_record& record) {
  return surface_count(record, field.items) * field.per_item;
}

// Whether every value is a vertex number of a surface with V vertices.
bool names_existing_vertices(std::span<const std::int32_t> values, std::int64_t vertex_count);

// The values of a set field whose array is current and long enough.
template <class T>
std::optional<std::span<T>> surface_values(const SurfaceArray<T>& field, const surface_record& record, int handle);

template <class T>
int set_surface_array(const SurfaceArray<T>& field, const T* values, int handle);
template <class T>
int get_surface_array(const SurfaceArray<T>& field, T* buffer, int handle);
template <class T>
int get_surface_element(const SurfaceArray<T>& field, T* out, int index, int handle);
template <class T>
int set_surface_element(const SurfaceArray<T>& field, T value, int index, int handle);
template <class T>
T* surface_array_pointer(const SurfaceArray<T>& field, int handle);
template <class T>
int surface_array_is_set(const SurfaceArray<T>& field, int handle);

}  // namespace vlt::toolkit
