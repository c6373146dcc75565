// The accessible and van der Waals models: grid 0's nodes inside radius +
// probe of an atom are solute; the crossing points of that label set the
// sharp or harmonic face values. The van der Waals model is the same
// construction with whatever probe radius the run has set.
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/results/surface_charge_points.h"
#include "toolkit/electrostatics/solver/surface_dielectric_models.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

face_dielectric_maps edge_maps_of(const level_face_maps& maps) {
  return {maps.x, maps.y, maps.z, maps.inverse_diagonal, maps.diagonal};
}

void zero_grid_labels(int handle, qel_run_state& state) {
  state.grid.integers = static_cast<std::int32_t*>(calloc_Z_array(handle, solve_node_count(state.grid),
                                                                  sizeof(std::int32_t), "grid.ival",
                                                                  state.grid.integers));
}

void smooth_at_crossings(int handle, const qel_run_state& state, const float* points, int count, float first,
                         float second, const char* harmonic_message) {
  const face_dielectric_maps maps = edge_maps_of(state.level_face_maps_table[0]);
  if (leads(state.smoothing_name, "discrete")) {
    set_face_dielectric_at_points(maps, state.grid, first, second, nullptr, 0, points, count, 1);
  } else if (leads(state.smoothing_name, "harmonic")) {
    vq_printf(handle, "%s", harmonic_message);
    set_face_dielectric_at_points(maps, state.grid, first, second, nullptr, 0, points, count, 0);
  }
}

void make_level0_boundary_list(int handle, qel_run_state& state) {
  make_dielectric_boundary_list(handle, state.level_face_maps_table[0], state.grid, &state.level_boundary_lists[0],
                                2);
  vq_printf(handle, "number of boundary points= %d\n", state.level_boundary_lists[0].count);
}

bool build_accessible_maps(int handle, qel_run_state& state) {
  zero_grid_labels(handle, state);
  grid_zero_values(state.grid);
  label_grid_by_spheres(nullptr, nullptr, state.atoms, state.radii, state.grid, state.probe_radius, 0, 0, 0,
                        state.atom_count, 1.0F);
  float* crossings = nullptr;
  int count = 0;
  grid_value_crossings(handle, state.grid, &crossings, &count);
  fill_dielectric_maps(state.grid, edge_maps_of(state.level_face_maps_table[0]), state.inner_dielectric,
                       state.outer_dielectric);
  smooth_at_crossings(handle, state, crossings, count, state.inner_dielectric, state.outer_dielectric,
                      "HARMONIC SMOOTHING: ACCESSIBLE\n");
  make_level0_boundary_list(handle, state);
  if (state.solvation_option != 0) {
    // The previous solve's points are replaced, not kept beside the new ones.
    free_Z_array(handle, state.boundary_points);
    boundary_points_to_coordinates(handle, state.level_boundary_lists[0], state.grid, &state.boundary_points, 1);
    snap_points_to_atoms(handle, state.grid, nullptr, 0, state.boundary_points, state.level_boundary_lists[0].count,
                         state.atoms, state.radii, state.atom_count, nullptr, 0, nullptr, state.probe_radius, 1);
  }
  free_Z_array(handle, crossings);
  grid_zero_values(state.grid);
  return true;
}

}  // namespace vlt::toolkit
