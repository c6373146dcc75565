// The molecular model: the probe rolled over the atoms. Grid 0 is labelled
// by the probe-enlarged atoms, the accessible surface is taken from the
// label's crossings and put on the atoms' spheres, and every node within a
// probe radius of an accessible point is cleared again; what stays at 1 is
// inside the molecular surface. A molecule reaching past the grid is built
// on a grid enlarged for the purpose and the result cut back to the box.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "toolkit/electrostatics/solver/boundary_point_positions.h"
#include "toolkit/electrostatics/solver/solver_grid_utilities.h"
#include "toolkit/electrostatics/solver/surface_dielectric_models.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

struct surface_points {
  float* points = nullptr;
  int count = 0;
};

struct grid_box {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t nz = 0;
};

void resize_grid_arrays(int handle, dielectric_model_inputs& model) {
  const int n = solve_node_count(model.grid);
  model.grid.values = static_cast<float*>(realloc_Z_array(handle, n, sizeof(float), "grid.val", model.grid.values));
  if (model.grid.integers != nullptr)
    model.grid.integers =
        static_cast<std::int32_t*>(realloc_Z_array(handle, n, sizeof(std::int32_t), "grid.ival", model.grid.integers));
}

// Grows every axis the probe-enlarged atoms overhang; returns the box the
// grid had before (unchanged when nothing overhangs).
grid_box enlarge_for_overhang(int handle, dielectric_model_inputs& model) {
  plain_grid& grid = model.grid;
  const grid_box before{grid.nx, grid.ny, grid.nz};
  int over[3] = {0, 0, 0};
  sphere_overhang(model.atoms, model.radii, grid, model.probe_radius, 0, model.atom_count, &over[0], &over[1],
                  &over[2]);
  if (over[0] == 0 && over[1] == 0 && over[2] == 0) return before;
  std::printf("boundary CHECK returns %d %d %d\n", over[0], over[1], over[2]);
  const int pad = static_cast<int>(model.probe_radius / grid.spacing) + 1;
  if (over[0] != 0) grid.nx += 2 * pad;
  if (over[1] != 0) grid.ny += 2 * pad;
  if (over[2] != 0) grid.nz += 2 * pad;
  resize_grid_arrays(handle, model);
  return before;
}

void shrink_to_box(int handle, dielectric_model_inputs& model, const grid_box& before) {
  plain_grid& grid = model.grid;
  if (grid.nx == before.nx && grid.ny == before.ny && grid.nz == before.nz) return;
  const grid_box large{grid.nx, grid.ny, grid.nz};
  grid.nx = before.nx;
  grid.ny = before.ny;
  grid.nz = before.nz;
  grid_shrink_to_centre(grid, large.nx, large.ny, large.nz);
  resize_grid_arrays(handle, model);
}

surface_points accessible_surface(int handle, dielectric_model_inputs& model) {
  label_grid_by_spheres(nullptr, nullptr, model.atoms, model.radii, model.grid, model.probe_radius, 0, 0, 0,
                        model.atom_count, 1.0F);
  surface_points accessible;
  grid_label_crossings(handle, model.grid, &accessible.points, &accessible.count);
  snap_points_to_atoms(handle, model.grid, nullptr, 0, accessible.points, accessible.count, model.atoms, model.radii,
                       model.atom_count, nullptr, 0, nullptr, model.probe_radius, 0);
  return accessible;
}

// Clears the nodes the probe reaches from the accessible surface; the grid's
// labels then name the accessible point that cleared each node.
void roll_probe(dielectric_model_inputs& model, const surface_points& accessible) {
  std::fill(model.grid.integers, model.grid.integers + solve_node_count(model.grid), 0);
  label_grid_by_spheres(nullptr, accessible.points, nullptr, nullptr, model.grid, model.probe_radius, 0, 0,
                        accessible.count, 0, 0.0F);
}

void keep_solvation_points(int handle, dielectric_model_inputs& model, const surface_points& accessible) {
  free_Z_array(handle, model.boundary_points);
  boundary_points_to_coordinates(handle, model.boundary_list, model.grid, &model.boundary_points, 0);
  const int count = model.boundary_list.count;
  std::int32_t* owners = nullptr;
  if (model.qscore_on != 0)
    owners = static_cast<std::int32_t*>(
        malloc_Z_array(handle, count, sizeof(std::int32_t), "mac_index", get_named_array("mac_index", handle)));
  snap_points_to_atoms(handle, model.grid, nullptr, 0, model.boundary_points, count, nullptr, nullptr, 0,
                       accessible.points, accessible.count, owners, model.probe_radius, 1);
  if (model.qscore_on == 0) return;
  auto* acc = static_cast<float*>(
      malloc_Z_array(handle, 3 * accessible.count, sizeof(float), "qs_acc", get_named_array("qs_acc", handle)));
  std::copy(accessible.points, accessible.points + 3 * static_cast<std::int64_t>(accessible.count), acc);
  auto* mol = static_cast<float*>(
      malloc_Z_array(handle, 3 * count, sizeof(float), "qs_mol", get_named_array("qs_mol", handle)));
  std::copy(model.boundary_points, model.boundary_points + 3 * static_cast<std::int64_t>(count), mol);
}

}  // namespace

bool build_molecular_maps(int handle, dielectric_model_inputs& model) {
  const grid_box before = enlarge_for_overhang(handle, model);
  zero_grid_labels(handle, model);
  grid_zero_values(model.grid);
  const surface_points accessible = accessible_surface(handle, model);
  roll_probe(model, accessible);
  shrink_to_box(handle, model, before);
  surface_points molecular;
  grid_value_crossings(handle, model.grid, &molecular.points, &molecular.count);
  snap_points_to_spheres(handle, model.grid, nullptr, 0, molecular.points, molecular.count, nullptr, 0,
                         accessible.points, accessible.count, model.probe_radius);
  fill_dielectric_maps(model.grid, edge_maps_of(model.face_maps), model.inner_dielectric, model.outer_dielectric);
  // The labels now mark the probe's side, so the solvent comes first.
  smooth_at_crossings(handle, model, molecular.points, molecular.count, model.outer_dielectric, model.inner_dielectric,
                      "HARMONIC SMOOTHING: MOLECULAR\n");
  make_level0_boundary_list(handle, model);
  free_Z_array(handle, molecular.points);
  if (model.solvation_option != 0) keep_solvation_points(handle, model, accessible);
  free_Z_array(handle, accessible.points);
  grid_zero_values(model.grid);
  return true;
}

}  // namespace vlt::toolkit
