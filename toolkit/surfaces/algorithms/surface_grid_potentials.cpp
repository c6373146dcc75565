// A grid object's values interpolated onto a surface's vertices.

#include <cstddef>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// The plain grid's arrays are vq_memory copies that go with it.
struct GridCopy {
  plain_grid grid;
  ~GridCopy() {
    if (grid.values != nullptr) vq_memory_free(grid.values);
    if (grid.integers != nullptr) vq_memory_free(grid.integers);
  }
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns -1 when checked_surface rejects the surface, 0 when there are no vertices or no usable
// grid values, and 1 once the potentials have been handed to the surface. The surface keeps its
// old potentials on every early return, because the setter is called last.
int vq_set_surface_potentials_from_grid(int surface, int grid) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(surface, "vq_set_surface_potentials_from_grid");
  if (!mesh || mesh->vertex_count == 0) return 0;
  tk::GridCopy copy;
  const int read = grid_from_handle(grid, &copy.grid);
  // Only 1 counts as a successful read. Any other code goes back to the caller unchanged, and the
  // destructor of copy still frees whichever arrays are not null.
  if (read != 1) return read;
  // Without values or geometry there is nothing to interpolate.
  if (copy.grid.values == nullptr || tk::grid_node_count(copy.grid) <= 0 || copy.grid.spacing <= 0.0F) {
    warning_printf("vq_set_surface_potentials_from_grid: grid %d has no values to interpolate\n", grid);
    return 0;
  }
  // One value per vertex in the mesh's vertex order, the order in which the setter receives them.
  // The count is above 0 here, so the cast to an unsigned size cannot wrap.
  std::vector<float> potentials(static_cast<std::size_t>(mesh->vertex_count), 0.0F);
  grid_interpolate_at_points(mesh->vertices.data(), mesh->vertex_count, potentials.data(), copy.grid,
                             kInterpolateFloatsLinear);
  vq_set_surface_potential(potentials.data(), surface);
  return 1;
}
