// assign_vertices_to_atoms: every vertex onto the sphere about its nearest
// point, the candidates coming from a proximity grid of the points.

#include <cmath>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/surfaces/snapping/snapping_items.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

// The proximity grid's blocks, given back however the assignment ends.
struct ProximityBlocks {
  plain_grid grid;
  std::int32_t* list = nullptr;
  ~ProximityBlocks() {
    release_heads();
    vq_memory_free(list);
  }
  // Clears the pointer after freeing, so the destructor cannot free the same block again after an
  // early release.
  void release_heads() {
    vq_memory_free(grid.integers);
    grid.integers = nullptr;
  }
};

// If no listed point beats the starting limit, a distance of 100, the result stays point 0.
struct Nearest {
  int point = 0;
  float d2 = 10000.0F;  // a point must be strictly closer than this
};

Point3 point_at(const float* points, int i) { return {points[3 * i], points[3 * i + 1], points[3 * i + 2]}; }

// Entries from head on are 1-based point numbers ended by a 0: 4, 9, 0 means points 3 and 8. Equal
// distances keep the earlier entry.
Nearest nearest_in_list(const std::int32_t* list, std::int32_t head, const float* points, int point_count,
                        const Point3& vertex, int* checks) {
  Nearest best;
  for (const std::int32_t* entry = list + head; *entry != 0; ++entry) {
    const int point = *entry - 1;
    if (point < 0 || point >= point_count) continue;
    const float d2 = squared_distance(vertex, point_at(points, point));
    ++*checks;
    if (d2 < best.d2) best = {point, d2};
  }
  return best;
}

}  // namespace

}  // namespace vlt::toolkit

void assign_vertices_to_atoms(mesh_vertex* vertices, int vertex_count, const float* points, int point_count,
                              float spacing, float radius, std::int32_t* point_indices) {
  namespace tk = vlt::toolkit;
  // Unusable arrays become empty ones: with no vertices the loops do not run, and with no points
  // no grid is built.
  if (vertices == nullptr || vertex_count < 0) vertex_count = 0;
  if (points == nullptr || point_count < 0) point_count = 0;
  tk::ProximityBlocks proximity;
  // Spacing 1 and radius 1.4 give 0.5 + 1.4 + 1.0392 = 2.9392.
  const float probe = spacing * 0.5F + radius + 1.0392F;
  const bool built = point_count > 0 && make_proximity_grid(0, points, nullptr, point_count, probe, &proximity.grid,
                                                            1.2F, 4.0F, tk::kSphereKindPoints, &proximity.list) == 1;
  const tk::TrackedBlock<std::int32_t> heads(vertex_count);
  if (built && proximity.list != nullptr && proximity.grid.integers != nullptr) {
    // The lookup takes packed x, y, z floats while the vertices sit in records. Sizes and indices
    // are widened before multiplying, so the product by 3 is not computed in int.
    std::vector<float> copy(static_cast<std::size_t>(vertex_count) * 3);
    for (int v = 0; v < vertex_count; ++v) {
      copy[3 * static_cast<std::size_t>(v)] = vertices[v].x;
      copy[3 * static_cast<std::size_t>(v) + 1] = vertices[v].y;
      copy[3 * static_cast<std::size_t>(v) + 2] = vertices[v].z;
    }
    proximity_lookup(copy.data(), vertex_count, &proximity.grid, tk::kSphereKindCoordinates, heads.get());
  }
  // The lookup has left each vertex's offset in heads, so the grid's own array can go early. The
  // list must stay, since those offsets point into it.
  proximity.release_heads();

  int checks = 0;
  for (int v = 0; v < vertex_count; ++v) {
    const tk::Point3 vertex{vertices[v].x, vertices[v].y, vertices[v].z};
    const std::int32_t head = heads.get()[v];
    if (head == 0) {
      // Nothing near enough to snap onto: the vertex stays, named after point 0.
      std::printf("vertex %d has no point near it; left in place\n", v);
      if (point_indices != nullptr) point_indices[v] = 0;
      continue;
    }
    const tk::Nearest best = tk::nearest_in_list(proximity.list, head, points, point_count, vertex, &checks);
    // Written before the zero distance test, so a vertex lying exactly on its point still gets the
    // index.
    if (point_indices != nullptr) point_indices[v] = best.point;
    const tk::Point3 centre = tk::point_at(points, best.point);
    const float d = std::sqrt(tk::squared_distance(vertex, centre));
    if (d == 0.0F) continue;  // no direction to move along
    const tk::Point3 moved = tk::onto_sphere(centre, vertex, radius, d);
    vertices[v].x = moved[0];
    vertices[v].y = moved[1];
    vertices[v].z = moved[2];
  }
  std::printf("%d checks performed against %d points\n", checks, vertex_count);
}
