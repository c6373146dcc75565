// The boundary entries' nodes as points in space. A node index is split with
// the list's own dimensions, the position taken from the grid's corner.

#include "toolkit/electrostatics/solver/boundary_point_positions.h"

#include <cstddef>

#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {
namespace {

constexpr float kNudgeSteps = 0.15F;

// The node's position; the node index is split with the list's nx and ny.
void node_point(const boundary_entry& entry, const dielectric_boundary_list& boundary, const plain_grid& grid,
                float* point) {
  int i = 0;
  int j = 0;
  int k = 0;
  grid_index_to_xyz(entry.index, boundary.nx, boundary.ny, &i, &j, &k, 0);
  const float h = grid.spacing;
  point[0] = grid_low_corner(grid, 0) + static_cast<float>(i) * h;
  point[1] = grid_low_corner(grid, 1) + static_cast<float>(j) * h;
  point[2] = grid_low_corner(grid, 2) + static_cast<float>(k) * h;
}

// Away from every face whose dielectric lies below the node's average.
void nudge_point(const boundary_entry& entry, float h, float* point) {
  const float step = kNudgeSteps * h;
  for (int axis = 0; axis < 3; ++axis) {
    if (entry.weights[axis] < 0.0F) point[axis] -= step;
    if (entry.weights[axis + 3] < 0.0F) point[axis] += step;
  }
}

}  // namespace
}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void boundary_points_to_coordinates(int handle, dielectric_boundary_list boundary, plain_grid grid, float** points,
                                    int nudge) {
  const int count = tk::readable_entry_count(boundary.count, boundary.entries);
  auto* pnt = static_cast<float*>(malloc_Z_array(handle, 3 * count, 4, "pnt", nullptr));
  *points = pnt;
  if (pnt == nullptr) return;
  for (int i = 0; i < count; ++i) {
    float* point = pnt + 3 * static_cast<std::size_t>(i);
    tk::node_point(boundary.entries[i], boundary, grid, point);
    if (nudge != 0) tk::nudge_point(boundary.entries[i], grid.spacing, point);
  }
}

void boundary_points_to_atoms(int handle, dielectric_boundary_list boundary, plain_grid grid,
                              pdb_atom_record** records) {
  const int count = tk::readable_entry_count(boundary.count, boundary.entries);
  auto* out = static_cast<pdb_atom_record*>(
      calloc_Z_array(handle, count, static_cast<int>(sizeof(pdb_atom_record)), "atoms", nullptr));
  *records = out;
  if (out == nullptr) return;
  for (int i = 0; i < count; ++i) {
    pdb_atom_record& record = out[i];
    float point[3];
    tk::node_point(boundary.entries[i], boundary, grid, point);
    record.x = point[0];
    record.y = point[1];
    record.z = point[2];
    tk::set_field(record.chain, "A");
    tk::set_field(record.atom_name, "O   ");
    tk::set_field(record.residue_name, "VAT");
    record.residue_number = 1;
    record.serial_number = i + 1;
    record.record_kind = tk::kRecordHetatm;
  }
}
