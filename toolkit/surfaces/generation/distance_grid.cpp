// The distance from every node of a grid to the nearest vertex of a
// surface, negative behind the vertex's tangent plane.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/geometry/point_sets.h"
#include "toolkit/surfaces/generation/grid_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

// Fills a grid with the signed distance from each node to its nearest surface vertex. The lattice
// is either laid around the vertices, when the caller's handle is 0, or read back from an existing
// grid object; both routes yield a spacing, node counts and the position of the first node. Every
// node is then tested against every vertex, so the time grows with the product of the two counts.
// The nearest vertex's normal decides the sign, and the finished values go to the grid object in a
// single call.
struct NodeLattice {
  float spacing = 0.0F;
  std::array<int, 3> count{};
  std::array<float, 3> first{};  // position of node (0, 0, 0)
};

// A new grid object around the vertices, margin on every side.
int make_distance_lattice(const float* vertices, int vertex_count, float spacing, float margin, NodeLattice& lattice) {
  float low[3] = {0.0F, 0.0F, 0.0F};
  float high[3] = {0.0F, 0.0F, 0.0F};
  points_bounding_box(vertices, vertex_count, low, high);
  lattice.spacing = spacing;
  const int handle = vq_make_grid();
  vq_set_grid_spacing(spacing, handle);
  for (int axis = 0; axis < 3; ++axis) {
    // An extent of 10 with margin 2 and spacing 0.5 gives 14 / 0.5 + 1 = 29 nodes. The sum stays
    // in double so that a huge result can be checked before it is cast to int.
    const double nodes = std::trunc((2.0 * margin + high[axis] - low[axis]) / spacing) + 1.0;
    // A count outside the range, or one that is not a number, becomes 0 and leaves the lattice
    // without nodes.
    lattice.count[axis] = nodes >= 1.0 && nodes < 1.0e6 ? static_cast<int>(nodes) : 0;
    const float middle = (high[axis] + low[axis]) / 2.0F;
    // The lattice is centred on the box, so length lost to truncation is shared by both sides.
    // With 29 nodes at 0.5 the first lies 7 below the middle.
    lattice.first[axis] = middle - spacing * static_cast<float>(lattice.count[axis] - 1) / 2.0F;
  }
  vq_set_grid_x_dimension(lattice.count[0], handle);
  vq_set_grid_y_dimension(lattice.count[1], handle);
  vq_set_grid_z_dimension(lattice.count[2], handle);
  // The grid object stores midpoints rather than the first node, and read_lattice works back from
  // them.
  vq_set_grid_x_midpoint((high[0] + low[0]) / 2.0F, handle);
  vq_set_grid_y_midpoint((high[1] + low[1]) / 2.0F, handle);
  vq_set_grid_z_midpoint((high[2] + low[2]) / 2.0F, handle);
  return handle;
}

bool read_lattice(int grid, NodeLattice& lattice) {
  float middle[3] = {0.0F, 0.0F, 0.0F};
  // The chain stops at the first getter that fails, so after a false result the lattice may be
  // only partly filled and must not be used.
  const bool set = vq_get_grid_spacing(&lattice.spacing, grid) == 1 &&
                   vq_get_grid_x_dimension(&lattice.count[0], grid) == 1 &&
                   vq_get_grid_y_dimension(&lattice.count[1], grid) == 1 &&
                   vq_get_grid_z_dimension(&lattice.count[2], grid) == 1 &&
                   vq_get_grid_x_midpoint(&middle[0], grid) == 1 && vq_get_grid_y_midpoint(&middle[1], grid) == 1 &&
                   vq_get_grid_z_midpoint(&middle[2], grid) == 1;
  if (!set) return false;
  for (int axis = 0; axis < 3; ++axis) {
    // Must stay the same formula as in make_distance_lattice, or a grid made here and passed in
    // again would have its nodes shifted.
    lattice.first[axis] = middle[axis] - lattice.spacing * static_cast<float>(lattice.count[axis] - 1) / 2.0F;
  }
  return true;
}

// The nearest vertex by squared distance, the lowest-numbered on a tie.
float signed_distance(const float* node, const float* vertices, const float* normals, int vertex_count) {
  // Starting at infinity lets the first vertex with a finite distance win. Squared distances are
  // enough for the comparison, so the root is taken once, after the loop.
  float best = std::numeric_limits<float>::infinity();
  int nearest = 0;
  for (int v = 0; v < vertex_count; ++v) {
    const float* p = vertices + 3 * static_cast<std::size_t>(v);
    const float dx = p[0] - node[0];
    const float dy = p[1] - node[1];
    const float dz = p[2] - node[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < best) {
      best = d2;
      nearest = v;
    }
  }
  // Vertex 0 is read even if the loop never ran, so the caller must make sure there is at least
  // one vertex.
  const float* p = vertices + 3 * static_cast<std::size_t>(nearest);
  const float* n = normals + 3 * static_cast<std::size_t>(nearest);
  // Projects the step from node to vertex onto the vertex normal; the result is positive when the
  // normal points away from the node.
  const float along = (p[0] - node[0]) * n[0] + (p[1] - node[1]) * n[1] + (p[2] - node[2]) * n[2];
  const float distance = std::sqrt(best);
  return static_cast<int>(along) > 0 ? -distance : distance;
}

}  // namespace

int vq_make_distance_grid(int surface, float spacing, float margin, int* grid) {
  if (grid == nullptr) {
    error_printf("vq_make_distance_grid: no place for the grid handle\n");
    return 0;
  }
  if (vlt::toolkit::checked_surface(surface) == nullptr) return -1;
  // Starts at 0 so that a count left unwritten ends in the refusal below.
  int vertex_count = 0;
  vq_get_surface_vertex_count(&vertex_count, surface);
  const float* vertices = vq_get_surface_vertices_pointer(surface);
  const float* normals = vq_get_surface_normals_pointer(surface);
  if (vertex_count < 1 || vertices == nullptr || normals == nullptr) {
    warning_printf("vq_make_distance_grid: surface %d has no vertices or normals\n", surface);
    return 0;
  }
  NodeLattice lattice;
  // A handle of 0 asks for a new grid. For an existing one, spacing and margin are ignored in
  // favour of what the grid holds.
  if (*grid == 0) {
    // Written as a negation so that a spacing that is not a number is refused along with zero and
    // negative ones.
    if (!(spacing > 0.0F) || !std::isfinite(spacing) || !std::isfinite(margin)) {
      error_printf("vq_make_distance_grid: no grid of spacing %f and margin %f\n", static_cast<double>(spacing),
                   static_cast<double>(margin));
      return 0;
    }
    *grid = make_distance_lattice(vertices, vertex_count, spacing, margin, lattice);
  } else if (vlt::toolkit::checked_grid(*grid) == nullptr) {
    return -1;
  } else if (!read_lattice(*grid, lattice)) {
    error_printf("vq_make_distance_grid: grid %d lacks its spacing, dimensions or midpoints\n", *grid);
    return 0;
  }
  const int nodes = vq_get_grid_node_count(*grid);
  if (nodes < 1) {
    error_printf("vq_make_distance_grid: grid %d has no nodes to fill\n", *grid);
    return 0;
  }
  // The buffer is sized by the object's node count but filled by the lattice's dimensions, so the
  // product of the three must not exceed that count.
  std::vector<float> values(static_cast<std::size_t>(nodes));
  std::size_t index = 0;
  // x runs innermost, which gives node (i, j, k) the index i + nx * (j + ny * k).
  for (int k = 0; k < lattice.count[2]; ++k) {
    for (int j = 0; j < lattice.count[1]; ++j) {
      for (int i = 0; i < lattice.count[0]; ++i) {
        // Each position is computed from its index instead of by repeated addition, so rounding
        // errors do not build up along a row.
        const float node[3] = {lattice.first[0] + static_cast<float>(i) * lattice.spacing,
                               lattice.first[1] + static_cast<float>(j) * lattice.spacing,
                               lattice.first[2] + static_cast<float>(k) * lattice.spacing};
        values[index++] = signed_distance(node, vertices, normals, vertex_count);
      }
    }
  }
  return vq_set_grid_floats(values.data(), *grid);
}
