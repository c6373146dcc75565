// The surface's accessors: four scalars and thirteen array fields, each
// family generated from one table row.

#include "toolkit/surfaces/object/surface_accessors.h"

#include <cstdint>
#include <vector>

#include "toolkit/surfaces/object/surface_array_field.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

using R = tk::surface_record;
using tk::SurfaceArray;
using tk::SurfaceCount;
constexpr SurfaceCount kV = SurfaceCount::kVertices;
constexpr SurfaceCount kT = SurfaceCount::kTriangles;

// The member pointers choose which value and flag to touch, so one body serves every scalar. The
// separate flag lets a stored 0 count as set. Returns 1, or -1 when the handle yields no surface.
template <class T>
int set_scalar(T R::*field, std::int32_t R::*flag, T value, int handle) {
  R* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  record->*field = value;
  record->*flag = 1;
  return 1;
}

// Hands back the flag itself, or -1 without a surface. Since -1 is also non-zero, a caller must
// not treat the result as a plain truth value.
int scalar_is_set(std::int32_t R::*flag, int handle) {
  const R* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  return record->*flag;
}

// Returns -1 without a surface, 0 when the scalar is unset or out is null, and 1 on success. *out
// is written only in the last case, so it keeps its old content otherwise.
template <class T>
int get_scalar(T R::*field, std::int32_t R::*flag, T* out, int handle) {
  const R* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  if (record->*flag == 0 || out == nullptr) return 0;
  *out = record->*field;
  return 1;
}

// Columns of a row: name, data member, flag member, the count that sizes the array, numbers per
// element, and the count that must be present. The order matters because the rows are initialised
// by position.
constexpr SurfaceArray<float> kVertices{"vertices", &R::vertices, &R::vertices_set, kV, 3, kV};
// The false is written out only because the row is positional and the flag after it has to be
// true.
constexpr SurfaceArray<std::int32_t> kTriangles{"triangles", &R::triangles, &R::triangles_set, kT, 3, kT, false, true};
constexpr SurfaceArray<float> kNormals{"normals", &R::normals, &R::normals_set, kV, 3, kV};
// Both counts are kT, so this row depends on the triangles and not on the vertices.
constexpr SurfaceArray<float> kFaceNormals{"face_normals", &R::face_normals, &R::face_normals_set, kT, 3, kT};
constexpr SurfaceArray<float> kDistance{"distance", &R::distance, &R::distance_set, kV, 1, kV};
constexpr SurfaceArray<float> kPotential{"potential", &R::potential, &R::potential_set, kV, 1, kV};
constexpr SurfaceArray<float> kCurvature{"curvature", &R::curvature, &R::curvature_set, kV, 1, kV};
constexpr SurfaceArray<std::int32_t> kAtoms{"atoms", &R::atoms, &R::atoms_set, kV, 1, kV};
constexpr SurfaceArray<std::int32_t> kColor{"color", &R::color, &R::color_set, kV, 1, kV};
// The clique rows put a total where the other rows have a set flag, and mark this with the
// trailing true. That is why their query functions below are named as total getters.
constexpr SurfaceArray<std::int32_t> kVertexClique{"vertex_clique", &R::vertex_clique, &R::vertex_clique_total,
                                                   kV, 1, kV, true};
// Sized by T, yet refused while the surface has no vertices.
constexpr SurfaceArray<std::int32_t> kTriangleClique{"triangle_clique", &R::triangle_clique,
                                                     &R::triangle_clique_total, kT, 1, kV, true};
constexpr SurfaceArray<std::int32_t> kVertexFlood{"vertex_flood", &R::vertex_flood, &R::vertex_flood_set, kV, 1, kV};
// Unlike triangle_clique, this row is guarded by the triangle count as well as sized by it.
constexpr SurfaceArray<std::int32_t> kTriangleFlood{"triangle_flood", &R::triangle_flood, &R::triangle_flood_set,
                                                    kT, 1, kT};

}  // namespace

// The field name is pasted into both the public function names and the record's members, so
// vertex_count needs a member vertex_count_set and yields vq_set_surface_vertex_count,
// vq_surface_vertex_count_is_set and vq_get_surface_vertex_count. Renaming a member therefore
// means changing the public names too.
#define VLT_SURFACE_SCALAR(field, T)                                                                      \
  int vq_set_surface_##field(T value, int handle) { return set_scalar(&R::field, &R::field##_set, value, handle); } \
  int vq_surface_##field##_is_set(int handle) { return scalar_is_set(&R::field##_set, handle); }           \
  int vq_get_surface_##field(T* out, int handle) { return get_scalar(&R::field, &R::field##_set, out, handle); }

// The type given here must match the member's type exactly: set_scalar and get_scalar deduce T
// from the member pointer and from the argument, and a mismatch does not compile.
VLT_SURFACE_SCALAR(vertex_count, int)
VLT_SURFACE_SCALAR(triangle_count, int)
VLT_SURFACE_SCALAR(resolution, float)
VLT_SURFACE_SCALAR(molecule, int)

#undef VLT_SURFACE_SCALAR

// is_set names the "is set" member: <field>_is_set, or the clique total getter.
#define VLT_SURFACE_ARRAY_CORE(field, T, table, is_set)                                                         \
  int vq_set_surface_##field(const T* values, int handle) { return tk::set_surface_array(table, values, handle); } \
  int is_set(int handle) { return tk::surface_array_is_set(table, handle); }                                    \
  int vq_get_surface_##field(T* buffer, int handle) { return tk::get_surface_array(table, buffer, handle); }      \
  int vq_get_surface_##field##_element(T* out, int index, int handle) {                                         \
    return tk::get_surface_element(table, out, index, handle);                                                  \
  }                                                                                                             \
  int vq_set_surface_##field##_element(T value, int index, int handle) {                                        \
    return tk::set_surface_element(table, value, index, handle);                                                \
  }

#define VLT_SURFACE_ARRAY(field, T, table, is_set)   \
  VLT_SURFACE_ARRAY_CORE(field, T, table, is_set)    \
  T* vq_get_surface_##field##_pointer(int handle) { return tk::surface_array_pointer(table, handle); }

VLT_SURFACE_ARRAY(vertices, float, kVertices, vq_surface_vertices_is_set)
VLT_SURFACE_ARRAY(triangles, int, kTriangles, vq_surface_triangles_is_set)
VLT_SURFACE_ARRAY(normals, float, kNormals, vq_surface_normals_is_set)
VLT_SURFACE_ARRAY_CORE(face_normals, float, kFaceNormals, vq_surface_face_normals_is_set)
VLT_SURFACE_ARRAY(distance, float, kDistance, vq_surface_distance_is_set)
VLT_SURFACE_ARRAY(potential, float, kPotential, vq_surface_potential_is_set)
VLT_SURFACE_ARRAY(curvature, float, kCurvature, vq_surface_curvature_is_set)
VLT_SURFACE_ARRAY(atoms, int, kAtoms, vq_surface_atoms_is_set)
VLT_SURFACE_ARRAY(color, int, kColor, vq_surface_color_is_set)
VLT_SURFACE_ARRAY(vertex_clique, int, kVertexClique, vq_get_surface_vertex_clique_total)
VLT_SURFACE_ARRAY(triangle_clique, int, kTriangleClique, vq_get_surface_triangle_clique_total)
VLT_SURFACE_ARRAY(vertex_flood, int, kVertexFlood, vq_surface_vertex_flood_is_set)
VLT_SURFACE_ARRAY(triangle_flood, int, kTriangleFlood, vq_surface_triangle_flood_is_set)

#undef VLT_SURFACE_ARRAY
#undef VLT_SURFACE_ARRAY_CORE

int vq_set_surface_uniform_color(int value, int handle) {
  // The record is needed here only for its vertex count; the write itself goes through the handle
  // again.
  const R* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  // This must come before the vector is built, because a negative count cast to std::size_t would
  // become a huge size.
  if (record->vertex_count <= 0) return 0;
  // One entry per vertex: with 4 vertices and value 7 it holds {7, 7, 7, 7}. The vector lives only
  // until this function returns.
  const std::vector<std::int32_t> colors(static_cast<std::size_t>(record->vertex_count), value);
  // Uses the same table row as vq_set_surface_color, so a uniform colour follows the same path as
  // a caller's array and returns that setter's result.
  return tk::set_surface_array(kColor, colors.data(), handle);
}
