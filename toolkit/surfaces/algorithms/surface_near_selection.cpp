// Selecting the vertices of one surface that lie near another, through a
// proximity grid over the first surface's vertices.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// A cell of the grid reaches the corner of its node's cube, half a diagonal
// (0.866 spacings) away.
constexpr float kHalfCellDiagonal = 0.866F;
// With a spacing of 1.0 the half diagonal is 0.866 itself, which is why near_marks adds
// kHalfCellDiagonal without scaling it. Another spacing would need the product, as
// make_surface_proximity_grid forms it.
constexpr float kSelectionSpacing = 1.0F;
constexpr float kProximityMargin = 2.0F;

// Whether one of the listed vertices of a lies closer than the distance.
bool near_listed(const MeshView& a, const std::int32_t* list, int head, const Vec3& p, float distance_squared) {
  // The list holds runs of vertex numbers counted from 1, each run ended by a 0, and head is the
  // index of a run's first entry. Hence the subtraction of 1 before the vertex is read.
  for (const std::int32_t* entry = list + head; *entry != 0; ++entry) {
    const Vec3 d = minus(a.vertex(*entry - 1), p);
    if (dot(d, d) < distance_squared) return true;
  }
  return false;
}

// Returns one mark per vertex of b, 1 when some vertex of a is closer than distance, else 0. The
// grid narrows the candidates and near_listed makes the exact test. For a distance of 4.0 the
// lists reach 4.866 from a node, so a point up to 0.866 from its node still finds each vertex
// within 4.0 of it.
std::vector<int> near_marks(int surface_a, const MeshView& a, const MeshView& b, float distance) {
  std::vector<int> marks(static_cast<std::size_t>(b.vertex_count), 0);
  if (a.vertex_count == 0 || b.vertex_count == 0) return marks;
  plain_grid grid;
  std::int32_t* list = nullptr;
  if (make_proximity_grid(surface_a, a.vertices.data(), nullptr, a.vertex_count, distance + kHalfCellDiagonal, &grid,
                          kSelectionSpacing, kProximityMargin, kSphereKindCoordinates, &list) == 1 &&
      grid.integers != nullptr && list != nullptr) {
    std::vector<std::int32_t> heads(static_cast<std::size_t>(b.vertex_count), 0);
    proximity_lookup(b.vertices.data(), b.vertex_count, &grid, kSphereKindCoordinates, heads.data());
    for (int v = 0; v < b.vertex_count; ++v) {
      const std::int32_t head = heads[static_cast<std::size_t>(v)];
      // A head of 0 or less names no list, so the vertex keeps its mark of 0. Both sides of the
      // comparison are squared, which spares a square root per candidate.
      if (head > 0 && near_listed(a, list, head, b.vertex(v), distance * distance))
        marks[static_cast<std::size_t>(v)] = 1;
    }
  }
  // Released under surface_a, the same handle the grid was made with, and only after the last
  // lookup and list walk.
  if (grid.integers != nullptr) free_Z_array(surface_a, grid.integers);
  return marks;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The marks go onto surface_b; surface_a is only measured against. They are passed as the clique
// numbers of its vertices, so the selected ones form clique 1 and the others get 0. Returns -1 for
// a bad handle, 0 when a mesh cannot be read, otherwise 1, even if nothing was selected.
int vq_select_surface_points_near(float distance, int surface_a, int surface_b) {
  if (tk::checked_surface(surface_a) == nullptr || tk::checked_surface(surface_b) == nullptr) return -1;
  const std::optional<tk::MeshView> a = tk::measured_mesh(surface_a, "vq_select_surface_points_near");
  const std::optional<tk::MeshView> b = tk::measured_mesh(surface_b, "vq_select_surface_points_near");
  if (!a || !b) return 0;
  const std::vector<int> marks = tk::near_marks(surface_a, *a, *b, distance);
  int marked = 0;
  for (const int mark : marks) marked += mark;
  if (!marks.empty()) vq_set_surface_vertex_clique(marks.data(), surface_b);
  std::printf("%d out of %d selected\n", marked, b->vertex_count);
  return 1;
}

// The caller must set grid->spacing before the call, since it is read both as the grid spacing and
// to widen the reach: a spacing of 2.0 and a distance of 5.0 give 6.732. The integers pointer is
// cleared before the mesh is read, so a return of 0 for an empty mesh leaves no old pointer
// behind.
int make_surface_proximity_grid(int surface, float distance, plain_grid* grid) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  if (grid == nullptr) return 0;
  grid->integers = nullptr;
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(surface, "make_surface_proximity_grid");
  if (!mesh || mesh->vertex_count == 0) return 0;
  std::int32_t* list = nullptr;
  make_proximity_grid(surface, mesh->vertices.data(), nullptr, mesh->vertex_count,
                      grid->spacing * tk::kHalfCellDiagonal + distance, grid, grid->spacing, tk::kProximityMargin,
                      tk::kSphereKindCoordinates, &list);
  return 1;
}
