/*
 * Copies a molecule's atom count, coordinates and radii in that order, stopping at the first one
 * that cannot be read and naming it through the problem argument.
 */
#include "toolkit/surfaces/generation/molecule_spheres.h"

#include <cstddef>

#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

std::optional<MoleculeSpheres> molecule_spheres(int molecule, bool assign_radii, SphereProblem* problem) {
  SphereProblem ignored = SphereProblem::kNone;
  SphereProblem& why = problem != nullptr ? *problem : ignored;
  MoleculeSpheres spheres;
  if (vq_get_molecule_atom_number(&spheres.count, molecule) != 1 || spheres.count < 0) {
    why = SphereProblem::kNoCount;
    return std::nullopt;
  }
  // No atoms is a success with empty arrays, so callers have to test count themselves.
  if (spheres.count == 0) return spheres;
  spheres.coordinates.resize(3 * static_cast<std::size_t>(spheres.count));
  if (vq_has_molecule_coordinates(molecule) != 1 ||
      vq_get_molecule_coordinates(spheres.coordinates.data(), molecule) != 1) {
    why = SphereProblem::kNoCoordinates;
    return std::nullopt;
  }
  // This changes the molecule itself. The radii are asked for again below, so an assignment that
  // stored none still ends as kNoRadii.
  if (vq_has_molecule_radii(molecule) != 1 && assign_radii) assign_radii_by_element(molecule);
  spheres.radii.resize(static_cast<std::size_t>(spheres.count));
  if (vq_has_molecule_radii(molecule) != 1 || vq_get_molecule_radii(spheres.radii.data(), molecule) != 1) {
    why = SphereProblem::kNoRadii;
    return std::nullopt;
  }
  return spheres;
}

}  // namespace vlt::toolkit
