// The dielectric description of every multigrid level: the Gaussian models
// map a smooth density of atom Gaussians into face dielectrics on grid 0,
// the surface models build a surface on it; coarser levels are averaged
// from the finer ones. Equal dielectrics fill every level uniformly.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/solve/qel_binding_solve_steps.h"
#include "toolkit/electrostatics/solver/dielectric_face_maps.h"
#include "toolkit/electrostatics/solver/surface_dielectric_models.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/gaussians/gaussian_maths.h"

namespace vlt::toolkit {

namespace {

constexpr float kDefaultPrefactor = 2.7F;

// Widths and prefactors as read, or worked out from the radii. An atom
// without a radius gets no Gaussian: its width would be left undefined.
void prepare_gaussians(int handle, qel_run_state& state) {
  const int n = state.atom_count;
  state.gwidth = static_cast<float*>(realloc_Z_array(handle, n, sizeof(float), "gwidth", state.gwidth));
  state.gpre = static_cast<float*>(realloc_Z_array(handle, n, sizeof(float), "gpre", state.gpre));
  if (state.prefactors_read == 0) fill_float_array(state.gpre, kDefaultPrefactor, n);
  if (state.widths_read == 0) {
    gaussian_prefactors(state.gpre, state.radii, state.gwidth, n);
    for (int i = 0; i < n; ++i) {
      if (state.radii[i] == 0.0F) state.gpre[i] = 0.0F;
    }
  }
}

void map_density(int handle, qel_run_state& state) {
  grid_gaussian_map(handle, state.atom_count, state.atoms, state.gwidth, state.gpre, kSolveGaussianCutoff,
                    kGaussianSum, state.grid, state.charges);
}

float* saved_copy(int handle, const plain_grid& grid, const char* name) {
  const int n = solve_node_count(grid);
  auto* copy = static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), name, get_named_array(name, handle)));
  std::copy(grid.values, grid.values + n, copy);
  return copy;
}

void save_density_for_surface_charge(int handle, qel_run_state& state) {
  vq_printf(handle, "saving gaussian map for surface charge assignment\n");
  const float* copy = saved_copy(handle, state.grid, "gs_save.val");
  float largest = 0.0F;
  for (int i = 0; i < solve_node_count(state.grid); ++i) largest = std::max(largest, copy[i]);
  vq_printf(handle, "max x is %f \n", static_cast<double>(largest));
}

// The density sampled at the face midpoints: the atoms are moved back half
// a step along each axis in turn, so each node of a face map sees the
// density at its face. The coordinates are restored from a copy, bit for bit.
void map_exact_midpoints(int handle, qel_run_state& state, const level_face_maps& maps) {
  const int n = solve_node_count(state.grid);
  fill_float_array(maps.x, 0.0F, 3 * n);
  const double start = wall_seconds();
  float* const values = state.grid.values;
  const float half = 0.5F * state.grid.spacing;
  std::vector<float> kept(static_cast<std::size_t>(state.atom_count));
  float* axis_maps[3] = {maps.x, maps.y, maps.z};
  for (int axis = 0; axis < 3; ++axis) {
    state.grid.values = axis_maps[axis];
    for (int i = 0; i < state.atom_count; ++i) {
      float& c = axis == 0 ? state.atoms[i].x : axis == 1 ? state.atoms[i].y : state.atoms[i].z;
      kept[static_cast<std::size_t>(i)] = c;
      c -= half;
    }
    map_density(handle, state);
    make_dielectric_map(state.grid, maps, state.inner_dielectric, state.outer_dielectric, state.a_parameter, 1, 0,
                        state.midpoint_weight);
    for (int i = 0; i < state.atom_count; ++i) {
      float& c = axis == 0 ? state.atoms[i].x : axis == 1 ? state.atoms[i].y : state.atoms[i].z;
      c = kept[static_cast<std::size_t>(i)];
    }
  }
  state.grid.values = values;
  vq_printf(handle, "time taken for full map= %g seconds\n", wall_seconds() - start);
}

bool build_gaussian_maps(int handle, qel_run_state& state) {
  // The exponential table's cut-off divides by A: without one the smoothed
  // map is undefined (a dielectric ratio below 1 outside the fitted ones).
  if (state.a_parameter == 0.0F) {
    vq_printf(handle, "A parameter of the gaussian model is 0 for a dielectric ratio of %f\n",
              static_cast<double>(state.outer_dielectric / state.inner_dielectric));
    stop_solve(handle, "the gaussian dielectric model needs a non-zero A parameter; run stopped\n");
    return false;
  }
  const level_face_maps& maps = state.level_face_maps_table[0];
  prepare_gaussians(handle, state);
  grid_zero_values(state.grid);
  const bool surface_charge = state.solvation_option != 0 && state.surface_charge_on != 0;
  if (state.exact_midpoints == 0 || surface_charge) {
    if (!map_saved_density_pair(handle, state)) map_density(handle, state);
    if (surface_charge) save_density_for_surface_charge(handle, state);
  }
  if (state.exact_midpoints == 0) {
    save_step_density(handle, state);
    if (state.calculate_forces != 0 && state.midpoint_weight != 0.0F) saved_copy(handle, state.grid, "gg_save.val");
    make_dielectric_map(state.grid, maps, state.inner_dielectric, state.outer_dielectric, state.a_parameter, 0, 2,
                        state.midpoint_weight);
  } else {
    map_exact_midpoints(handle, state, maps);
  }
  make_dielectric_boundary_list(handle, maps, state.grid, &state.level_boundary_lists[0],
                                level0_boundary_list_mode(state));
  vq_printf(handle, "number of boundary points= %d\n", state.level_boundary_lists[0].count);
  grid_zero_values(state.grid);
  return true;
}

void fill_uniform_levels(qel_run_state& state) {
  state.model_name = state.saved_model_name;
  const float inner = state.inner_dielectric;
  for (int l = 0; l < state.level_count; ++l) {
    const level_face_maps& maps = state.level_face_maps_table[static_cast<std::size_t>(l)];
    const int n = solve_node_count(level_grid(state, l));
    fill_float_array(maps.x, inner, 3 * n);
    fill_float_array(maps.diagonal, 6.0F * inner, n);
    fill_float_array(maps.inverse_diagonal, 1.0F / (6.0F * inner), n);
  }
}

// Every coarse face from all the fine faces over its area: with only the two
// along it, a sharp surface (a surface model, or a Gaussian one on a coarse
// grid) gives a coarse operator that misses the fine one at the surface,
// and the V-cycles diverge.
constexpr int kOverTheFaceArea = 3;

void build_coarse_maps(int handle, qel_run_state& state) {
  for (int l = 1; l < state.level_count; ++l) {
    const auto slot = static_cast<std::size_t>(l);
    coarsen_dielectric_maps(handle, state.level_face_maps_table[slot - 1], state.level_face_maps_table[slot],
                            level_grid(state, l - 1), kOverTheFaceArea, 1);
    make_dielectric_boundary_list(handle, state.level_face_maps_table[slot], level_grid(state, l),
                                  &state.level_boundary_lists[slot], 2);
    vq_printf(handle, "%d boundary elements on lower grid\n", state.level_boundary_lists[slot].count);
  }
  for (int l = 0; l < state.level_count; ++l)
    operator_diagonal(state.level_face_maps_table[static_cast<std::size_t>(l)], level_grid(state, l));
}

// The fields of the run a surface model reads and writes.
dielectric_model_inputs surface_model_inputs(const qel_run_state& state) {
  dielectric_model_inputs model;
  model.grid = state.grid;
  model.atoms = state.atoms;
  model.radii = state.radii;
  model.atom_count = state.atom_count;
  model.probe_radius = state.probe_radius;
  model.inner_dielectric = state.inner_dielectric;
  model.outer_dielectric = state.outer_dielectric;
  model.smoothing_name = state.smoothing_name;
  model.face_maps = state.level_face_maps_table[0];
  model.boundary_list = state.level_boundary_lists[0];
  model.solvation_option = state.solvation_option;
  model.qscore_on = state.qscore_on;
  model.boundary_points = state.boundary_points;
  return model;
}

// Grid 0 (its arrays reallocated), level 0's boundary list and the boundary
// points come back to the run; the face maps were filled in place.
bool build_surface_maps(int handle, qel_run_state& state, bool (*build)(int, dielectric_model_inputs&)) {
  dielectric_model_inputs model = surface_model_inputs(state);
  const bool built = build(handle, model);
  state.grid = model.grid;
  state.level_boundary_lists[0] = model.boundary_list;
  state.boundary_points = model.boundary_points;
  return built;
}

}  // namespace

bool build_dielectric_maps(int handle, qel_run_state& state) {
  const std::string& model = state.model_name;
  // Without a Gaussian density the binding energy still needs where the
  // target's and the ligand's grids lie.
  if (substring_position("gaussian", model.c_str()) == 0) save_step_density(handle, state);
  if (state.inner_dielectric == state.outer_dielectric) {
    fill_uniform_levels(state);
    return true;
  }
  if (substring_position("gaussian", model.c_str()) != 0) {
    if (!build_gaussian_maps(handle, state)) return false;
  } else if (leads(model, "accessible") || leads(model, "vanderwaals")) {
    if (!build_surface_maps(handle, state, build_accessible_maps)) return false;
  } else if (leads(model, "molecular")) {
    if (!build_surface_maps(handle, state, build_molecular_maps)) return false;
  } else {
    stop_solve(handle, "no dielectric model builds maps for this model name; run stopped\n");
    return false;
  }
  build_coarse_maps(handle, state);
  return true;
}

}  // namespace vlt::toolkit
