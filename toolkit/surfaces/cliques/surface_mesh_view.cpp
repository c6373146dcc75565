/*
 * Gives the measures checked access to a surface's geometry and computes the basic quantities of
 * one triangle from it. measured_mesh does the checking once and hands out spans that own nothing;
 * the accessors then index without tests, so vertex, triangle and corner numbers must be in range.
 * triangle_cliques_for supplies the labels that go with the triangles and may first write them, by
 * deriving them from the vertex cliques.
 */
#include "toolkit/surfaces/cliques/surface_mesh_view.h"

#include <cstddef>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

Vec3 MeshView::vertex(int v) const {
  const auto i = 3 * static_cast<std::size_t>(v);
  return {vertices[i], vertices[i + 1], vertices[i + 2]};
}

Vec3 MeshView::corner(int t, int k) const { return vertex(triangles[3 * static_cast<std::size_t>(t) + k]); }

// The edges follow each other round the triangle. For (0,0,0), (1,0,0), (0,1,0) they are (1,0,0)
// and (-1,1,0), giving (0,0,1), of length 1 for an area of 0.5.
Vec3 MeshView::normal(int t) const {
  return cross(minus(corner(t, 1), corner(t, 0)), minus(corner(t, 2), corner(t, 1)));
}

Vec3 MeshView::centroid(int t) const {
  const Vec3 a = corner(t, 0);
  const Vec3 b = corner(t, 1);
  const Vec3 c = corner(t, 2);
  return {0.3333F * (a[0] + b[0] + c[0]), 0.3333F * (a[1] + b[1] + c[1]), 0.3333F * (a[2] + b[2] + c[2])};
}

std::optional<MeshView> measured_mesh(int handle, const char* operation) {
  if (!surface_is_sound(handle, operation)) return std::nullopt;
  const surface_record& s = *surface_record_of(handle);
  MeshView mesh;
  if (s.triangles_set == 0 || s.triangle_count == 0) {
    // The count drops to 0 when no vertices were stored, so that it agrees with the empty span.
    mesh.vertex_count = s.vertices_set != 0 ? s.vertex_count : 0;
    if (mesh.vertex_count > 0) mesh.vertices = held_floats(handle, s.vertices, 3 * mesh.vertex_count);
    return mesh;
  }
  mesh.vertices = held_floats(handle, s.vertices, 3 * s.vertex_count);
  mesh.triangles = held_ints(handle, s.triangles, 3 * s.triangle_count);
  // Triangles over vertices that were never stored cannot be measured.
  if (s.vertices_set == 0 || mesh.vertices.empty() || mesh.triangles.empty()) {
    warning_printf("surface %d has triangles but no vertices; %s refused\n", handle, operation);
    return std::nullopt;
  }
  mesh.vertex_count = s.vertex_count;
  mesh.triangle_count = s.triangle_count;
  return mesh;
}

// Negative when the apex lies on the side the normal points to: for the triangle (0,0,0), (1,0,0),
// (0,1,0), apex (0,0,1) gives -1 and apex (0,0,-1) gives 1.
double cone_term(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& apex) {
  const Vec3 n = cross(minus(b, a), minus(c, b));
  const Vec3 d = minus(a, apex);
  return static_cast<double>(n[0]) * d[0] + static_cast<double>(n[1]) * d[1] + static_cast<double>(n[2]) * d[2];
}

double cone_term(const MeshView& mesh, int t, const Vec3& apex) {
  return cone_term(mesh.corner(t, 0), mesh.corner(t, 1), mesh.corner(t, 2), apex);
}

// The handle must already be known to name a surface, as the record is used without a test.
std::optional<std::span<const std::int32_t>> triangle_cliques_for(int clique, int handle) {
  if (surface_record_of(handle)->triangle_clique_total == 0) {
    if (surface_record_of(handle)->vertex_clique_total == 0) {
      push_warning("no clique to subset on\n");
      return std::nullopt;
    }
    triangle_cliques_from_vertex_cliques(clique, handle);
  }
  // Looked up after the derivation, which may have set the triangle labels.
  const surface_record& s = *surface_record_of(handle);
  return held_ints(handle, s.triangle_clique, s.triangle_count);
}

}  // namespace vlt::toolkit
