// snap_points_by_descent: from the reference vertex the grid labels under
// the item, walk the reference mesh to ever closer vertices, then put the
// item on the sphere about the last one.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/snapping/grid_item_location.h"
#include "toolkit/surfaces/mesher/mesh_adjacency.h"
#include "toolkit/surfaces/snapping/snapping_items.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

// Adjacency in packed form: the neighbours of vertex v run from neighbours[starts[v]] up to, but
// not including, neighbours[starts[v + 1]], so starts must hold count + 1 entries. The struct only
// borrows its pointers; snap_points_by_descent frees the two tables.
struct ReferenceMesh {
  const mesh_vertex* vertices;
  int count;
  const std::int32_t* neighbours;
  const std::int32_t* starts;
  Point3 at(int v) const { return {vertices[v].x, vertices[v].y, vertices[v].z}; }
};

// The closest reference vertex reachable by strictly improving steps.
int descend(const ReferenceMesh& mesh, const Point3& item, int start, int index, std::int32_t* visited) {
  int current = start;
  float best = squared_distance(item, mesh.at(current));
  // The stamp is the item's index, so the array needs no clearing between items: marks left by
  // other items simply do not match.
  visited[current] = index;
  for (;;) {
    int candidate = -1;
    for (std::int32_t e = mesh.starts[current]; e < mesh.starts[current + 1]; ++e) {
      const std::int32_t v = mesh.neighbours[e];
      if (v < 0 || v >= mesh.count || visited[v] == index) continue;
      // Marked even when it does not improve: best only falls during a walk, so a vertex rejected
      // once could not win later.
      visited[v] = index;
      const float d2 = squared_distance(item, mesh.at(v));
      // best drops inside the scan, so the last candidate kept is the closest neighbour: with 9 at
      // current and squared distances 7, 8, 4 around it, the walk moves to the 4.
      if (d2 < best) {
        best = d2;
        candidate = v;
      }
    }
    // No unvisited neighbour is closer. This is a local minimum over the mesh, so the result can
    // depend on the start vertex.
    if (candidate < 0) return current;
    current = candidate;
  }
}

bool snap_one(const plain_grid& grid, int index, MovingItems& items, const ReferenceMesh& mesh,
              std::int32_t* visited, std::int32_t* target_indices, float radius, int keep_node) {
  const Point3 item = items.at(index);
  GridItemPlace place;
  if (!locate_on_grid(grid, item.data(), &place)) return false;
  // With fractions 0.2, 0.7, 0.1 an unlabelled node (3, 3, 3) becomes (3, 4, 3). The step may
  // leave the grid, hence the inside test before the label is read again.
  if (keep_node == 0 && node_label(grid, place.node) == 0) ++place.node[largest_fraction_axis(place)];
  if (!node_inside(grid, place.node)) return false;
  const std::int32_t label = node_label(grid, place.node);
  if (label < 1 || label > mesh.count) return false;
  const int nearest = descend(mesh, item, label - 1, index, visited);
  // Stored before the zero distance test, so an item sitting on its vertex is still assigned
  // though not moved; items rejected earlier leave their entry untouched.
  if (target_indices != nullptr) target_indices[index] = nearest;
  const Point3 centre = mesh.at(nearest);
  const float d = std::sqrt(squared_distance(item, centre));
  if (d == 0.0F) return false;  // no direction to move along
  items.set(index, onto_sphere(centre, item, radius, d));
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

void snap_points_by_descent(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                            int point_count, const mesh_vertex* reference_vertices, int reference_count,
                            const mesh_triangle* reference_triangles, int triangle_count,
                            std::int32_t* target_indices, float radius, int keep_node) {
  namespace tk = vlt::toolkit;
  tk::MovingItems items(vertices, vertex_count, points, point_count);
  if (items.are_vertices())
    vq_printf(handle, "repositioning %d vertices\n", items.count());
  else
    vq_printf(handle, "repositioning %d points\n", items.count());
  if (grid.integers == nullptr || reference_vertices == nullptr || reference_count <= 0) return;
  std::int32_t* neighbours = nullptr;
  std::int32_t* starts = nullptr;
  if (mesh_vertex_neighbours(0, reference_count, reference_triangles, triangle_count, &neighbours, &starts) == 0)
    return;
  const tk::ReferenceMesh mesh{reference_vertices, reference_count, neighbours, starts};
  const tk::TrackedBlock<std::int32_t> visited(reference_count + 1);
  // -1 matches no item index; a fill with 0 would make every vertex look visited to item 0.
  std::fill(visited.get(), visited.get() + reference_count + 1, -1);
  for (int i = 0; i < items.count(); ++i)
    tk::snap_one(grid, i, items, mesh, visited.get(), target_indices, radius, keep_node);
  vq_memory_free(neighbours);
  vq_memory_free(starts);
}
