/*
 * Turns spheres into a triangle mesh by way of a work grid. The probe-inflated spheres are mapped
 * as 1, meshed, and the vertices snapped onto them, which gives the accessible surface and an atom
 * for each vertex. For the molecular surface those vertices then serve as probe centres: they
 * carve the same grid, which is meshed a second time, and atoms are passed on through the nearest
 * centre. Both routes end in finish_arrays, which computes normals from the final positions. The
 * result stays in vectors until it is copied into tracked blocks for the caller.
 */
#include "toolkit/surfaces/generation/sphere_surfaces.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"
#include "toolkit/surfaces/generation/sphere_surface_arrays.h"
#include "toolkit/surfaces/generation/surface_work_grid.h"

namespace vlt::toolkit {
namespace {

constexpr float kSurfaceMargin = 6.0F;
// Halfway between the 1 mapped into the spheres and the 0 written by the carving.
constexpr float kSurfaceLevel = 0.5F;

// The snapping step prints under a molecule handle of its own.
class TemporaryMolecule {
 public:
  TemporaryMolecule() : handle_(vq_make_molecule()) {}
  ~TemporaryMolecule() { vq_delete_molecule(handle_); }
  // Not copyable, since two owners of one handle would delete the molecule twice.
  TemporaryMolecule(const TemporaryMolecule&) = delete;
  TemporaryMolecule& operator=(const TemporaryMolecule&) = delete;
  int handle() const { return handle_; }

 private:
  int handle_;
};

// Records for the snapping step, zeroed except for the position. The i-th record matches the i-th
// sphere, so the indices that come back also index the caller's arrays.
std::vector<pdb_atom_record> atom_records_at(const float* centres, int n) {
  std::vector<pdb_atom_record> atoms(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    std::memset(&atoms[i], 0, sizeof(pdb_atom_record));
    atoms[i].x = centres[3 * i];
    atoms[i].y = centres[3 * i + 1];
    atoms[i].z = centres[3 * i + 2];
  }
  return atoms;
}

// Must come after the vertices have been moved, because positions are copied and normals computed
// here. atoms needs one entry per mesh vertex: SphereSurfaceArrays takes its vertex count from the
// length of that array.
void finish_arrays(const MarchingMesh& mesh, std::vector<std::int32_t> atoms, SphereSurfaceArrays& out) {
  out.positions = mesh.positions();
  out.triangles = mesh.corner_indices();
  out.atoms = std::move(atoms);
  out.normals.assign(out.positions.size(), 0.0F);
  vertex_normals_from_faces(out.positions.data(), mesh.vertex_count(), out.triangles.data(), mesh.triangle_count(),
                            out.normals.data());
}

// Carves every node within the probe radius of an accessible vertex (a
// probe centre) out of the inflated spheres; what stays is the region the
// probe cannot enter, meshed again and put onto the probe spheres.
void build_molecular_part(WorkGrid& work, const MarchingMesh& accessible, const std::vector<std::int32_t>& probe_atoms,
                          float resolution, float probe, SphereSurfaceArrays& out) {
  const std::vector<float> probe_centres = accessible.positions();
  const int probe_count = accessible.vertex_count();
  // Only the labels are reset. The values have to stay, as the carving below works on the inflated
  // spheres already mapped there.
  work.clear_labels();
  if (probe_count > 0) {
    // Null radii make every sphere exactly the probe radius, and 0.0 overwrites the 1 of the nodes
    // it covers.
    map_named_spheres_to_grid(probe_centres.data(), "coordinates", nullptr, work.grid, probe, probe_count, 0.0F);
  }
  MarchingMesh molecular;
  molecular.mesh(work.grid, kSurfaceLevel);
  std::vector<std::int32_t> nearest(static_cast<std::size_t>(molecular.vertex_count()), 0);
  if (probe_count > 0 && molecular.vertex_count() > 0) {
    // Here the probe centres take the place of atoms, so nearest holds indices of accessible
    // vertices and not of the caller's spheres.
    assign_vertices_to_atoms(molecular.vertices(), molecular.vertex_count(), probe_centres.data(), probe_count,
                             resolution, probe, nearest.data());
  }
  std::vector<std::int32_t> atoms(nearest.size(), 0);
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    const std::int32_t centre = nearest[i];
    // Goes from molecular vertex to probe centre to atom: if vertex 7 is nearest to centre 3 and
    // probe_atoms[3] is 12, atoms[7] becomes 12. An index outside the centres leaves atom 0.
    if (centre >= 0 && centre < probe_count) atoms[i] = probe_atoms[static_cast<std::size_t>(centre)];
  }
  finish_arrays(molecular, std::move(atoms), out);
}

template <class T>
T* tracked_copy(const std::vector<T>& values) {
  // An empty array still gets a block of one zeroed element, so the caller can free every output
  // the same way whatever the counts are.
  const std::size_t count = values.empty() ? 1 : values.size();
  auto* block = static_cast<T*>(vq_memory_calloc(count, sizeof(T)));
  if (!values.empty()) std::memcpy(block, values.data(), values.size() * sizeof(T));
  return block;
}

}  // namespace

bool build_sphere_surface(const char* kind, const float* centres, const float* radii, int n, float resolution,
                          SphereSurfaceArrays& out, const char* routine) {
  // Tested before anything else, because n is later cast to an unsigned size and the arrays are
  // read without further checks.
  if (n < 1 || centres == nullptr || radii == nullptr) {
    error_printf("%s: no spheres to surface (%d)\n", routine, n);
    return false;
  }
  WorkGrid work;
  if (!lay_work_grid(centres, n, kSurfaceMargin, resolution, work, routine)) return false;
  // Read once, so that mapping, snapping and carving all use the same radius.
  const float probe = vq_get_surface_probe_radius();
  // Radius and probe add up: an atom of 1.7 with a probe of 1.4 fills the nodes within 3.1 of its
  // centre.
  map_named_spheres_to_grid(centres, "coordinates", radii, work.grid, probe, n, 1.0F);

  const TemporaryMolecule printer;
  MarchingMesh accessible;
  accessible.mesh(work.grid, kSurfaceLevel);
  const std::vector<pdb_atom_record> atoms = atom_records_at(centres, n);
  std::vector<std::int32_t> vertex_atoms(static_cast<std::size_t>(accessible.vertex_count()), 0);
  // With no vertices the snapping is skipped and the build goes on. An empty mesh is still a
  // success, with counts of 0.
  if (accessible.vertex_count() > 0) {
    // Does two things the later steps rely on: it moves the vertices onto the inflated spheres and
    // records in vertex_atoms which sphere each one belongs to.
    snap_points_to_atoms(printer.handle(), work.grid, accessible.vertices(), accessible.vertex_count(), nullptr, 0,
                         atoms.data(), radii, n, nullptr, 0, vertex_atoms.data(), probe, 0);
  }
  // The whole word: "accessibleX" or "access" build the molecular surface.
  if (kind != nullptr && std::strcmp(kind, "accessible") == 0) {
    finish_arrays(accessible, std::move(vertex_atoms), out);
  } else {
    // Carves the grid mapped above, so it must not be cleared or mapped anew in between. A null
    // kind also ends up here.
    build_molecular_part(work, accessible, vertex_atoms, resolution, probe, out);
  }
  return true;
}

void hand_out_sphere_surface(const SphereSurfaceArrays& arrays, int* vertex_count, float** positions,
                             float** normals, int* triangle_count, std::int32_t** triangles,
                             std::int32_t** vertex_atoms) {
  *vertex_count = arrays.vertex_count();
  *triangle_count = arrays.triangle_count();
  *positions = tracked_copy(arrays.positions);
  *normals = tracked_copy(arrays.normals);
  *triangles = tracked_copy(arrays.triangles);
  *vertex_atoms = tracked_copy(arrays.atoms);
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int make_surface_from_spheres(const char* kind, const float* centres, const float* radii, int n, float resolution,
                              int* vertex_count, float** positions, float** normals, int* triangle_count,
                              std::int32_t** triangles, std::int32_t** vertex_atoms) {
  // Checked before the build, since the results are later written through all six pointers. A
  // refused call leaves the outputs unwritten.
  if (vertex_count == nullptr || positions == nullptr || normals == nullptr || triangle_count == nullptr ||
      triangles == nullptr || vertex_atoms == nullptr) {
    error_printf("%s: an output is missing\n", "make_surface_from_spheres");
    return 0;
  }
  tk::SphereSurfaceArrays arrays;
  if (!tk::build_sphere_surface(kind, centres, radii, n, resolution, arrays, "make_surface_from_spheres")) return 0;
  tk::hand_out_sphere_surface(arrays, vertex_count, positions, normals, triangle_count, triangles, vertex_atoms);
  return 1;
}

// The two entries below fix the kind and forward the rest, so errors queued on the way carry the
// name make_surface_from_spheres.
int molecular_surface_arrays_from_spheres(const float* centres, const float* radii, int n, float resolution,
                                          int* vertex_count, float** positions, float** normals,
                                          int* triangle_count, std::int32_t** triangles,
                                          std::int32_t** vertex_atoms) {
  return make_surface_from_spheres("molecular", centres, radii, n, resolution, vertex_count, positions, normals,
                                   triangle_count, triangles, vertex_atoms);
}

int accessible_surface_arrays_from_spheres(const float* centres, const float* radii, int n, float resolution,
                                           int* vertex_count, float** positions, float** normals,
                                           int* triangle_count, std::int32_t** triangles,
                                           std::int32_t** vertex_atoms) {
  return make_surface_from_spheres("accessible", centres, radii, n, resolution, vertex_count, positions, normals,
                                   triangle_count, triangles, vertex_atoms);
}
