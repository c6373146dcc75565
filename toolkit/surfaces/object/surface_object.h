#pragma once
// The surface object: one triangulated surface per record in the object
// system (type 5), every array a named array in the surface's own memory
// table under its field's name. The record's pointers are caches of those
// arrays; the table owns them. In memory the pointers are real pointers; the
// object stream writes each as a 32-bit slot of no meaning.

#include <cstdint>
#include <cstdio>

#include "toolkit/foundation/object_system/object_system.h"

namespace vlt::toolkit {

inline constexpr int kSurfaceTag = 5;
inline constexpr const char* kSurfaceTypeName = "surface";
inline constexpr int kSurfaceGrowth = 100;
inline constexpr int kSurfaceRecordWords = 56;

// One edge of the edge list; defined with the surface's topology.
struct surface_edge;

// Fields in their stream order (word 0 .. 55). V is vertex_count, T is
// triangle_count. Clique totals and the adjacency and edge counts double as
// set tests by being non-zero.
struct surface_record {
  char* name;  // NUL-terminated
  std::int32_t name_set;
  std::int32_t vertex_count;
  std::int32_t vertex_count_set;
  float* vertices;  // 3V: x, y, z per vertex
  std::int32_t vertices_set;
  std::int32_t triangle_count;
  std::int32_t triangle_count_set;
  std::int32_t* triangles;  // 3T 0-based vertex indices; normal (b - a) x (c - b)
  std::int32_t triangles_set;
  float* normals;  // 3V
  std::int32_t normals_set;
  float* face_normals;  // 3T
  std::int32_t face_normals_set;
  float* potential;  // V
  std::int32_t potential_set;
  float* distance;  // V
  std::int32_t distance_set;
  float* curvature;  // V
  std::int32_t curvature_set;
  std::int32_t* atoms;  // V atom indices
  std::int32_t atoms_set;
  std::int32_t* color;  // V colour numbers
  std::int32_t color_set;
  std::int32_t* vertex_flood;  // V rings, 0 outside every flood
  std::int32_t vertex_flood_set;
  std::int32_t* triangle_flood;  // T rings, 0 outside every flood
  std::int32_t triangle_flood_set;
  std::int32_t* vertex_clique;  // V clique numbers, 0 none
  std::int32_t vertex_clique_total;
  std::int32_t* triangle_clique;  // T clique numbers, 0 none
  std::int32_t triangle_clique_total;
  float resolution;  // grid spacing the surface was generated at
  std::int32_t resolution_set;
  std::int32_t molecule;  // handle of the molecule it was generated from
  std::int32_t molecule_set;
  std::int32_t* triangle_triangles;  // 3T neighbouring triangles
  std::int32_t triangle_triangles_set;
  std::int32_t* vertex_triangles;  // 3T, grouped by vertex
  std::int32_t vertex_triangles_set;
  std::int32_t* vertex_triangles_index;  // V + 1 group starts
  std::int32_t vertex_triangles_index_set;
  std::int32_t* vertex_vertices;  // vertex_vertices_count values, grouped by vertex
  std::int32_t vertex_vertices_count;
  std::int32_t* vertex_vertices_index;  // V + 1 group starts
  std::int32_t vertex_vertices_index_count;  // the same number as vertex_vertices_count
  std::int32_t reserved_1;
  std::int32_t reserved_2;
  std::int32_t reserved_3;
  std::int32_t reserved_4;
  std::int32_t* triangle_edges;  // 3T edge numbers
  std::int32_t triangle_edges_set;
  surface_edge* edge_list;  // edge_count records
  std::int32_t edge_count;
  std::int32_t reserved_5;
  std::int32_t reserved_6;
};

using SurfaceRecord = surface_record;

// The record of a live surface; nullptr for a handle that names no surface
// (also one of another type). Valid until the next surface is made or deleted.
inline surface_record* surface_record_of(int handle) { return object_record<surface_record>(handle, kSurfaceTag); }

// As surface_record_of, printing "illegitimate handle!: %d\n" through
// vq_printf with handle 0 when the handle names no surface.
surface_record* checked_surface(int handle);

// Registers the surface type when this process has not registered it yet.
// Every operation that makes a surface calls it first.
void ensure_surface_type();

}  // namespace vlt::toolkit

// Zeroes all 56 words of the record at this index of the surface record array.
void surface_record_init(int index);
int register_surface_type();
int vq_make_surface();
int vq_copy_surface(int handle);
// 1 when the object system deleted it, else 0.
int vq_delete_surface(int handle);
// Re-reads every pointer of the record from the surface's memory table by tag.
int relink_surface_arrays(int handle);

// The stream form: object number 5, the 56 record words (little-endian, each
// pointer as a 32-bit slot of no meaning), then the memory table.
int vq_write_surface(std::FILE* stream, int handle);
// Reads what follows the object number; the new surface's handle, or 0 when
// the stream is short or inconsistent (an error is queued, nothing is kept).
int vq_read_surface(std::FILE* stream);

// 0 for an absent or empty name, which leaves an earlier one in place.
int vq_set_surface_name(const char* name, int handle);
// The buffer holds vq_get_surface_name_length + 1 bytes.
int vq_get_surface_name(char* buffer, int handle);
int vq_surface_name_is_set(int handle);
int vq_get_surface_name_length(int handle);
char* vq_get_surface_name_pointer(int handle);
