/*
 * Reads a molecule's spheres for the grid-surface operations without assigning radii, turns the
 * reason for a failed read into a queued error, and detaches a surface record from its source
 * molecule.
 */
#include "toolkit/surfaces/generation/grid_surfaces_internal.h"

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

std::optional<MoleculeSpheres> spheres_with_radii(int molecule, const char* routine) {
  SphereProblem problem = SphereProblem::kNone;
  std::optional<MoleculeSpheres> spheres = molecule_spheres(molecule, false, &problem);
  if (spheres) return spheres;
  // Passing false above means absent radii are not filled in by element, so they get a message of
  // their own.
  if (problem == SphereProblem::kNoRadii) {
    error_printf("%s: molecule %d has no radii\n", routine, molecule);
  } else {
    error_printf("%s: the atoms of molecule %d cannot be read\n", routine, molecule);
  }
  return std::nullopt;
}

void clear_surface_source(int surface) {
  surface_record* record = surface_record_of(surface);
  if (record == nullptr) return;
  record->molecule = 0;
  record->molecule_set = 0;
}

}  // namespace vlt::toolkit
