// Boxes and centring of a molecule's current coordinates.

#include <algorithm>
#include <span>

#include "toolkit/molecules/geometry/geometry_work_arrays.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit {

namespace {

// Encloses whole spheres, not just their centres. The loop runs over the radii, so xyz needs three
// floats for each of them.
void radii_box(std::span<const float> xyz, std::span<const float> radii, float* minimum, float* maximum) {
  Point3 low{}, high{};
  for (std::size_t atom = 0; atom < radii.size(); ++atom)
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const float c = xyz[3 * atom + axis];
      const float below = c - radii[atom];
      const float above = c + radii[atom];
      // The extremes may come from different atoms: centres at x = 0 and 1 with radii 2 and 1.5
      // give low -2 from the first and high 2.5 from the second.
      low[axis] = atom == 0 ? below : std::min(low[axis], below);
      high[axis] = atom == 0 ? above : std::max(high[axis], above);
    }
  std::copy(low.begin(), low.end(), minimum);
  std::copy(high.begin(), high.end(), maximum);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int molecule_bounding_box(int handle, float* minimum, float* maximum, int with_radii) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto atoms = tk::molecule_atoms(handle);
  if (!atoms || minimum == nullptr || maximum == nullptr) return 0;
  const auto radii = tk::field_values(tk::molecule_fields::kRadii, *record, handle);
  // A molecule without radii falls through to the box of bare centres, and the result does not
  // tell the caller which of the two was made.
  if (with_radii != 0 && radii) {
    tk::radii_box(atoms->xyz, *radii, minimum, maximum);
    return 1;
  }
  return points_bounding_box(atoms->xyz.data(), atoms->n, minimum, maximum);
}

int molecule_bounding_box_with_radii(int handle, float* minimum, float* maximum) {
  // The result is dropped here, so a caller that must notice a bad handle or missing coordinates
  // has to call molecule_bounding_box itself.
  molecule_bounding_box(handle, minimum, maximum, 1);
  return 1;
}

int molecule_bounding_box_points(int handle, float* minimum, float* maximum) {
  molecule_bounding_box(handle, minimum, maximum, 0);
  return 1;
}

int centre_molecule_coordinates(int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  const int n = record->atom_number;
  // This pointer is written through below, so the molecule's coordinates change in place; no
  // transform is stored for the move.
  float* xyz = vq_molecule_coordinates_pointer(handle);
  if (n < 1 || xyz == nullptr) return 0;
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < 3 * n; ++i) sum[i % 3] += xyz[i];
  const double inverse = 1.0 / n;
  // The mean is complete before any coordinate is changed: x values 1, 2, 6 have mean 3 and become
  // -2, -1, 3.
  const float mean[3] = {static_cast<float>(sum[0] * inverse), static_cast<float>(sum[1] * inverse),
                         static_cast<float>(sum[2] * inverse)};
  for (int i = 0; i < 3 * n; ++i) xyz[i] -= mean[i % 3];
  return 1;
}
