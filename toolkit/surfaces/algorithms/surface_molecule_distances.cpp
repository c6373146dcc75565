// Distances from a surface's vertices to the atom spheres of a molecule.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/generation/molecule_spheres.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

// The distance of a vertex when the molecule has no atom at all.
constexpr float kNoAtomDistance = 1.0e6F;

// Takes the smallest value of centre distance minus radius over the atoms, so the result is
// signed: a point 3.0 from the centre of a sphere of radius 1.7 gives 1.3, and a point 1.0 from it
// gives -0.7. With overlapping spheres the lowest value wins, even when another centre is closer.
float sphere_distance(const Vec3& p, const MoleculeSpheres& atoms) {
  // Starting here also caps the result: a point farther than this from each sphere gets the same
  // value as one measured against no atoms.
  float best = kNoAtomDistance;
  for (std::size_t i = 0; i < static_cast<std::size_t>(atoms.count); ++i) {
    const Vec3 d = minus(p, Vec3{atoms.coordinates[3 * i], atoms.coordinates[3 * i + 1],
                                 atoms.coordinates[3 * i + 2]});
    best = std::min(best, std::sqrt(dot(d, d)) - atoms.radii[i]);
  }
  return best;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_surface_to_molecule_distance(int surface, int molecule) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const std::optional<tk::MoleculeSpheres> atoms = tk::molecule_spheres(molecule, true, nullptr);
  const std::optional<tk::MeshView> mesh = tk::measured_mesh(surface, "vq_surface_to_molecule_distance");
  // A molecule with zero atoms is not a failure here as long as molecule_spheres returns a value;
  // its vertices then get kNoAtomDistance.
  if (!atoms || !mesh || mesh->vertex_count == 0) {
    std::fputs("problems loading up surface and molecule in vq_surface_to_molecule_distance\n", stdout);
    return 0;
  }
  std::vector<float> distances(static_cast<std::size_t>(mesh->vertex_count));
  // Starts at 0, so the printed maximum is never negative, even when all vertices lie inside
  // spheres and the stored distances are below 0.
  float largest = 0.0F;
  for (int v = 0; v < mesh->vertex_count; ++v) {
    distances[static_cast<std::size_t>(v)] = tk::sphere_distance(mesh->vertex(v), *atoms);
    largest = std::max(largest, distances[static_cast<std::size_t>(v)]);
  }
  vq_set_surface_distance(distances.data(), surface);
  vq_printf(surface, "maximum distance is %f\n", static_cast<double>(largest));
  return 1;
}
