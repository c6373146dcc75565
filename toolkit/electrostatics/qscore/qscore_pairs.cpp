// Binding Qscore molecules to a pair: the pair takes copies of the partner's
// grids and sizes its burial arrays for the partner's points.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/proximity/proximity_grid.h"

namespace tk = vlt::toolkit;

namespace {

// Serves as the radius of each accessible point and as the two probe arguments of
// map_sphere_lists_to_grid.
constexpr float kProbeRadius = 1.4F;

// The grid object's geometry and arrays, held by the pair; an empty copy
// for a handle that names no grid.
tk::qscore_grid_copy copy_grid(int handle) {
  // Failure is not reported to the caller: an empty copy stands for both no handle and an unknown
  // one, and scoring treats its missing arrays as no mask or zero potential.
  tk::qscore_grid_copy copy;
  if (handle == 0) return copy;
  plain_grid grid{};
  if (grid_from_handle(handle, &grid) != 1) return copy;
  const auto nodes = static_cast<std::size_t>(tk::grid_node_count(grid));
  // A grid may carry values, integers, both or neither. Each array present has one element per
  // node.
  if (grid.values != nullptr) copy.values.assign(grid.values, grid.values + nodes);
  if (grid.integers != nullptr) copy.integers.assign(grid.integers, grid.integers + nodes);
  // The arrays handed out by grid_from_handle are released here once copied. The pointers are
  // cleared before the geometry is stored, so the pair keeps no address of freed memory.
  vq_memory_free(grid.values);
  vq_memory_free(grid.integers);
  grid.values = nullptr;
  grid.integers = nullptr;
  copy.geometry = grid;
  return copy;
}

// The buffer holds one potential per surface point or per atom, whichever are more. It only grows
// here, so binding order does not matter: a partner needing 500 followed by one needing 60 leaves
// it at 500.
void grow_work(tk::qscore_pair& pair, const tk::qscore_molecule& molecule) {
  const auto needed = static_cast<std::size_t>(std::max(molecule.molecular_count, molecule.atom_count));
  if (pair.work_values.size() < needed) pair.work_values.resize(needed, 0.0F);
}

// Four times coarser than the protein's accessible grid, around its centre.
tk::qscore_grid_copy coarse_grid(const tk::qscore_grid_copy& accessible) {
  tk::qscore_grid_copy coarse;
  coarse.geometry = accessible.geometry;
  coarse.geometry.spacing = 4.0F * accessible.geometry.spacing;
  coarse.geometry.inverse_spacing = coarse.geometry.spacing != 0.0F ? 1.0F / coarse.geometry.spacing : 0.0F;
  // Integer division keeps the extent roughly equal. With 65 nodes at spacing 0.5 the result is 17
  // nodes at spacing 2, and both span 32. With 67 nodes it is still 17, so the coarse grid ends up
  // to three fine spacings short.
  coarse.geometry.nx = accessible.geometry.nx / 4 + 1;
  coarse.geometry.ny = accessible.geometry.ny / 4 + 1;
  coarse.geometry.nz = accessible.geometry.nz / 4 + 1;
  // Its size follows from the accessible mask's; a grid read without a mask
  // may name any counts, so it gets none.
  if (!accessible.integers.empty())
    coarse.integers.assign(static_cast<std::size_t>(tk::grid_node_count(coarse.geometry)), 0);
  return coarse;
}

}  // namespace

// The pair stores the molecule's index but copies its grids, so a grid set on the molecule later
// has no effect on this pair until it is bound again.
int qscore_pair_set_protein(int molecule_index, int pair_index) {
  tk::qscore_pair* pair = tk::find_qscore_pair(pair_index);
  const tk::qscore_molecule* protein = tk::find_qscore_molecule(molecule_index);
  // Unchecked indices would reach outside the pools.
  if (pair == nullptr || protein == nullptr) return 0;
  pair->protein = molecule_index;
  pair->protein_water = copy_grid(protein->water_grid);
  pair->protein_uniform = copy_grid(protein->uniform_grid);
  pair->protein_accessible = copy_grid(protein->accessible_grid);
  pair->protein_point_burial.assign(static_cast<std::size_t>(protein->molecular_count), 0);
  pair->protein_accessible_marks.assign(static_cast<std::size_t>(protein->accessible_count), 0);
  grow_work(*pair, *protein);
  // Must follow the copy of the accessible grid, from which it takes its geometry.
  pair->coarse = coarse_grid(pair->protein_accessible);
  return 1;
}

// Mirrors the protein's binding, without a coarse grid. The flags have the opposite sense: 1 in
// ligand_point_exposure means exposed, while 1 in protein_point_burial means buried.
int qscore_pair_set_ligand(int molecule_index, int pair_index) {
  tk::qscore_pair* pair = tk::find_qscore_pair(pair_index);
  const tk::qscore_molecule* ligand = tk::find_qscore_molecule(molecule_index);
  if (pair == nullptr || ligand == nullptr) return 0;
  pair->ligand = molecule_index;
  pair->ligand_water = copy_grid(ligand->water_grid);
  pair->ligand_uniform = copy_grid(ligand->uniform_grid);
  pair->ligand_accessible = copy_grid(ligand->accessible_grid);
  pair->ligand_point_exposure.assign(static_cast<std::size_t>(ligand->molecular_count), 0);
  pair->ligand_accessible_marks.assign(static_cast<std::size_t>(ligand->accessible_count), 0);
  grow_work(*pair, *ligand);
  return 1;
}

// Builds lists relating the protein's accessible points to its atoms on a grid of the given centre
// and extent. The result goes into the shared electrostatics state, not the pair, so each
// successful lookup replaces the lists of the previous call. A result of 1 means pair and protein
// were found; when the mapping fails, the lists are empty.
int qscore_pair_buried_point_lists(const float* centre, const float* extent, int pair_index) {
  const tk::qscore_pair* pair = tk::find_qscore_pair(pair_index);
  if (pair == nullptr || centre == nullptr || extent == nullptr) return 0;
  const tk::qscore_molecule* protein = tk::find_qscore_molecule(pair->protein);
  if (protein == nullptr) return 0;
  tk::qscore_point_lists& lists = tk::electrostatics_state().qscore.point_lists;
  const std::vector<float> probe_radii(static_cast<std::size_t>(protein->accessible_count), kProbeRadius);
  std::vector<float> centres;
  centres.reserve(3 * static_cast<std::size_t>(protein->atom_count));
  for (const pdb_atom_record& atom : protein->atoms) centres.insert(centres.end(), {atom.x, atom.y, atom.z});
  plain_grid grid{};
  std::copy(centre, centre + 3, grid.centre);
  grid.spacing = lists.spacing;
  grid.inverse_spacing = 1.0F / lists.spacing;
  // The extent is rounded down to whole spacings and one node is added for the far end: an extent
  // of 10 at spacing 4 gives 3 nodes spanning 8.
  grid.nx = static_cast<std::int32_t>(std::floor(extent[0] / lists.spacing)) + 1;
  grid.ny = static_cast<std::int32_t>(std::floor(extent[1] / lists.spacing)) + 1;
  grid.nz = static_cast<std::int32_t>(std::floor(extent[2] / lists.spacing)) + 1;
  std::int32_t* list = nullptr;
  const int built = map_sphere_lists_to_grid(protein->accessible_points.data(), probe_radii.data(),
                                             protein->accessible_count, kProbeRadius, centres.data(),
                                             protein->radii.data(), protein->atom_count, kProbeRadius, &grid, &list);
  // Cleared before the result is looked at, so a failed mapping cannot leave an earlier call's
  // lists beside the new geometry.
  lists.heads.clear();
  lists.lists.clear();
  if (built == 1 && grid.integers != nullptr)
    lists.heads.assign(grid.integers, grid.integers + tk::grid_node_count(grid));
  if (built == 1 && list != nullptr) {
    // The mapping does not return the list's length, so it is derived from the size of the tracked
    // allocation.
    const std::size_t words = vq_memory_allocated_to_pointer(list) / sizeof(std::int32_t);
    lists.lists.assign(list, list + words);
  }
  // Both arrays have been copied by now. The integer pointer is cleared before the grid is stored
  // as geometry, which would otherwise keep a freed address.
  vq_memory_free(grid.integers);
  vq_memory_free(list);
  grid.integers = nullptr;
  lists.geometry = grid;
  return 1;
}
