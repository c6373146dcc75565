/*
 * Makes point sets on the accessible and molecular surfaces of a molecule, and groups surface
 * points into connected patches. Both jobs use the grid's arrays as scratch space and overwrite
 * what the caller had there; arrays the grid lacks are made for the call and released again. The
 * molecular surface is derived from the accessible one, so the accessible points are always
 * computed first, even when only the molecular set is wanted. Patches come from marking the nodes
 * of the chosen points and flooding each group of neighbouring marked nodes with one label.
 */
#include "toolkit/electrostatics/results/surface_point_sets.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/geometry/point_sets.h"
#include "toolkit/surfaces/dielectric/dielectric_crossings.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

// The word may stand anywhere in kind, so one string can ask for both surfaces; a null kind asks
// for neither.
bool asks_for(const char* kind, const char* word) { return kind != nullptr && substring_position(word, kind) > 0; }

// The grid's two arrays for one call: those it lacks are made in the handle's
// table and freed (and the pointers put back to null) at the end.
class CallArrays {
 public:
  // Takes the grid by reference because the new pointers must be visible through the caller's
  // grid. Arrays the caller brought are cleared too, as the labelling must start from zeros.
  CallArrays(int handle, plain_grid& grid, int nodes) : handle_(handle), grid_(grid) {
    if (grid_.values == nullptr) {
      grid_.values = static_cast<float*>(calloc_Z_array(handle, nodes, sizeof(float), "val", nullptr));
      made_values_ = true;
    }
    if (grid_.integers == nullptr) {
      grid_.integers = static_cast<std::int32_t*>(calloc_Z_array(handle, nodes, sizeof(std::int32_t), "ival", nullptr));
      made_integers_ = true;
    }
    std::fill_n(grid_.values, nodes, 0.0F);
    std::fill_n(grid_.integers, nodes, 0);
  }
  // Frees only what the constructor made; the caller's own arrays stay, holding the last labels of
  // the call.
  ~CallArrays() {
    if (made_values_) grid_.values = static_cast<float*>(free_Z_array(handle_, grid_.values));
    if (made_integers_) grid_.integers = static_cast<std::int32_t*>(free_Z_array(handle_, grid_.integers));
  }
  // A copy would free the same arrays a second time.
  CallArrays(const CallArrays&) = delete;
  CallArrays& operator=(const CallArrays&) = delete;

 private:
  int handle_;
  plain_grid& grid_;
  bool made_values_ = false;
  bool made_integers_ = false;
};

void free_points(int handle, float* points) {
  if (points != nullptr) free_Z_array(handle, points);
}

// Settles who owns the records. If they were asked for and out is given, the caller takes them
// over and must free them through the same handle; otherwise they are freed here and the outputs
// become null and 0.
void hand_out(int handle, bool asked, pdb_atom_record* records, int count, pdb_atom_record** out, int* out_count) {
  if (asked && out != nullptr) {
    *out = records;
    if (out_count != nullptr) *out_count = count;
    return;
  }
  if (records != nullptr) free_Z_array(handle, records);
  if (out != nullptr) *out = nullptr;
  if (out_count != nullptr) *out_count = 0;
}

}  // namespace

// Returns 1 even when no surface was made, so callers have to look at the counts or pointers.
int make_surface_point_sets(const char* kind, const pdb_atom_record* atoms, const float* radii, int atom_count,
                            pdb_atom_record** accessible, int* accessible_count, pdb_atom_record** molecular,
                            int* molecular_count, plain_grid* grid, int handle) {
  const bool want_accessible = asks_for(kind, "acc");
  const bool want_molecular = asks_for(kind, "mol") || asks_for(kind, "ms");
  pdb_atom_record* accessible_records = nullptr;
  pdb_atom_record* molecular_records = nullptr;
  int accessible_points_count = 0;
  int molecular_points_count = 0;
  const std::int64_t nodes = grid == nullptr ? 0 : grid_node_count(*grid);
  // The memory table counts in 32 bits; a grid beyond that has no surface here.
  if (nodes > 0 && nodes <= 0x7fffffff && atoms != nullptr && radii != nullptr && atom_count > 0) {
    // Lives to the end of this block, so the grid's arrays outlast each step that reads them and
    // are released before the results are handed out.
    CallArrays arrays(handle, *grid, static_cast<int>(nodes));
    label_grid_by_spheres(nullptr, nullptr, atoms, radii, *grid, kSurfacePointProbe, 0, 0, 0, atom_count, 1.0F);
    float* accessible_points = nullptr;
    grid_label_crossings(handle, *grid, &accessible_points, &accessible_points_count);
    // The crossings lie on grid lines; snapping moves them to the atoms' spheres enlarged by the
    // probe.
    snap_points_to_atoms(handle, *grid, nullptr, 0, accessible_points, accessible_points_count, atoms, radii,
                         atom_count, nullptr, 0, nullptr, kSurfacePointProbe, 0);
    points_to_pseudo_atoms(handle, accessible_points, accessible_points_count, &accessible_records);
    // Without accessible points there are no probe centres, and the molecular set stays empty.
    if (want_molecular && accessible_points_count > 0) {
      // The probe spheres rolled over the accessible surface carve the
      // molecular interior (value 1) out of the accessible one.
      std::fill_n(grid->integers, nodes, 0);
      // The integer labels were cleared just before, so those of the atoms do not mix with those
      // of the probes. The values are kept on purpose, since this pass writes 0 into the interior
      // left by the first one.
      label_grid_by_spheres(nullptr, accessible_points, nullptr, nullptr, *grid, kSurfacePointProbe, 0, 0,
                            accessible_points_count, 0, 0.0F);
      float* molecular_points = nullptr;
      grid_value_crossings(handle, *grid, &molecular_points, &molecular_points_count);
      // The same snapping as before with the roles changed: the spheres now sit on the accessible
      // points and no atoms are passed.
      snap_points_to_atoms(handle, *grid, nullptr, 0, molecular_points, molecular_points_count, nullptr, nullptr, 0,
                           accessible_points, accessible_points_count, nullptr, kSurfacePointProbe, 0);
      points_to_pseudo_atoms(handle, molecular_points, molecular_points_count, &molecular_records);
      free_points(handle, molecular_points);
    }
    // Freed only now because the accessible points served as probe centres above.
    free_points(handle, accessible_points);
  }
  // Keeps a count from being reported together with a null array.
  if (accessible_records == nullptr) accessible_points_count = 0;
  if (molecular_records == nullptr) molecular_points_count = 0;
  hand_out(handle, want_accessible, accessible_records, accessible_points_count, accessible, accessible_count);
  hand_out(handle, want_molecular, molecular_records, molecular_points_count, molecular, molecular_count);
  return 1;
}

namespace {

// A value equal to the threshold takes part for either sign, and sign 0 lets every point in.
bool takes_part(float value, float threshold, int sign) {
  if (sign > 0) return value >= threshold;
  if (sign < 0) return value <= threshold;
  return true;
}

// The node index on one axis, or -1 when the point lies off the usable
// nodes 1 .. n - 2 (also for coordinates that are not numbers).
std::int64_t usable_index(float coordinate, float low, float spacing, int n) {
  // Truncation picks the lower node, not the nearest: low = -2, spacing 0.5 and coordinate -0.7
  // give 2.6 and so node 2. The test comes before the cast because converting an out-of-range
  // float is undefined.
  const float u = (coordinate - low) / spacing;
  if (!(u >= 1.0F && u < static_cast<float>(n - 1))) return -1;
  return static_cast<std::int64_t>(u);
}

// One unusable axis rejects the point. This keeps marked nodes off the outer layer of the grid,
// which flood_fill_label needs as it checks no bounds.
std::int64_t usable_node(const pdb_atom_record& point, const plain_grid& grid) {
  const float position[3] = {point.x, point.y, point.z};
  const int extent[3] = {grid.nx, grid.ny, grid.nz};
  std::int64_t index[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float low = grid.centre[axis] - grid.spacing * static_cast<float>(extent[axis] - 1) / 2.0F;
    index[axis] = usable_index(position[axis], low, grid.spacing, extent[axis]);
    if (index[axis] < 0) return -1;
  }
  return index[0] + static_cast<std::int64_t>(grid.nx) * (index[1] + static_cast<std::int64_t>(grid.ny) * index[2]);
}

}  // namespace

// Labels count from 1 in the order in which the points first meet a new patch. A point that does
// not take part or lies off the usable nodes keeps its old entry in labels, so the caller should
// preset the array.
int label_surface_patches(const pdb_atom_record* points, const float* values, float* labels, int count,
                          plain_grid* grid, float threshold, int* patch_count, int sign) {
  if (grid == nullptr || grid->spacing == 0.0F) return 0;
  const std::int64_t nodes = grid_node_count(*grid);
  const bool made_values = grid->values == nullptr && nodes > 0;
  if (made_values) grid->values = static_cast<float*>(vq_memory_calloc(static_cast<std::size_t>(nodes), sizeof(float)));
  if (nodes > 0) std::fill_n(grid->values, nodes, 0.0F);
  // -1 means that the point has no node; the second loop skips it.
  std::vector<std::int64_t> node_of(static_cast<std::size_t>(std::max(count, 0)), -1);
  for (int i = 0; i < count && nodes > 0; ++i) {
    if (!takes_part(values[i], threshold, sign)) continue;
    const std::int64_t node = usable_node(points[i], *grid);
    if (node < 0) continue;
    node_of[static_cast<std::size_t>(i)] = node;
    // 1 marks a node as occupied but not yet labelled. Points that share a node mark it once and
    // so get the same label.
    grid->values[node] = 1.0F;
  }
  int label = 1;
  for (int i = 0; i < count; ++i) {
    const std::int64_t node = node_of[static_cast<std::size_t>(i)];
    if (node < 0) continue;
    if (grid->values[node] == 1.0F) {
      // Labels are stored negated so that label 1 differs from the mark 1.0. The start node must
      // be changed before the fill, which writes only to neighbours.
      grid->values[node] = -static_cast<float>(label);
      labels[i] = static_cast<float>(label);
      // Starts at 1 for the node just labelled; the fill adds the others. The total is not used
      // further here.
      int counter = 1;
      flood_fill_label(grid->values, grid->nx, grid->ny, grid->nz, node, &counter, label);
      ++label;
    } else {
      // Covered already by the patch that reached this node.
      labels[i] = -grid->values[node];
    }
  }
  // label is the next free number, hence one more than the patches found.
  if (patch_count != nullptr) *patch_count = label - 1;
  if (made_values) {
    vq_memory_free(grid->values);
    grid->values = nullptr;
  }
  return 1;
}

// The start node must already carry its label, and marked nodes must keep off the outer layer.
// Nodes that touch only at a corner of a cell are not joined.
void flood_fill_label(float* values, int nx, int ny, int nz, std::int64_t start, int* counter, int label) {
  (void)nz;  // the margin of the marked nodes keeps every neighbour inside
  const std::int64_t x = 1;
  const std::int64_t y = nx;
  const std::int64_t z = static_cast<std::int64_t>(nx) * ny;
  // The six faces, then the twelve edges.
  const std::array<std::int64_t, 18> steps = {-x,     x,      y,      -y,     z,      -z,     -z - x, -z + x, -z + y,
                                              -z - y, y + x,  y - x,  -y - x, -y + x, z + x,  z - x,  y + z,  -y + z};
  // An explicit stack: a patch can be far larger than the call stack allows.
  std::vector<std::int64_t> pending{start};
  const float mark = -static_cast<float>(label);
  while (!pending.empty()) {
    const std::int64_t node = pending.back();
    pending.pop_back();
    for (const std::int64_t step : steps) {
      const std::int64_t next = node + step;
      if (values[next] != 1.0F) continue;
      // Marked when pushed, not when popped, so no node enters the stack twice and the loop ends.
      values[next] = mark;
      if (counter != nullptr) ++*counter;
      pending.push_back(next);
    }
  }
}

}  // namespace vlt::toolkit
