/*
 * Read-only queries that resolve the handle through checked_surface, then report on a derived
 * table or hand out its stored pointer. Nothing here builds a table, so the matching make_
 * function has to run first. Pointers refer to the surface's own arrays, not copies, so fetch them
 * again after a rebuild.
 */
#include "toolkit/surfaces/topology/surface_topology.h"

namespace tk = vlt::toolkit;

int vq_surface_edge_list_is_set(int, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  return s->edge_count != 0 ? 1 : 0;
}

int vq_get_surface_edge_count(int* out, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  // On 0 or -1 *out keeps its old value, so check the result before reading it.
  if (s->edge_count == 0 || out == nullptr) return 0;
  *out = s->edge_count;
  return 1;
}

int vq_surface_vertex_vertices_is_set(int, int, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  // Needs both counts: neighbours 12 with index 0 gives 0.
  return s->vertex_vertices_count != 0 && s->vertex_vertices_index_count != 0 ? 1 : 0;
}

int vq_surface_triangle_edges_is_set(int, int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  return s->triangle_edges != nullptr ? 1 : 0;
}

tk::surface_edge* vq_get_surface_edge_list_pointer(int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  // Null means either a bad handle or a zero edge count; vq_surface_edge_list_is_set separates
  // them as -1 and 0.
  if (s == nullptr || s->edge_count == 0) return nullptr;
  return s->edge_list;
}

int* vq_get_surface_triangle_edges_pointer(int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr || s->triangle_edges_set == 0) return nullptr;
  return s->triangle_edges;
}

int* vq_get_surface_triangle_triangles_pointer(int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr || s->triangle_triangles_set == 0) return nullptr;
  return s->triangle_triangles;
}

int* vq_get_surface_vertex_vertices_pointer(int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr || s->vertex_vertices_count == 0) return nullptr;
  return s->vertex_vertices;
}

int* vq_get_surface_vertex_vertices_index_pointer(int handle) {
  const tk::surface_record* s = tk::checked_surface(handle);
  // Tests only the index count, so check the neighbour pointer separately.
  if (s == nullptr || s->vertex_vertices_index_count == 0) return nullptr;
  return s->vertex_vertices_index;
}
