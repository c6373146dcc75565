// The space the complex of two molecules encloses but neither encloses
// alone, as a grid object of 1 and 0.
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/surfaces/generation/grid_surfaces.h"
#include "toolkit/surfaces/generation/grid_surfaces_internal.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/generation/surface_work_grid.h"

namespace tk = vlt::toolkit;

namespace {

constexpr float kInterfaceMargin = 5.0F;

// Atoms first .. first + count - 1 of the joined spheres of a then b.
struct AtomRange {
  int first = 0;
  int count = 0;
};

// The three arrays run in parallel: atom i has coordinates[3 * i] onwards, radii[i] and
// records[i]. The atoms of a come first, so with 10 atoms in a and 5 in b, the range {10, 5} picks
// out b.
struct JoinedAtoms {
  std::vector<float> coordinates;
  std::vector<float> radii;
  std::vector<pdb_atom_record> records;
};

JoinedAtoms join_atoms(const tk::MoleculeSpheres& a, const tk::MoleculeSpheres& b) {
  JoinedAtoms joined;
  joined.coordinates = a.coordinates;
  joined.coordinates.insert(joined.coordinates.end(), b.coordinates.begin(), b.coordinates.end());
  joined.radii = a.radii;
  joined.radii.insert(joined.radii.end(), b.radii.begin(), b.radii.end());
  joined.records.resize(joined.radii.size());
  for (std::size_t i = 0; i < joined.records.size(); ++i) {
    // Only the position is filled in; the rest of the record stays zero, and the radii go to the
    // snapping step as a separate array.
    std::memset(&joined.records[i], 0, sizeof(pdb_atom_record));
    joined.records[i].x = joined.coordinates[3 * i];
    joined.records[i].y = joined.coordinates[3 * i + 1];
    joined.records[i].z = joined.coordinates[3 * i + 2];
  }
  return joined;
}

// Leaves 1.0 at the nodes of the atoms' molecular volume, 0.0 elsewhere.
// The faces are zeroed before meshing so the mesh closes inside the box
// even where the atoms reach past it.
void map_molecular_volume(tk::WorkGrid& work, const JoinedAtoms& atoms, AtomRange range) {
  const float probe = vq_get_surface_probe_radius();
  const std::size_t first = static_cast<std::size_t>(range.first);
  // The same work grid serves all three volumes, so nodes left at 1 by the previous call must go
  // first or they would count towards this one.
  work.clear_values();
  work.clear_labels();
  // Each atom is mapped with its radius grown by the probe, which gives the region bounded by the
  // probe centres.
  map_named_spheres_to_grid(atoms.coordinates.data() + 3 * first, "coordinates", atoms.radii.data() + first,
                            work.grid, probe, range.count, 1.0F);
  grid_zero_faces(work.grid);
  tk::MarchingMesh mesh;
  mesh.mesh(work.grid, tk::kGridSurfaceLevel);
  // Without vertices there are no probe centres to carve with, and the nodes stay as mapped.
  if (mesh.vertex_count() == 0) return;
  // Moves the vertices onto the inflated spheres. The positions are copied only afterwards,
  // because the carving needs them as probe centres.
  snap_points_to_atoms(0, work.grid, mesh.vertices(), mesh.vertex_count(), nullptr, 0, atoms.records.data() + first,
                       atoms.radii.data() + first, range.count, nullptr, 0, nullptr, probe, 0);
  const std::vector<float> probe_centres = mesh.positions();
  // With no radii given, each sphere has the probe radius alone and writes 0. For an atom of
  // radius 1.7 and a probe of 1.4, the centres lie 3.1 out and the carving reaches back to 1.7.
  map_named_spheres_to_grid(probe_centres.data(), "coordinates", nullptr, work.grid, probe, mesh.vertex_count(),
                            0.0F);
}

}  // namespace

int vq_make_interface_grid(int molecule_a, int molecule_b, int* grid, float resolution) {
  if (grid == nullptr) {
    error_printf("vq_make_interface_grid: no place for the grid handle\n");
    return 0;
  }
  const std::optional<tk::MoleculeSpheres> a = tk::spheres_with_radii(molecule_a, "vq_make_interface_grid");
  // A molecule without atoms ends here with 0 and no queued error, since only failed reads are
  // reported by spheres_with_radii.
  if (!a || a->count == 0) return 0;
  const std::optional<tk::MoleculeSpheres> b = tk::spheres_with_radii(molecule_b, "vq_make_interface_grid");
  if (!b || b->count == 0) return 0;
  const JoinedAtoms atoms = join_atoms(*a, *b);
  tk::WorkGrid work;
  // The box is laid around a alone, so whatever part of b lies beyond the margin is cut off, and
  // swapping the two molecules can give a different grid.
  if (!tk::lay_work_grid(a->coordinates.data(), a->count, kInterfaceMargin, resolution, work,
                         "vq_make_interface_grid")) {
    return 0;
  }
  map_molecular_volume(work, atoms, {0, a->count});
  // A copy, because the next call overwrites work.values with the volume of b.
  std::vector<float> either = work.values;
  map_molecular_volume(work, atoms, {a->count, b->count});
  for (std::size_t i = 0; i < either.size(); ++i) either[i] = (either[i] > 0.0F || work.values[i] > 0.0F) ? 1.0F : 0.0F;
  map_molecular_volume(work, atoms, {0, a->count + b->count});
  for (std::size_t i = 0; i < either.size(); ++i) {
    // A node counts only when the complex fills it and neither molecule does: complex 1 with
    // either 0 gives 1, while complex 1 with either 1 gives 0. This last pass writes into
    // work.values, so work.grid carries the result into the new object.
    work.values[i] = (work.values[i] > 0.0F && either[i] == 0.0F) ? 1.0F : 0.0F;
  }
  if (grid_to_handle(&work.grid, grid) != 1) {
    error_printf("vq_make_interface_grid: no grid object can hold the interface\n");
    return 0;
  }
  return 1;
}
