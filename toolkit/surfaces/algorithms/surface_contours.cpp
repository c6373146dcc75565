// Contours of a vertex property over a surface's edge list, and the
// contours and counts of flood rings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace vlt::toolkit {

namespace {

constexpr float kDefaultCurvatureProbe = 1.4F;

// The ends are cumulative over all contours: one of 5 points followed by one of 3 gives ends 5 and
// 8, so a contour starts where the one before it ended, the first at 0.
struct Contours {
  std::vector<float> points;  // 3 per point
  std::vector<int> ends;      // one past each contour's last point
};

// The mesh with the tables a contour walk reads, every index checked.
struct ContourMesh {
  MeshView mesh;
  // The spans borrow the surface's own arrays rather than copying them, so they hold only while
  // the surface keeps those arrays in place.
  std::span<const float> values;  // V
  std::span<const surface_edge> edges;
  std::span<const std::int32_t> triangle_edges;  // 3T, -1 for an empty slot
};

// Traces the contours of one level. run looks for an unvisited crossing edge to start from, walk
// follows the contour from triangle to triangle, and emit adds a point and marks its edge so that
// no edge is used twice. The output is moved out at the end of run, so a walk object serves for
// one run.
class ContourWalk {
 public:
  ContourWalk(const ContourMesh& m, float level) : m_(m), level_(level), visited_(m.edges.size(), false) {}

  Contours run() {
    for (std::size_t e = 0; e < m_.edges.size(); ++e)
      if (!visited_[e] && crosses(static_cast<int>(e)) && m_.edges[e].first_triangle > 0) walk(static_cast<int>(e));
    return std::move(out_);
  }

 private:
  // A value equal to the level counts as below. The ends of a crossing edge therefore always hold
  // different values, which keeps the divisor in emit from being 0.
  bool below(int vertex) const { return m_.values[static_cast<std::size_t>(vertex)] <= level_; }
  bool crosses(int e) const {
    const surface_edge& edge = m_.edges[static_cast<std::size_t>(e)];
    return below(edge.first_vertex) != below(edge.second_vertex);
  }

  void emit(int e) {
    const surface_edge& edge = m_.edges[static_cast<std::size_t>(e)];
    const float c1 = m_.values[static_cast<std::size_t>(edge.first_vertex)];
    const float c2 = m_.values[static_cast<std::size_t>(edge.second_vertex)];
    // The weight of the first vertex in a linear interpolation. With c1 = 1, c2 = 3 and level 1.5
    // it is 0.75, so the point lies a quarter of the way from the first vertex to the second.
    const float o = (c2 - level_) / (c2 - c1);
    const Vec3 p1 = m_.mesh.vertex(edge.first_vertex);
    const Vec3 p2 = m_.mesh.vertex(edge.second_vertex);
    for (std::size_t axis = 0; axis < 3; ++axis) out_.points.push_back(o * p1[axis] + (1.0F - o) * p2[axis]);
    visited_[static_cast<std::size_t>(e)] = true;
  }

  // The edge of triangle t, other than the one walked in through, by which
  // the contour leaves: the first of the two when it crosses, else the
  // second. -1 when the triangle offers none.
  int leaving_edge(int t, int entered) const {
    int others[2] = {-1, -1};
    int found = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::int32_t e = m_.triangle_edges[3 * static_cast<std::size_t>(t) + k];
      if (e >= 0 && e != entered && found < 2) others[found++] = e;
    }
    // An empty slot, or a triangle that does not list the entered edge just once, can leave fewer
    // than two candidates, and the walk then stops.
    if (found < 2) return -1;
    // The second edge is returned without a test of its own; walk checks that it crosses before
    // using it.
    return crosses(others[0]) ? others[0] : others[1];
  }

  static int across(const surface_edge& edge, int t) {
    // Gives -1 when the edge has no triangle on the other side, which ends the loop in walk.
    return edge.first_triangle == t ? edge.second_triangle : edge.first_triangle;
  }

  // A walk that reaches a triangle without a neighbour across its crossing
  // edge, or an edge already walked, ends the contour there; every step
  // marks an edge, so no walk takes more steps than there are edges.
  void walk(int start) {
    // The start point is emitted before any triangle is entered, so a start edge without a second
    // triangle still gives a contour of one point.
    emit(start);
    const int home = m_.edges[static_cast<std::size_t>(start)].first_triangle;
    int t = m_.edges[static_cast<std::size_t>(start)].second_triangle;
    int entered = start;
    // The walk leaves through the second triangle, and coming back to the first one closes the
    // loop. The start point is not repeated at the end of a closed contour.
    while (t >= 0 && t != home) {
      const int e = leaving_edge(t, entered);
      if (e < 0 || visited_[static_cast<std::size_t>(e)] || !crosses(e)) break;
      emit(e);
      t = across(m_.edges[static_cast<std::size_t>(e)], t);
      entered = e;
    }
    out_.ends.push_back(static_cast<int>(out_.points.size() / 3));
  }

  // A reference, so the mesh must outlive the walk.
  const ContourMesh& m_;
  float level_;
  std::vector<bool> visited_;
  Contours out_;
};

// The walk indexes vertices, triangles and edges without checks and relies on this test. A
// triangle or edge index may be -1, meaning none, but a vertex index may not.
bool edges_sound(const ContourMesh& m) {
  const auto vertex_ok = [&](int v) { return v >= 0 && v < m.mesh.vertex_count; };
  const auto triangle_ok = [&](int t) { return t >= -1 && t < m.mesh.triangle_count; };
  for (const surface_edge& edge : m.edges)
    if (!vertex_ok(edge.first_vertex) || !vertex_ok(edge.second_vertex) || !triangle_ok(edge.first_triangle) ||
        !triangle_ok(edge.second_triangle))
      return false;
  const auto edge_count = static_cast<std::int32_t>(m.edges.size());
  return std::all_of(m.triangle_edges.begin(), m.triangle_edges.end(),
                     [&](std::int32_t e) { return e >= -1 && e < edge_count; });
}

std::optional<ContourMesh> contour_mesh(int surface) {
  const std::optional<MeshView> mesh = measured_mesh(surface, "vq_surface_contours");
  if (!mesh || mesh->vertex_count == 0) return std::nullopt;
  // Both tables are made only when missing, and before their pointers are fetched. If either is
  // still absent afterwards, the mesh keeps empty edge spans and the result is success with no
  // contours, not a refusal.
  if (vq_surface_edge_list_is_set(0, surface) != 1) make_edge_list(surface);
  if (vq_surface_triangle_edges_is_set(0, surface) != 1) make_triangle_edges(surface);
  const float* values = vq_get_surface_curvature_pointer(surface);
  const surface_edge* edges = vq_get_surface_edge_list_pointer(surface);
  const std::int32_t* triangle_edges = vq_get_surface_triangle_edges_pointer(surface);
  int edge_count = 0;
  vq_get_surface_edge_count(&edge_count, surface);
  if (values == nullptr) return std::nullopt;
  ContourMesh m{*mesh, std::span(values, static_cast<std::size_t>(mesh->vertex_count)), {}, {}};
  if (edge_count > 0 && edges != nullptr && triangle_edges != nullptr) {
    m.edges = std::span(edges, static_cast<std::size_t>(edge_count));
    m.triangle_edges = std::span(triangle_edges, 3 * static_cast<std::size_t>(mesh->triangle_count));
  }
  if (!edges_sound(m)) return std::nullopt;
  return m;
}

// Copies into vq_memory blocks for the caller; never an empty block, so
// the caller can always release what it was given.
template <typename T>
T* handed_out(const std::vector<T>& values) {
  auto* block = static_cast<T*>(vq_memory_alloc(std::max<std::size_t>(values.size(), 1) * sizeof(T)));
  if (!values.empty()) std::memcpy(block, values.data(), values.size() * sizeof(T));
  return block;
}

// vq_count_flood leaves the test for null outputs to this function; vq_surface_contours also tests
// them earlier, before it computes anything.
int hand_out(const Contours& contours, float** points, int** ends, int* count) {
  if (points == nullptr || ends == nullptr || count == nullptr) return 0;
  *points = handed_out(contours.points);
  *ends = handed_out(contours.ends);
  *count = static_cast<int>(contours.ends.size());
  return 1;
}

std::optional<std::vector<int>> vertex_rings(int surface) {
  int count = 0;
  if (vq_get_surface_vertex_count(&count, surface) != 1 || count <= 0) return std::nullopt;
  const int* rings = vq_get_surface_vertex_flood_pointer(surface);
  if (rings == nullptr) return std::nullopt;
  // A copy, so the ring numbers do not depend on the surface's array while its properties are
  // rewritten.
  return std::vector<int>(rings, rings + count);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_surface_contours(int surface, float level, float** points, int** ends, int* count) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  if (points == nullptr || ends == nullptr || count == nullptr) return 0;
  int vertices = 0;
  if (vq_get_surface_vertex_count(&vertices, surface) != 1 || vertices <= 0 ||
      vq_get_surface_vertices_pointer(surface) == nullptr)
    return 0;
  // Curvature already on the surface is used as it is. Otherwise it is computed against the
  // surface's own molecule, which overwrites the potential and leaves the new curvature set. If
  // that fails, contour_mesh finds no values and the call returns 0.
  if (vq_get_surface_curvature_pointer(surface) == nullptr &&
      vq_surface_curvature(surface, 0, tk::kDefaultCurvatureProbe) == 1) {
    // The curvature lands in the potential; the contours read it as curvature.
    const float* potential = vq_get_surface_potential_pointer(surface);
    if (potential != nullptr) {
      // Copied first, so the setter does not read from an array that the surface itself holds.
      const std::vector<float> computed(potential, potential + vertices);
      vq_set_surface_curvature(computed.data(), surface);
    }
  }
  const std::optional<tk::ContourMesh> mesh = tk::contour_mesh(surface);
  if (!mesh) return 0;
  return tk::hand_out(tk::ContourWalk(*mesh, level).run(), points, ends, count);
}

// Contours the ring numbers by lending them the curvature property, since that is what
// vq_surface_contours reads.
int vq_flood_contours(int surface, int ring, float** points, int** ends, int* count) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<std::vector<int>> rings = tk::vertex_rings(surface);
  if (!rings) return 0;
  std::vector<float> as_values(rings->begin(), rings->end());
  const float* kept = vq_get_surface_curvature_pointer(surface);
  // The values must be copied here, because the pointer refers to the property that is about to be
  // replaced.
  const std::optional<std::vector<float>> saved =
      kept != nullptr ? std::optional(std::vector<float>(kept, kept + rings->size())) : std::nullopt;
  if (!saved) std::fputs("setting curvature from flood\n", stdout);
  vq_set_surface_curvature(as_values.data(), surface);
  // Half a step above the ring keeps whole numbers off the level: ring 2 gives 2.5, so the line
  // runs between vertices of ring 2 or less and those of ring 3 or more.
  const int result = vq_surface_contours(surface, static_cast<float>(ring) + 0.5F, points, ends, count);
  // Restored whether or not the contours succeeded. Without earlier curvature the ring numbers
  // stay on the surface, and a later vq_surface_contours will read them.
  if (saved) vq_set_surface_curvature(saved->data(), surface);
  return result;
}

// Hands back the positions of the vertices whose number equals the ring, not a traced line. They
// form a single group, so the count is 1 and the one end index is the number of vertices, even
// when that is 0.
int vq_count_flood(int surface, int ring, float** points, int** ends, int* count) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<std::vector<int>> rings = tk::vertex_rings(surface);
  const float* vertices = vq_get_surface_vertices_pointer(surface);
  if (!rings || vertices == nullptr) return 0;
  tk::Contours found;
  for (std::size_t v = 0; v < rings->size(); ++v)
    if ((*rings)[v] == ring) found.points.insert(found.points.end(), vertices + 3 * v, vertices + 3 * v + 3);
  const int number = static_cast<int>(found.points.size() / 3);
  found.ends.push_back(number);
  std::printf("number at flood value of %d= %d\n", ring, number);
  return tk::hand_out(found, points, ends, count);
}
