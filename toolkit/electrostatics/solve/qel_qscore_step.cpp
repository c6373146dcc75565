// The Qscore molecule of a solve: a run with the solvation option stores the
// water grid, the atoms and the surface points; a run with equal dielectrics
// stores the uniform grid and the accessibility mask.
#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/spheres/sphere_mapping.h"

namespace vlt::toolkit {

namespace {

constexpr float kAccessibleProbe = 1.4F;
constexpr float kAccessibleSpacing = 0.5F;
constexpr float kAccessibleMargin = 1.0F;

// A named array of the run and how many elements of element_bytes it holds.
template <typename T>
T* run_array(int handle, const char* name, int element_bytes, int& count) {
  void* pointer = get_named_array(name, handle);
  count = pointer == nullptr ? 0 : array_used_bytes(handle, pointer) / element_bytes;
  return static_cast<T*>(pointer);
}

void store_water_run(int handle, qel_run_state& state, int molecule, int water) {
  qscore_molecule_set_grid(water, "water", molecule);
  qscore_molecule_set_atoms(state.atoms, state.radii, state.charges, state.atom_count, molecule);
  int accessible = 0;
  const auto* acc = run_array<float>(handle, "qs_acc", 12, accessible);
  qscore_molecule_set_accessible_points(accessible, acc, molecule);
  int points = 0;
  int charges = 0;
  int energies = 0;
  int owners = 0;
  const auto* mol = run_array<float>(handle, "qs_mol", 12, points);
  const auto* scrg = run_array<float>(handle, "scrg", 4, charges);
  const auto* spot = run_array<float>(handle, "spot", 4, energies);
  const auto* index = run_array<std::int32_t>(handle, "mac_index", 4, owners);
  // Only the points that every array covers are stored.
  const int count = std::min({points, charges, energies, owners});
  qscore_molecule_set_molecular_points(count, mol, scrg, spot, index, molecule);
  if (state.atom_count < 1) return;
  float potential = 0.0F;
  grid_interpolate_at_points(state.atoms, 1, &potential, state.grid, kInterpolateAtomsLinear);
  std::printf("FIRST ATOM: %f, %f %f %f\n", static_cast<double>(potential), static_cast<double>(state.atoms[0].x),
              static_cast<double>(state.atoms[0].y), static_cast<double>(state.atoms[0].z));
  std::printf("GRID  :  %f %f %f\n", static_cast<double>(state.grid.centre[0]),
              static_cast<double>(state.grid.centre[1]), static_cast<double>(state.grid.centre[2]));
}

QelStep store_uniform_run(int handle, qel_run_state& state, int molecule, int uniform) {
  qscore_molecule_set_grid(uniform, "uniform", molecule);
  if (map_spheres_to_new_grid(handle, state.atoms, state.radii, state.atom_count, kAccessibleProbe, &state.grid,
                              kAccessibleSpacing, kAccessibleMargin, kSphereKindAtoms) != 1)
    return stop_solve(handle, "the accessible grid of the Qscore molecule cannot be made\n");
  std::printf("acc grid %d %d %d\n", state.grid.nx, state.grid.ny, state.grid.nz);
  // The potential no longer fits the rebuilt grid: the mask alone remains.
  free_Z_array(handle, state.grid.values);
  state.grid.values = nullptr;
  int accessible = 0;
  if (grid_to_handle(&state.grid, &accessible) != 1)
    return stop_solve(handle, "the accessible grid of the Qscore molecule cannot be kept\n");
  qscore_molecule_set_grid(accessible, "accessible", molecule);
  return QelStep::next;
}

}  // namespace

QelStep run_qscore_step(int handle, qel_run_state& state) {
  const int molecule = state.target_molecule;
  // A grid made for a molecule that does not exist would be lost.
  if (find_qscore_molecule(molecule) == nullptr)
    return stop_solve(handle, ("no Qscore molecule " + std::to_string(molecule) + " to store the solve in\n").c_str());
  int grid = 0;
  if (grid_to_handle(&state.grid, &grid) != 1)
    return stop_solve(handle, "the potential grid of the Qscore molecule cannot be kept\n");
  if (state.solvation_option == 1) {
    store_water_run(handle, state, molecule, grid);
    return QelStep::next;
  }
  return store_uniform_run(handle, state, molecule, grid);
}

}  // namespace vlt::toolkit
