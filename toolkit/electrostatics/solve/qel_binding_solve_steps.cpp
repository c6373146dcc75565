// The solve's part in the binding macro: each step reads the grids earlier
// steps kept (densities, coarse and fine target potentials) and keeps its
// own; a pair of runs repeats the relaxation in a uniform medium of the
// inner dielectric so that the step's reference energy comes from the same
// grid and boundary.
#include <cmath>
#include <cstdint>
#include <span>

#include "toolkit/electrostatics/solver/boundary_potentials.h"
#include "toolkit/electrostatics/solver/charge_list_copies.h"
#include "toolkit/electrostatics/solver/grid_charge_lists.h"
#include "toolkit/electrostatics/solve/qel_binding_solve_steps.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"

namespace vlt::toolkit {

namespace {

// Kinds of grid_interpolate used here.
constexpr int kFacesTrilinear = 0;
constexpr int kAllNodesTrilinear = 2;

double as_double(float value) { return static_cast<double>(value); }

// Magnitudes are summed so that opposite charges do not cancel: +1 and -1 give 2, and a finite
// list sums to 0 only when all its charges are 0 or it is empty.
float absolute_sum(std::span<const float> charges) {
  float sum = 0.0F;
  for (const float q : charges) sum += std::fabs(q);
  return sum;
}

// The ligand is the part of the complex arrays behind the target.
struct LigandPart {
  // Both pointers are borrowed from the run state and start at the first ligand atom: with 300
  // target atoms, atoms[0] here is element 300 of the complex.
  const pdb_atom_record* atoms;
  const float* charges;
  int count;
};

LigandPart ligand_part(const qel_run_state& state) {
  return {state.atoms + state.target_atom_count, state.charges + state.target_atom_count, state.ligand_atom_count};
}

float ligand_absolute_charge(const qel_run_state& state) {
  const LigandPart ligand = ligand_part(state);
  return absolute_sum(std::span(ligand.charges, static_cast<std::size_t>(ligand.count)));
}

// The salt the solve itself uses: none in a uniform medium.
float solve_salt(const qel_run_state& state) {
  return state.inner_dielectric == state.outer_dielectric ? 0.0F : state.salt_concentration;
}

void add_ligand_boundary(const qel_run_state& state, float dielectric, float salt) {
  const LigandPart ligand = ligand_part(state);
  set_boundary_potentials(ligand.atoms, ligand.count, ligand.charges, dielectric, salt, state.grid);
}

// Every boundary node once, edges and corners included.
void scale_boundary_nodes(const plain_grid& grid, float factor) {
  // The 64-bit extents keep the index product below from overflowing int on large grids.
  const std::int64_t nx = grid.nx;
  const std::int64_t ny = grid.ny;
  for (std::int64_t k = 0; k < grid.nz; ++k)
    for (std::int64_t j = 0; j < ny; ++j)
      for (std::int64_t i = 0; i < nx; ++i) {
        const bool face = i == 0 || j == 0 || k == 0 || i == nx - 1 || j == ny - 1 || k == grid.nz - 1;
        // The index runs fastest in x, then y, then z. One test per node applies the factor once;
        // a loop per face would scale an edge twice and a corner three times.
        if (face) grid.values[i + nx * (j + ny * k)] *= factor;
      }
}

// Returns the caller's own buffer, so the clearing can stand directly in an argument list.
float* zeroed_atom_values(float* values, int count) {
  for (int i = 0; i < count; ++i) values[i] = 0.0F;
  return values;
}

// The parity of solve_count tells the two runs of a pair apart: odd is the dielectric run, even
// the uniform one. The target step later takes its boundary values from the matching grid,
// tar_pot_big or tar_pot_uni_big.
void save_focussing_run(int handle, qel_run_state& state) {
  if (state.solve_count % 2 == 1) {
    grid_copy(handle, &state.tar_pot_big, state.grid, 1);
    vq_printf(handle, "%s", "SAVING 2d run in tar_pot_big\n");
    vq_printf(handle, "%s", "MAPPED TO ATOMS, FROM COURSE TAR \n");
  } else {
    grid_copy(handle, &state.tar_pot_uni_big, state.grid, 1);
    vq_printf(handle, "%s", "SAVING 1d run in tar_pot_uni_big\n");
  }
}

void save_target_run(int handle, qel_run_state& state) {
  // The uniform run keeps its grid only; the atom potentials below belong to the dielectric run.
  if (state.solve_count % 2 == 0) {
    grid_copy(handle, &state.tar_pot_uni, state.grid, 1);
    vq_printf(handle, "%s", "SAVING 1d run in tar_pot_uni\n");
    return;
  }
  grid_copy(handle, &state.tar_pot, state.grid, 1);
  vq_printf(handle, "%s", "SAVING 2d run in tar_pot\n");
  const int n = state.target_atom_count;
  // Tested after the grid copy, because the fine complex step reads tar_pot even when no atom
  // potentials are wanted.
  if (state.tar_apot == nullptr) return;
  grid_values_at_points(handle, state.atoms, n, zeroed_atom_values(state.tar_apot, n), state.grid, 0,
                        state.interpolation_method);
  float energy = 0.0F;
  float charge = 0.0F;
  for (int i = 0; i < n; ++i) {
    // The half corrects for counting each pair of charges from both sides: a charge of 2 at
    // potential 3 contributes 3.
    energy += state.tar_apot[i] * state.charges[i] * 0.5F;
    charge += state.charges[i];
  }
  float grid_charge = 0.0F;
  const grid_charge_list& list = state.level_charge_arrays[0];
  // The charge spread on level 0 is printed beside the atoms' own sum, so that the log shows
  // whether the two agree.
  for (int e = 0; e < list.count; ++e) grid_charge += list.entries[e].charge;
  vq_printf(handle, "MAPPED TO ATOMS, FROM FINE TAR %f %f %f\n", as_double(energy), as_double(charge),
            as_double(grid_charge));
}

// Potentials at atoms are read with the weights their charges were spread
// with, so that each atom's own grid self-potential is the same in every
// step and cancels in the energy differences.
void save_coarse_complex_run(int handle, qel_run_state& state) {
  grid_copy(handle, &state.cmp_course_grid, state.grid, 1);
  // Leaves coarse complex minus coarse target. The subtraction works on the copy, so state.grid
  // keeps the full potential; the fine complex step adds the target part back from tar_pot.
  grid_subtract_subgrid(&state.cmp_course_grid, state.tar_pot_big);
  vq_printf(handle, "%s", "SAVING 2d run diff in cmp_course_grid\n");
  // The count is tested as well as the pointer because the message below prints element 0.
  if (state.cmp_apot_course == nullptr || state.atom_count < 1) return;
  grid_values_at_points(handle, state.atoms, state.atom_count,
                        zeroed_atom_values(state.cmp_apot_course, state.atom_count), state.cmp_course_grid, 0,
                        state.interpolation_method);
  vq_printf(handle, "MAPPED TO ATOMS, FROM COURSE COMP %f\n", as_double(state.cmp_apot_course[0]));
}

void save_fine_complex_run(int handle, qel_run_state& state) {
  if (state.cmp_apot == nullptr) return;
  // solve_count is not consulted here, so a further run of the same step replaces these values.
  grid_values_at_points(handle, state.atoms, state.atom_count, zeroed_atom_values(state.cmp_apot, state.atom_count),
                        state.grid, 0, state.interpolation_method);
  float energy = 0.0F;
  for (int i = 0; i < state.atom_count; ++i) energy += state.cmp_apot[i] * state.charges[i] * 0.5F;
  vq_printf(handle, "MAPPED TO ATOMS, FROM FINE COMP %f\n", as_double(energy));
}

// Boundary faces of the uniform run.
void uniform_run_boundary(int handle, qel_run_state& state) {
  // Runs from start_uniform_run before the outer dielectric is switched, so state.outer_dielectric
  // is still that of the run just finished.
  if (state.target_step_on != 0) {
    vq_printf(handle, "%s", "interpolating boundarys from uniform grid at 2gpa\n");
    grid_interpolate(state.tar_pot_uni_big, state.grid, kAllNodesTrilinear);
  } else if (state.fine_complex_on != 0) {
    vq_printf(handle, "%s", "interpolating boundarys from tar_pot_uni_big AND dipolar for ligand\n");
    // The faces still hold the dielectric run's boundary values, so they are cleared before the
    // target and ligand parts are put there.
    grid_zero_faces(state.grid);
    grid_interpolate(state.tar_pot_uni_big, state.grid, kFacesTrilinear);
    // The inner dielectric and zero salt are passed outright, since solve_salt would still compare
    // the unswitched dielectrics and could return the step's salt.
    if (ligand_absolute_charge(state) > 0.0F) add_ligand_boundary(state, state.inner_dielectric, 0.0F);
  } else {
    // The dielectric run's boundary values fall off as 1/outer.
    scale_boundary_nodes(state.grid, state.outer_dielectric / state.inner_dielectric);
  }
}

// Flips the sign of both counts on every call, so two calls restore them: 120 becomes -120, then
// 120 again. start_uniform_run and finish_uniform_run must therefore be called in pairs.
void set_level_dielectrics(qel_run_state& state, float outer, float inner) {
  for (int l = 0; l < state.level_count; ++l) {
    dielectric_boundary_list& list = state.level_boundary_lists[static_cast<std::size_t>(l)];
    list.count = -list.count;
    list.even_count = -list.even_count;
    list.outer_dielectric = outer;
    list.inner_dielectric = inner;
  }
}

}  // namespace

bool map_saved_density_pair(int handle, qel_run_state& state) {
  // False leaves the density to the caller's usual mapping of the atoms.
  if (state.fine_complex_on == 0) return false;
  grid_print_extents(state.grid);
  grid_print_extents(state.tar_gg);
  // The target density is put in first and the ligand's added to it, so where the two overlap the
  // grid holds their sum. Both must have been kept by save_step_density in earlier steps.
  grid_put_subgrid(&state.grid, state.tar_gg);
  grid_add_subgrid(&state.grid, state.lig_gg);
  vq_printf(handle, "%s", "making grid from saved pair\n");
  return true;
}

void save_step_density(int handle, qel_run_state& state) {
  // The target flag is tested first, so with both flags set only tar_gg is written.
  if (state.target_step_on != 0) {
    grid_copy(handle, &state.tar_gg, state.grid, 1);
    vq_printf(handle, "copying grids, scales= %f %f\n", as_double(state.tar_gg.spacing), as_double(state.grid.spacing));
    vq_printf(handle, "saving target gaussian map %f\n", as_double(state.tar_gg.spacing));
  } else if (state.ligand_step_on != 0) {
    grid_copy(handle, &state.lig_gg, state.grid, 1);
    vq_printf(handle, "saving ligand gaussian map %f\n", as_double(state.lig_gg.spacing));
  }
}

int level0_boundary_list_mode(const qel_run_state& state) { return state.fine_complex_on != 0 ? 3 : 2; }

bool keeps_grid_before_spreading(const qel_run_state& state) { return state.fine_complex_on != 0; }

void keep_ligand_charge_list(int handle, qel_run_state& state) {
  if (state.ligand_step_on == 0) return;
  const grid_charge_list& list = state.level_charge_arrays[0];
  // Sorting is done on a copy, which leaves the order of the solve's own level-0 list as it was.
  if (load_charge_list(handle, &state.ligand_charge_list, list.entries, list.count, list.even_count, list.nx,
                       list.ny, list.nz) != 1) {
    vq_printf(handle, "%s", "qarray copy failed. exit program!\n");
    fatal_end(kExitLigandChargeCopy);
  }
  grid_charge_list& copy = state.ligand_charge_list;
  vq_printf(handle, "sort %d and %d\n", copy.even_count, copy.count - copy.even_count);
  // The bounds are inclusive and the even entries come first: with 10 entries, 6 of them even, the
  // ranges are 0 to 5 and 6 to 9. One sort over the whole list would mix the parities and make
  // even_count meaningless.
  sort_charge_entries(&copy.entries, 0, copy.even_count - 1);
  sort_charge_entries(&copy.entries, copy.even_count, copy.count - 1);
}

// The branches are tried in order, and the fine complex step with a subgrid must come before the
// plain fine one, whose test it also passes. Outside the coarse complex step, charged is handed
// back unchanged.
bool set_step_boundary_values(int handle, qel_run_state& state, bool charged) {
  if (state.target_step_on != 0) {
    vq_printf(handle, "%s", "INTERPOLATION OF POTENTIALS ON BOUNDARY VIA TAR_POT\n");
    grid_interpolate(state.tar_pot_big, state.grid, kFacesTrilinear);
  } else if (state.fine_complex_on != 0 && state.sub_grid_on != 0) {
    // The faces come from the coarse complex difference, from which save_coarse_complex_run took
    // the target. Adding tar_pot after the interpolation gives that part back at fine resolution;
    // lig_pot and tar_pot must both have been saved by then.
    grid_add_subgrid(&state.grid, state.lig_pot);
    grid_interpolate(state.cmp_course_grid, state.grid, kFacesTrilinear);
    grid_add_subgrid(&state.grid, state.tar_pot);
    vq_printf(handle, "%s", "INTERPOLATION OF POTENTIALS ON FINE BOUNDARY VIA COURSE\n");
  } else if (state.fine_complex_on != 0) {
    // Without a subgrid no complex difference is used: the target part comes from its coarse grid
    // and the ligand part is computed from its atoms.
    grid_interpolate(state.tar_pot_big, state.grid, kFacesTrilinear);
    add_ligand_boundary(state, state.outer_dielectric, solve_salt(state));
    vq_printf(handle, "%s", "FINE INTERPOLATION OF POTENTIALS ON BOUNDARY VIA TAR_POT PLUS FULL LIGAND\n");
  } else if (state.coarse_complex_on != 0) {
    vq_printf(handle, "%s", "INTERPOLATION OF POTENTIALS ON COURSE BOUNDARY VIA TAR_POT PLUS DIPOLAR LIGAND\n");
    grid_interpolate(state.tar_pot_big, state.grid, kFacesTrilinear);
    const float ligand_charge = ligand_absolute_charge(state);
    if (ligand_charge > 0.0F) add_ligand_boundary(state, state.outer_dielectric, solve_salt(state));
    vq_printf(handle, "ACTOT= %f\n", as_double(ligand_charge));
    // A ligand with charges +1 and -1 still counts as charged, because magnitudes are compared;
    // one whose charges are all 0 gives false whatever was passed in.
    return ligand_charge > 0.0F;
  }
  return charged;
}

// Called after each run while solve_count still has that run's parity, so before start_uniform_run
// advances it. The first flag set decides, and a focussing step is thus never stored as a target
// step.
void save_step_run(int handle, qel_run_state& state) {
  if (state.focus_step_on != 0) {
    save_focussing_run(handle, state);
  } else if (state.target_step_on != 0) {
    save_target_run(handle, state);
  } else if (state.coarse_complex_on != 0) {
    save_coarse_complex_run(handle, state);
  } else if (state.fine_complex_on != 0) {
    save_fine_complex_run(handle, state);
  } else if (state.ligand_step_on != 0) {
    grid_copy(handle, &state.lig_pot, state.grid, 1);
    vq_printf(handle, "%s", "SAVING 2d run in lig_pot\n");
  }
}

// A pair moves solve_count from 1 to 2 here and to 3 in finish_uniform_run, ready for the next
// pair. A count of 0 is even, so nothing happens outside the macro.
bool start_uniform_run(int handle, qel_run_state& state) {
  if (state.solve_count % 2 != 1) return false;
  const float inner = state.inner_dielectric;
  set_level_dielectrics(state, inner, inner);
  // Must come before outer_dielectric is overwritten below: with outer 80 and inner 4 the boundary
  // scales by 20, but afterwards the factor would be 1.
  uniform_run_boundary(handle, state);
  for (int l = 0; l < state.level_count; ++l) {
    const level_face_maps& maps = state.level_face_maps_table[static_cast<std::size_t>(l)];
    const int n = solve_node_count(level_grid(state, l));
    // In a uniform medium each of a node's six faces carries the inner dielectric, so the diagonal
    // is their sum: 24 for an inner value of 4, with 1/24 as its inverse. Every level is refilled,
    // since the maps still describe the dielectric run.
    fill_float_array(maps.diagonal, 6.0F * inner, n);
    fill_float_array(maps.inverse_diagonal, 1.0F / (6.0F * inner), n);
  }
  // Parks the dielectric run's energy, since the uniform run leaves its own in last_grid_energy;
  // finish_uniform_run swaps the two back.
  state.uniform_grid_energy = state.last_grid_energy;
  charge_source_terms(state.level_charge_arrays[0], state.level_face_maps_table[0], state.grid.spacing, 1);
  // Kept for finish_uniform_run; once outer equals inner, the original can no longer be told from
  // the state, and solve_salt returns 0.
  state.saved_outer_dielectric = state.outer_dielectric;
  state.outer_dielectric = inner;
  ++state.solve_count;
  return true;
}

void finish_uniform_run(qel_run_state& state) {
  // Restored first, because the next call hands this value to every level.
  state.outer_dielectric = state.saved_outer_dielectric;
  set_level_dielectrics(state, state.outer_dielectric, state.inner_dielectric);
  // With E = -50 and Eu = -42, last_grid_energy holds -42 and uniform_grid_energy the parked -50;
  // after the swap, last minus uniform is -8.
  const float uniform = state.last_grid_energy;
  state.last_grid_energy = state.uniform_grid_energy;
  state.uniform_grid_energy = uniform;
  ++state.solve_count;
}

}  // namespace vlt::toolkit
