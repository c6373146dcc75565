// The surface of a grid object's values at a level, and the mapped surface
// of a molecule's inflated atoms built through it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/generation/grid_surfaces.h"
#include "toolkit/surfaces/generation/grid_surfaces_internal.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/generation/surface_work_grid.h"

namespace tk = vlt::toolkit;

namespace {

// The grid object's geometry over its own floats; empty, with a queued
// error, when a field or the floats are missing.
std::optional<plain_grid> grid_object_view(int grid) {
  // The view borrows the grid object's floats, so it must not be used after that object is
  // deleted.
  plain_grid view;
  const bool fields = vq_get_grid_spacing(&view.spacing, grid) == 1 && vq_get_grid_x_dimension(&view.nx, grid) == 1 &&
                      vq_get_grid_y_dimension(&view.ny, grid) == 1 && vq_get_grid_z_dimension(&view.nz, grid) == 1 &&
                      vq_get_grid_x_midpoint(&view.centre[0], grid) == 1 &&
                      vq_get_grid_y_midpoint(&view.centre[1], grid) == 1 &&
                      vq_get_grid_z_midpoint(&view.centre[2], grid) == 1;
  view.values = vq_get_grid_floats_pointer(grid);
  // The float count has to equal the node count worked out from the dimensions, because the mesher
  // indexes the floats by those dimensions.
  if (!fields || view.values == nullptr || vq_get_grid_floats_count(grid) != tk::grid_node_count(view)) {
    error_printf("vq_make_grid_surface: grid %d lacks its spacing, dimensions, midpoints or floats\n", grid);
    return std::nullopt;
  }
  // With zero spacing the inverse keeps its default instead of dividing by zero.
  if (view.spacing != 0.0F) view.inverse_spacing = 1.0F / view.spacing;
  return view;
}

// Reverses every triangle and normal so the surface faces away from the
// region it encloses, whichever side of the level that region lay on.
void turn_inside_out(std::vector<std::int32_t>& triangles, std::vector<float>& normals, int surface) {
  // Swapping the first and third corners reverses the winding and keeps the triangle: (4, 7, 9)
  // becomes (9, 7, 4).
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) std::swap(triangles[t], triangles[t + 2]);
  for (float& component : normals) component = -component;
  // The surface was given both arrays before the turn, so both have to be handed over again.
  vq_set_surface_triangles(triangles.data(), surface);
  vq_set_surface_normals(normals.data(), surface);
}

}  // namespace

int vq_make_grid_surface(int grid, float level, int* surface) {
  if (surface == nullptr) {
    error_printf("vq_make_grid_surface: no place for the surface handle\n");
    return 0;
  }
  if (tk::checked_grid(grid) == nullptr) return -1;
  const std::optional<plain_grid> view = grid_object_view(grid);
  if (!view) return 0;
  tk::MarchingMesh mesh;
  mesh.mesh(*view, level);
  const std::vector<float> positions = mesh.positions();
  // Triangles and normals stay modifiable, unlike the positions, because turn_inside_out may
  // change them in place.
  std::vector<std::int32_t> triangles = mesh.corner_indices();
  std::vector<float> normals(positions.size(), 0.0F);
  vertex_normals_from_faces(positions.data(), mesh.vertex_count(), triangles.data(), mesh.triangle_count(),
                            normals.data());

  const int handle = vq_make_surface();
  *surface = handle;
  vq_set_surface_resolution(view->spacing, handle);
  vq_set_surface_name("grid", handle);
  // The grid's handle goes into the molecule field as the surface's source, which is why
  // vq_make_mapped_surface clears it after deleting its grid.
  vq_set_surface_molecule(grid, handle);
  // The counts are set before the arrays, whose setters are given no length.
  vq_set_surface_vertex_count(mesh.vertex_count(), handle);
  vq_set_surface_triangle_count(mesh.triangle_count(), handle);
  // A level that cuts nothing yields an empty mesh. The surface then has zero counts and no
  // arrays, and the call still returns 1.
  if (mesh.triangle_count() > 0) vq_set_surface_triangles(triangles.data(), handle);
  if (mesh.vertex_count() > 0) {
    vq_set_surface_vertices(positions.data(), handle);
    vq_set_surface_normals(normals.data(), handle);
  }
  if (mesh.triangle_count() > 0) {
    // The volume can be asked for only once vertices and triangles are in place. A negative one
    // means the faces point into the enclosed region, as can happen depending on whether that
    // region lies above or below the level; a result that is not a number is turned as well.
    const float volume = vq_get_surface_volume(handle);
    if (volume < 0.0F || std::isnan(volume)) turn_inside_out(triangles, normals, handle);
  }
  return 1;
}

int vq_make_mapped_surface(int molecule, int* surface, float resolution) {
  if (surface == nullptr) {
    error_printf("vq_make_mapped_surface: no place for the surface handle\n");
    return 0;
  }
  const std::optional<tk::MoleculeSpheres> spheres = tk::spheres_with_radii(molecule, "vq_make_mapped_surface");
  // A molecule without atoms ends here, before any grid is laid.
  if (!spheres || spheres->count == 0) return 0;
  tk::WorkGrid work;
  if (!tk::lay_work_grid(spheres->coordinates.data(), spheres->count, tk::kGridSurfaceMargin, resolution, work,
                         "vq_make_mapped_surface")) {
    return 0;
  }
  // Each atom is inflated by the probe radius while being mapped, so the surface follows the
  // enlarged spheres and not the bare radii.
  map_named_spheres_to_grid(spheres->coordinates.data(), "coordinates", spheres->radii.data(), work.grid,
                            vq_get_surface_probe_radius(), spheres->count, 1.0F);
  std::fputs("mapped\n", stdout);
  int temporary = 0;
  // vq_make_grid_surface takes a handle, so the work grid is first put into a temporary grid
  // object.
  if (grid_to_handle(&work.grid, &temporary) != 1) {
    error_printf("vq_make_mapped_surface: no grid object can hold the map\n");
    return 0;
  }
  const int done = vq_make_grid_surface(temporary, tk::kGridSurfaceLevel, surface);
  // The deletion has to wait until meshing is over, since the mesher reads this grid's floats. It
  // runs whether or not a surface was made, and done carries the result past it.
  vq_delete_grid(temporary);
  // The grid it was made from is gone: name no source rather than a dead handle.
  if (done == 1) tk::clear_surface_source(*surface);
  return done;
}
