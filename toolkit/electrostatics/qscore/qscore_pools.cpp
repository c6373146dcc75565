// The two pools of Qscore records and the operations on one molecule.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

// Capacity doubles from here: 10, 20, 40.
constexpr std::int32_t kFirstCapacity = 10;

// Reuses the lowest released slot before extending the pool. The pool's count is the number of
// slots ever used, not the number in use: with slots 0 to 2 taken and 1 released, the next two
// calls return 1 and then 3. Growth can move the records, so a record pointer obtained before this
// call must be looked up again afterwards.
template <typename Record>
int take_slot(tk::qscore_pool<Record>& pool) {
  if (pool.records.empty()) {
    pool.records.resize(kFirstCapacity);
    pool.in_use.assign(kFirstCapacity, 0);
  }
  std::int32_t slot = 0;
  while (slot < pool.count && pool.in_use[static_cast<std::size_t>(slot)] != 0) ++slot;
  if (slot == pool.count) {
    if (pool.count == pool.capacity()) {
      const auto doubled = static_cast<std::size_t>(pool.capacity()) * 2;
      // Records and flags must grow together, as one index addresses both. New flags start at 0,
      // meaning free.
      pool.records.resize(doubled);
      pool.in_use.resize(doubled, 0);
    }
    ++pool.count;
  }
  // The record is reset so that a new owner starts from defaults.
  pool.records[static_cast<std::size_t>(slot)] = Record{};
  pool.in_use[static_cast<std::size_t>(slot)] = 1;
  return slot;
}

// The index must already be checked, as both callers do through a find call. Resetting the record
// frees its arrays but deletes no grid behind a handle. The pool's count stays as it is, which
// keeps other indices valid.
template <typename Record>
void release_slot(tk::qscore_pool<Record>& pool, int index) {
  pool.records[static_cast<std::size_t>(index)] = Record{};
  pool.in_use[static_cast<std::size_t>(index)] = 0;
}

tk::QscoreState& qscore_state() { return tk::electrostatics_state().qscore; }

// Null or zero length gives an empty vector, so a setter called with count 0 clears the array.
template <typename T>
std::vector<T> copy_of(const T* values, std::size_t count) {
  if (values == nullptr || count == 0) return {};
  return std::vector<T>(values, values + count);
}

}  // namespace

namespace vlt::toolkit {

// The pointer refers into the pool: it is null for an index that names no record, and is good only
// until the pool grows or the slot is released. Keep the index, not the pointer.
qscore_molecule* find_qscore_molecule(int index) { return qscore_state().molecules.find(index); }
qscore_pair* find_qscore_pair(int index) { return qscore_state().pairs.find(index); }

int take_qscore_molecule_slot(qscore_molecule&& record) {
  const int index = take_slot(qscore_state().molecules);
  // The pool is reached again after the slot is taken, since taking it may have moved the records.
  qscore_state().molecules.records[static_cast<std::size_t>(index)] = std::move(record);
  return index;
}

}  // namespace vlt::toolkit

int new_qscore_molecule() { return take_slot(qscore_state().molecules); }

int new_qscore_pair() { return take_slot(qscore_state().pairs); }

int print_qscore_molecule(int index) {
  const tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  std::fputs("Qscore Molecule\n", stdout);
  std::fputs("---------------\n", stdout);
  std::printf("number of atoms = %d, ", molecule->atom_count);
  // A molecule without atoms has no first atom to show.
  if (molecule->atom_count > 0) {
    const pdb_atom_record& atom = molecule->atoms[0];
    std::printf("first atoms coordinates, radius, charge= %f %f %f %f %f\n", static_cast<double>(atom.x),
                static_cast<double>(atom.y), static_cast<double>(atom.z), static_cast<double>(molecule->radii[0]),
                static_cast<double>(molecule->charges[0]));
  } else {
    std::fputs("\n", stdout);
  }
  std::printf("number of accessible points = %d\n", molecule->accessible_count);
  std::printf("number of molecular points = %d\n", molecule->molecular_count);
  // A handle of 0 means the grid is absent.
  for (const int grid : {molecule->water_grid, molecule->uniform_grid, molecule->accessible_grid})
    if (grid != 0) vq_report_grid(grid);
  return 1;
}

// The molecule takes over the handle: free_qscore_molecule deletes it. Pairs already bound keep
// the grid copies they made earlier.
int qscore_molecule_set_grid(int grid_handle, const char* kind, int index) {
  tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  // A null kind becomes empty text, which matches no name; a string_view must not be built from a
  // null pointer. Mixed case such as "Water" matches nothing either, yet the result is still 1.
  const std::string_view text = kind == nullptr ? std::string_view{} : std::string_view{kind};
  if (text == "UNIFORM" || text == "uniform") molecule->uniform_grid = grid_handle;
  if (text == "WATER" || text == "water") molecule->water_grid = grid_handle;
  if (text == "ACCESSIBLE" || text == "accessible") molecule->accessible_grid = grid_handle;
  return 1;
}

int qscore_molecule_set_atoms(const pdb_atom_record* atoms, const float* radii, const float* charges, int count,
                              int index) {
  tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  // Negative counts are raised to 0 before the cast, which would otherwise produce a huge size.
  // Such a call empties the molecule's atoms.
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  // A missing array would leave the per-atom arrays of different lengths.
  if (n > 0 && (atoms == nullptr || radii == nullptr || charges == nullptr)) return 0;
  molecule->atoms = copy_of(atoms, n);
  molecule->radii = copy_of(radii, n);
  molecule->charges = copy_of(charges, n);
  // Set from the same n as the three arrays. The file writer, the printer and the scoring index by
  // this count or by one array's size and rely on them agreeing.
  molecule->atom_count = static_cast<std::int32_t>(n);
  return 1;
}

int qscore_molecule_set_accessible_points(int count, const float* points, int index) {
  tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (n > 0 && points == nullptr) return 0;
  // Three floats per point, so 4 points copy 12 values. Entries of accessible_index are positions
  // in this list, so replacing it changes what the molecular points refer to.
  molecule->accessible_points = copy_of(points, 3 * n);
  molecule->accessible_count = static_cast<std::int32_t>(n);
  return 1;
}

// All four arrays are replaced together or not at all. The values of accessible_index are not
// checked here; scoring passes over any outside the accessible points.
int qscore_molecule_set_molecular_points(int count, const float* points, const float* surface_charges,
                                         const float* surface_energies, const std::int32_t* accessible_index,
                                         int index) {
  tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  if (n > 0 && (points == nullptr || surface_charges == nullptr || surface_energies == nullptr ||
                accessible_index == nullptr))
    return 0;
  molecule->molecular_points = copy_of(points, 3 * n);
  molecule->surface_charges = copy_of(surface_charges, n);
  molecule->surface_energies = copy_of(surface_energies, n);
  molecule->accessible_index = copy_of(accessible_index, n);
  molecule->molecular_count = static_cast<std::int32_t>(n);
  return 1;
}

int free_qscore_molecule(int index) {
  tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr) return 0;
  // One grid set under two kinds is deleted once.
  const int grids[3] = {molecule->uniform_grid, molecule->water_grid, molecule->accessible_grid};
  // Each handle is searched for among those before it. For handles 7, 7 and 9, the second 7 is
  // found at position 0 and skipped, so 7 and 9 are each deleted once.
  for (int i = 0; i < 3; ++i)
    if (grids[i] != 0 && std::find(grids, grids + i, grids[i]) == grids + i) vq_delete_grid(grids[i]);
  tk::qscore_pool<tk::qscore_pair>& pairs = qscore_state().pairs;
  // Pairs refer to molecules by index and the slot may soon be reused, so a stale index would
  // quietly name a different molecule. With -1 the lookup finds nothing and scoring returns 0
  // until a new partner is bound.
  for (std::int32_t p = 0; p < pairs.count; ++p) {
    tk::qscore_pair* pair = pairs.find(p);
    if (pair == nullptr) continue;
    if (pair->protein == index) pair->protein = -1;
    if (pair->ligand == index) pair->ligand = -1;
  }
  // Comes last, because the reset wipes the grid handles read above.
  release_slot(qscore_state().molecules, index);
  return 1;
}

// The pair's own grid copies and work arrays go with its record; the bound molecules and their
// grids are untouched.
int free_qscore_pair(int index) {
  if (tk::find_qscore_pair(index) == nullptr) return 0;
  release_slot(qscore_state().pairs, index);
  return 1;
}
