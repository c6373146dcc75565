#include "toolkit/electrostatics/solver/dielectric_face_maps.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"

namespace {

constexpr int kTrilinearAllNodes = 2;

// Each map is the source sampled on the geometry grid moved half a spacing
// along that map's axis; a null map is skipped.
void sample_at_faces(plain_grid source, plain_grid geometry, float* x, float* y, float* z) {
  if (source.values == nullptr) return;
  plain_grid working;
  grid_copy(0, &working, geometry, 0);
  float* maps[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) {
    if (maps[axis] == nullptr) continue;
    const float centre = working.centre[axis];
    working.centre[axis] = centre + geometry.spacing / 2.0F;
    working.values = maps[axis];
    grid_interpolate(source, working, kTrilinearAllNodes);
    working.centre[axis] = centre;
  }
}

}  // namespace

void interpolate_face_maps(int /*handle*/, plain_grid dielectric, float* x, float* y, float* z) {
  sample_at_faces(dielectric, dielectric, x, y, z);
}

void face_maps_from_file(int handle, plain_grid target, level_face_maps maps, const char* file_name) {
  if (file_name == nullptr) return;
  plain_grid file_grid;
  if (read_grid_file(handle, &file_grid, file_name) != 1) return;
  sample_at_faces(file_grid, target, maps.x, maps.y, maps.z);
  // The file's arrays served this call only.
  if (file_grid.values != nullptr) free_Z_array(handle, file_grid.values);
  if (file_grid.integers != nullptr) free_Z_array(handle, file_grid.integers);
}
