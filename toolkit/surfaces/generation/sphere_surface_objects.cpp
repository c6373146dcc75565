// The molecule and array entries of the sphere surface generators: read the
// spheres, build, and store the result in a new surface object or hand the
// arrays out.
#include <optional>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/generation/molecule_spheres.h"
#include "toolkit/surfaces/generation/sphere_surface_arrays.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// Passed to store_surface when the spheres came from plain arrays, so that no source molecule is
// recorded.
constexpr int kNoSource = 0;

// A molecule's spheres, radii by element when it has none. Empty, with a
// queued error, when the molecule has no atoms or they cannot be read.
std::optional<tk::MoleculeSpheres> surfacing_spheres(int molecule, const char* routine) {
  tk::SphereProblem problem = tk::SphereProblem::kNone;
  // Passing true lets radii be assigned and stored in the molecule, so making a surface can change
  // a molecule that had none.
  std::optional<tk::MoleculeSpheres> spheres = tk::molecule_spheres(molecule, true, &problem);
  if (!spheres) {
    error_printf("%s: the atoms of molecule %d cannot be read\n", routine, molecule);
    return std::nullopt;
  }
  // molecule_spheres reports an empty molecule as a success, so it has to be turned away here to
  // get an error that names the molecule.
  if (spheres->count == 0) {
    error_printf("%s: molecule %d has no atoms\n", routine, molecule);
    return std::nullopt;
  }
  return spheres;
}

// The surface of a molecule's spheres; false, with a queued error, when the
// molecule gives none.
bool build_molecule_surface(const char* kind, float resolution, int molecule, tk::SphereSurfaceArrays& arrays,
                            const char* routine) {
  // Either step queues its own error under the caller's routine name, and the build is skipped
  // when there are no spheres.
  const std::optional<tk::MoleculeSpheres> spheres = surfacing_spheres(molecule, routine);
  return spheres && tk::build_sphere_surface(kind, spheres->coordinates.data(), spheres->radii.data(),
                                             spheres->count, resolution, arrays, routine);
}

// Creates the surface object and fills it from a finished build. The callers come here only after
// the build succeeded, so a refused build creates no object and leaves the caller's handle as it
// was.
int store_surface(const tk::SphereSurfaceArrays& arrays, float resolution, int source, const char* name,
                  int* surface) {
  const int handle = vq_make_surface();
  *surface = handle;
  vq_set_surface_resolution(resolution, handle);
  if (source != kNoSource) vq_set_surface_molecule(source, handle);
  vq_set_surface_name(name, handle);
  // The array setters take no length, so the counts are stored before the arrays they describe.
  vq_set_surface_vertex_count(arrays.vertex_count(), handle);
  vq_set_surface_triangle_count(arrays.triangle_count(), handle);
  // A build can succeed with nothing to mesh. The surface object then exists with counts of 0, and
  // the setters are not handed the data pointer of an empty vector.
  if (arrays.vertex_count() > 0) {
    vq_set_surface_vertices(arrays.positions.data(), handle);
    vq_set_surface_normals(arrays.normals.data(), handle);
    vq_set_surface_atoms(arrays.atoms.data(), handle);
  }
  if (arrays.triangle_count() > 0) vq_set_surface_triangles(arrays.triangles.data(), handle);
  return 1;
}

// Shared by the two molecule entries. The handle's place is checked before any work, and kind is
// used twice: it selects the build and becomes the name of the surface.
int surface_of_molecule(const char* kind, float resolution, int molecule, int* surface, const char* routine) {
  if (surface == nullptr) {
    error_printf("%s: no place for the surface handle\n", routine);
    return 0;
  }
  tk::SphereSurfaceArrays arrays;
  if (!build_molecule_surface(kind, resolution, molecule, arrays, routine)) return 0;
  return store_surface(arrays, resolution, molecule, kind, surface);
}

// The counterpart for caller-supplied spheres. Radii are used as given, with none assigned by
// element, and build_sphere_surface refuses null arrays or an n below 1.
int surface_of_arrays(const char* kind, const float* centres, const float* radii, int n, float resolution,
                      int* surface, const char* routine) {
  if (surface == nullptr) {
    error_printf("%s: no place for the surface handle\n", routine);
    return 0;
  }
  tk::SphereSurfaceArrays arrays;
  if (!tk::build_sphere_surface(kind, centres, radii, n, resolution, arrays, routine)) return 0;
  return store_surface(arrays, resolution, kNoSource, kind, surface);
}

// Shared by the two entries that return plain arrays for a molecule. No surface object is made.
int arrays_of_molecule(const char* kind, float resolution, int molecule, int* vertex_count, float** positions,
                       float** normals, int* triangle_count, std::int32_t** triangles, std::int32_t** vertex_atoms,
                       const char* routine) {
  // All six outputs are required, because hand_out_sphere_surface writes through each of them
  // without a test. Checking first also means that a refused call has allocated no result blocks.
  if (vertex_count == nullptr || positions == nullptr || normals == nullptr || triangle_count == nullptr ||
      triangles == nullptr || vertex_atoms == nullptr) {
    error_printf("%s: an output is missing\n", routine);
    return 0;
  }
  tk::SphereSurfaceArrays arrays;
  if (!build_molecule_surface(kind, resolution, molecule, arrays, routine)) return 0;
  // The blocks are copies, so they outlive the local arrays and belong to the caller from here on.
  tk::hand_out_sphere_surface(arrays, vertex_count, positions, normals, triangle_count, triangles, vertex_atoms);
  return 1;
}

}  // namespace

// The public entries below differ only in kind and in the routine name they pass down, which is
// the name a queued error shows.
int vq_make_molecular_surface(float resolution, int molecule, int* surface) {
  return surface_of_molecule("molecular", resolution, molecule, surface, "vq_make_molecular_surface");
}

int vq_make_accessible_surface(float resolution, int molecule, int* surface) {
  return surface_of_molecule("accessible", resolution, molecule, surface, "vq_make_accessible_surface");
}

// Resolution comes after the spheres here, whereas the molecule entries take it first. The surface
// has no source molecule.
int make_molecular_surface_from_arrays(const float* centres, const float* radii, int n, float resolution,
                                       int* surface) {
  return surface_of_arrays("molecular", centres, radii, n, resolution, surface, "make_molecular_surface_from_arrays");
}

int make_accessible_surface_from_arrays(const float* centres, const float* radii, int n, float resolution,
                                        int* surface) {
  return surface_of_arrays("accessible", centres, radii, n, resolution, surface,
                           "make_accessible_surface_from_arrays");
}

// Each entry of vertex_atoms is a 0-based index into the molecule's atoms in their stored order,
// one per vertex.
int make_molecular_surface_arrays(float resolution, int molecule, int* vertex_count, float** positions,
                                  float** normals, int* triangle_count, std::int32_t** triangles,
                                  std::int32_t** vertex_atoms) {
  return arrays_of_molecule("molecular", resolution, molecule, vertex_count, positions, normals, triangle_count,
                            triangles, vertex_atoms, "make_molecular_surface_arrays");
}

int make_accessible_surface_arrays(float resolution, int molecule, int* vertex_count, float** positions,
                                   float** normals, int* triangle_count, std::int32_t** triangles,
                                   std::int32_t** vertex_atoms) {
  return arrays_of_molecule("accessible", resolution, molecule, vertex_count, positions, normals, triangle_count,
                            triangles, vertex_atoms, "make_accessible_surface_arrays");
}
