// Charges on grid 0 and what the relaxation needs besides the maps: the
// level-0 charge list with its increments, the salt map, the boundary
// values by the kind in force, the uniform reference energy and an initial
// guess around every grid charge.
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/electrostatics/solver/boundary_potentials.h"
#include "toolkit/electrostatics/solver/grid_charge_lists.h"
#include "toolkit/electrostatics/solve/qel_binding_solve_steps.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/results/surface_charge_points.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/spheres/sphere_mapping.h"

namespace vlt::toolkit {

namespace {

// Ions come no closer to an atom than its radius plus this (Angstrom).
constexpr float kIonExclusion = 2.0F;
// The lattice potential of a unit grid charge at offsets (0,0,0) and
// (1,0,0), per spacing and dielectric: the start of the initial guess.
constexpr float kSelfLattice = 1780.8525390625F;
constexpr float kNeighbourLattice = 606.4473876953125F;

void spread_charges(int handle, qel_run_state& state) {
  plain_grid& grid = state.grid;
  if (!keeps_grid_before_spreading(state)) grid_zero_values(grid);
  grid_mark_points(handle, state.atoms, state.atom_count, 0.0F, grid, 0, state.interpolation_method);
  grid_spread_points(handle, state.atoms, state.atom_count, state.charges, grid, 0, state.interpolation_method);
  collect_grid_charges_margin(handle, grid, 1, &state.level_charge_arrays[0]);
  charge_source_terms(state.level_charge_arrays[0], state.level_face_maps_table[0], grid.spacing, 0);
  keep_ligand_charge_list(handle, state);
}

bool object_has_salt(int handle) { return vq_has_qel_salt_concentration(handle) == 1; }

// With salt the level-0 source grid holds the charge increments in its
// first half and the ion-accessibility map (1 where ions cannot go) in its
// second.
void build_salt_map(int handle, qel_run_state& state) {
  if (state.inner_dielectric == state.outer_dielectric || !object_has_salt(handle)) return;
  float concentration = 0.0F;
  if (vq_get_qel_salt_concentration(&concentration, handle) == 1) state.salt_concentration = concentration;
  plain_grid& source = state.level_source_grids[0];
  grid_copy(0, &source, state.grid, 0);
  if (!(state.salt_concentration > 0.0F)) return;
  const int n = solve_node_count(state.grid);
  source.values = zeroed_floats(handle, 2 * n, "Qmap[0].val", nullptr);
  const grid_charge_list& list = state.level_charge_arrays[0];
  for (int e = 0; e < list.count; ++e) source.values[list.entries[e].index] = list.entries[e].increment;
  state.salt_factor = 1.0F / (kDebyeConstant * kDebyeConstant);
  plain_grid accessibility = source;
  accessibility.values = source.values + n;
  map_named_spheres_to_grid(state.atoms, "atoms", state.radii, accessibility, kIonExclusion, state.atom_count, 1.0F);
}

void set_boundary_values(int handle, qel_run_state& state) {
  const double start = wall_seconds();
  vq_printf(handle, "\ncalculating boundary potentials..%d\n", state.boundary_kind);
  grid_zero_faces(state.grid);
  const float salt = state.inner_dielectric == state.outer_dielectric ? 0.0F : state.salt_concentration;
  bool charged = state.absolute_charge > 0.0F;
  if (state.boundary_kind == kBoundaryDipolar && charged) {
    charge_centres(state.atoms, state.charges, state.atom_count, state.outer_dielectric, salt, state.grid, 0);
  } else if (state.boundary_kind == kBoundaryFullCoulombic && charged) {
    set_boundary_potentials(state.atoms, state.atom_count, state.charges, state.outer_dielectric, salt, state.grid);
  } else if (state.boundary_kind == kBoundaryPreviousGrid) {
    grid_interpolate(state.gridB, state.grid, state.focussing_mode == 1 ? 3 : 0);
  }
  charged = set_step_boundary_values(handle, state, charged);
  if (!charged) state.level_charge_arrays[0].count = -1;
  vq_printf(handle, "time taken for boundary calc= %g seconds\n", wall_seconds() - start);
}

void prepare_surface_points(int handle, qel_run_state& state) {
  const int count = state.level_boundary_lists[0].count;
  state.surface_charges =
      static_cast<float*>(calloc_Z_array(handle, count, sizeof(float), "scrg", state.surface_charges));
  state.surface_potentials =
      static_cast<float*>(calloc_Z_array(handle, count, sizeof(float), "spot", state.surface_potentials));
  if (state.model_name.starts_with("gaussian") || state.boundary_points == nullptr) return;
  coulomb_potential_at_points(state.boundary_points, state.surface_potentials, count, state.atoms, state.charges,
                              state.atom_count, state.inner_dielectric);
}

// A guess of the lattice Coulomb potential at every grid charge and its six
// neighbours; all touched nodes are cleared first so shared ones sum.
void initial_guess(int handle, qel_run_state& state) {
  const plain_grid& grid = state.grid;
  const grid_charge_list& list = state.level_charge_arrays[0];
  const std::int64_t nx = grid.nx;
  const std::int64_t plane = nx * grid.ny;
  const std::int64_t offsets[6] = {1, -1, nx, -nx, plane, -plane};
  const float s = 1.0F / (grid.spacing * state.inner_dielectric);
  bool on_boundary = false;
  for (int e = 0; e < list.count; ++e) {
    const std::int64_t n = list.entries[e].index;
    int i = 0;
    int j = 0;
    int k = 0;
    grid_index_to_xyz(static_cast<int>(n), grid.nx, grid.ny, &i, &j, &k, 0);
    if (i == 1 || j == 1 || k == 1 || i == grid.nx - 2 || j == grid.ny - 2 || k == grid.nz - 2) on_boundary = true;
    grid.values[n] = 0.0F;
    for (std::int64_t d : offsets) grid.values[n + d] = 0.0F;
  }
  for (int e = 0; e < list.count; ++e) {
    const std::int64_t n = list.entries[e].index;
    const float q = list.entries[e].charge;
    grid.values[n] += kSelfLattice * q * s;
    for (std::int64_t d : offsets) grid.values[n + d] += kNeighbourLattice * q * s;
  }
  if (on_boundary) vq_printf(handle, "WARNING! grid preconditioning is overwriting boundary values!!!\n");
}

// A file that cannot be opened or written is reported; the solve goes on
// but the run's result becomes 0.
void write_charge_squared(int handle, qel_run_state& state) {
  const grid_charge_list& list = state.level_charge_arrays[0];
  float squared = 0.0F;
  float sum = 0.0F;
  for (int e = 0; e < list.count; ++e) {
    squared += list.entries[e].charge * list.entries[e].charge;
    sum += list.entries[e].charge;
  }
  const std::string& file = state.charge_squared_file;
  vq_printf(handle, "write grid charge squared result %f to file %s\n", static_cast<double>(squared), file.c_str());
  vq_printf(handle, "total charge = %f\n", static_cast<double>(sum));
  std::FILE* out = registry_open(file.c_str(), "a");
  if (out == nullptr) {
    report_write_failure(handle, state, "Cannot open file " + file + "\n");
    return;
  }
  const bool written = std::fprintf(out, "%14.7f\n", static_cast<double>(squared)) > 0 && std::fflush(out) == 0;
  registry_close(out);
  if (!written) report_write_failure(handle, state, "could not write result to file " + file + "\n");
}

}  // namespace

bool place_charges_and_boundary(int handle, qel_run_state& state) {
  spread_charges(handle, state);
  build_salt_map(handle, state);
  set_boundary_values(handle, state);
  if (state.solvation_option != 0) prepare_surface_points(handle, state);
  for (int l = 1; l < state.level_count; ++l) grid_zero_faces(level_grid(state, l));
  uniform_reference_energy(handle, state);
  if (state.precondition != 0) initial_guess(handle, state);
  for (int l = 1; l < state.level_count; ++l) state.level_charge_arrays[static_cast<std::size_t>(l)].count = 0;
  if (state.charge_squared_file_on != 0) write_charge_squared(handle, state);
  return true;
}

}  // namespace vlt::toolkit
