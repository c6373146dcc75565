// The accessible and van der Waals models: grid 0's nodes inside radius +
// probe of an atom are solute; the crossing points of that label set the
// sharp or harmonic face values. The van der Waals model is the same
// construction with whatever probe radius the run has set.
#include "toolkit/electrostatics/solver/boundary_point_positions.h"
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/solver/solver_grid_utilities.h"
#include "toolkit/electrostatics/solver/surface_dielectric_models.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

face_dielectric_maps edge_maps_of(const level_face_maps& maps) {
  return {maps.x, maps.y, maps.z, maps.inverse_diagonal, maps.diagonal};
}

void zero_grid_labels(int handle, dielectric_model_inputs& model) {
  model.grid.integers = static_cast<std::int32_t*>(
      calloc_Z_array(handle, solve_node_count(model.grid), sizeof(std::int32_t), "grid.ival", model.grid.integers));
}

void smooth_at_crossings(int handle, const dielectric_model_inputs& model, const float* points, int count, float first,
                         float second, const char* harmonic_message) {
  const face_dielectric_maps maps = edge_maps_of(model.face_maps);
  if (leads(model.smoothing_name, "discrete")) {
    set_face_dielectric_at_points(maps, model.grid, first, second, nullptr, 0, points, count, 1);
  } else if (leads(model.smoothing_name, "harmonic")) {
    vq_printf(handle, "%s", harmonic_message);
    set_face_dielectric_at_points(maps, model.grid, first, second, nullptr, 0, points, count, 0);
  }
}

void make_level0_boundary_list(int handle, dielectric_model_inputs& model) {
  make_dielectric_boundary_list(handle, model.face_maps, model.grid, &model.boundary_list, 2);
  vq_printf(handle, "number of boundary points= %d\n", model.boundary_list.count);
}

bool build_accessible_maps(int handle, dielectric_model_inputs& model) {
  zero_grid_labels(handle, model);
  grid_zero_values(model.grid);
  label_grid_by_spheres(nullptr, nullptr, model.atoms, model.radii, model.grid, model.probe_radius, 0, 0, 0,
                        model.atom_count, 1.0F);
  float* crossings = nullptr;
  int count = 0;
  grid_value_crossings(handle, model.grid, &crossings, &count);
  fill_dielectric_maps(model.grid, edge_maps_of(model.face_maps), model.inner_dielectric, model.outer_dielectric);
  smooth_at_crossings(handle, model, crossings, count, model.inner_dielectric, model.outer_dielectric,
                      "HARMONIC SMOOTHING: ACCESSIBLE\n");
  make_level0_boundary_list(handle, model);
  if (model.solvation_option != 0) {
    // The previous solve's points are replaced, not kept beside the new ones.
    free_Z_array(handle, model.boundary_points);
    boundary_points_to_coordinates(handle, model.boundary_list, model.grid, &model.boundary_points, 1);
    snap_points_to_atoms(handle, model.grid, nullptr, 0, model.boundary_points, model.boundary_list.count, model.atoms,
                         model.radii, model.atom_count, nullptr, 0, nullptr, model.probe_radius, 1);
  }
  free_Z_array(handle, crossings);
  grid_zero_values(model.grid);
  return true;
}

}  // namespace vlt::toolkit
