/*
 * Reads an item's centre and radius out of five array layouts, so that the measuring and marking
 * loops need no case per kind. The kind decides how the untyped items pointer is cast, so it must
 * match the array, and the index must lie below count.
 */
#include "toolkit/grids/spheres/sphere_items.h"

#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

bool is_sphere_kind(int kind) { return kind >= kSphereKindAtoms && kind <= kSphereKindDoubles; }

ItemCentre item_centre(const SphereItems& set, std::int64_t index) {
  switch (set.kind) {
    case kSphereKindAtoms: {
      const pdb_atom_record& atom = static_cast<const pdb_atom_record*>(set.items)[index];
      return {atom.x, atom.y, atom.z};
    }
    case kSphereKindSpheres: {
      // Four floats per sphere: item 2 starts at element 8 and has its r at element 11.
      const float* sphere = static_cast<const float*>(set.items) + 4 * index;
      return {sphere[0], sphere[1], sphere[2]};
    }
    case kSphereKindDoubles: {
      const double* point = static_cast<const double*>(set.items) + 3 * index;
      return {point[0], point[1], point[2]};
    }
    default: {
      // Coordinates and points share this layout. An unknown kind lands here too, so kinds have to
      // be checked beforehand.
      const float* point = static_cast<const float*>(set.items) + 3 * index;
      return {point[0], point[1], point[2]};
    }
  }
}

float item_radius(const SphereItems& set, std::int64_t index, bool use_radii) {
  if (set.kind == kSphereKindSpheres) return set.probe_radius + static_cast<const float*>(set.items)[4 * index + 3];
  if (use_radii && set.radii != nullptr) return set.probe_radius + set.radii[index];
  return set.probe_radius;
}

// Each text takes an int and then a double, so a 64-bit count must be cast before printing. The
// null for an unknown kind must not be used as a format.
const char* mapping_message(int kind) {
  switch (kind) {
    case kSphereKindSpheres: return "mapping %d spheres to grid with probe radius of %f\n";
    case kSphereKindPoints: return "mapping %d points to grid with probe radius of %f\n";
    case kSphereKindAtoms: return "mapping %d atoms to grid with probe radius of %f\n";
    case kSphereKindCoordinates: return "mapping %d coordinates to grid with probe radius of %f\n";
    case kSphereKindDoubles: return "mapping %d double precision coordinates to grid with probe radius of %f\n";
    default: return nullptr;
  }
}

}  // namespace vlt::toolkit
