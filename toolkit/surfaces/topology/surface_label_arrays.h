#pragma once
// What the clique, flood, patch and subset operations share: a check that a
// surface's arrays hold what its counts say and that its triangles name only
// vertices that exist, the clique and flood arrays made on demand, and the
// triangle groups of each vertex kept in step with the triangles.

#include <cstdint>
#include <span>

#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

// The array as a span of `count` values; empty when it is absent or its
// named array holds fewer values.
std::span<std::int32_t> held_ints(int handle, std::int32_t* data, int count);
std::span<float> held_floats(int handle, float* data, int count);

// Counts at or above this are refused before any size is computed from
// them: three values a triangle must stay within an int.
inline constexpr int kLargestSurfaceCount = 1 << 28;

// True when every set array holds its count and every corner of every
// triangle lies in 0 .. V - 1. Otherwise queues a warning naming the
// operation and returns false, so the caller refuses the surface.
bool surface_is_sound(int handle, const char* operation);

// (Re)allocates the named array with `count` values, all 0, and stores it in
// the field.
void zeroed_ints(int handle, int count, const char* tag, std::int32_t*& field);
// The field's array when it holds `count` values; otherwise a new zeroed one.
std::span<std::int32_t> labels_of(int handle, int count, const char* tag, std::int32_t*& field);
// Sets every byte of the field's named array to 0, whatever its length.
void zero_whole_array(int handle, void* data);

// The triangles of every vertex; group v is triangles[index[v] .. index[v + 1]).
struct VertexGroups {
  std::span<const std::int32_t> index;
  std::span<const std::int32_t> triangles;
  // Empty for a vertex outside the table.
  std::span<const std::int32_t> of(int vertex) const;
};

// Builds the table when it is not set, and rebuilds one that no longer fits
// the triangles (it would name triangles that do not exist). Empty groups
// for a surface whose triangles cannot be grouped (see surface_is_sound).
VertexGroups current_vertex_groups(int handle);

}  // namespace vlt::toolkit
