// Measures of point sets and of a molecule's radii.

#include <algorithm>
#include <cmath>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit {

namespace {

// No contribution exceeds this (A^2), so one far point cannot swamp the mean.
constexpr float kClosestSearchStart = 100000.0f;

// No root is taken, since the search only compares distances and the mean is taken over squares.
float squared_distance(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

float closest_squared(const float* point, const float* reference, int count) {
  // The starting value doubles as the cap: a nearest point 400 A away has square 160000 and counts
  // as 100000.
  float best = kClosestSearchStart;
  for (int j = 0; j < count; ++j) best = std::min(best, squared_distance(point, reference + 3 * j));
  return best;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int rms_closest_distance(const float* reference, const float* probe, int count, float* result) {
  if (reference == nullptr || probe == nullptr || result == nullptr || count < 1) return 0;
  double sum = 0;
  // The one count applies to both sets, and the measure is not symmetric. Reference x = 0, 10 with
  // probe x = 0, 1 gives squares 0 and 1, about 0.71; swapped, they are 0 and 81, about 6.4.
  for (int i = 0; i < count; ++i) sum += tk::closest_squared(probe + 3 * i, reference, count);
  *result = static_cast<float>(std::sqrt(sum / count));
  return 1;
}

float molecule_max_radius(int handle) {
  const float* radii = vq_molecule_radii_pointer(handle);
  if (radii == nullptr) return 0.0f;
  const tk::molecule_record* record = tk::molecule_record_of(handle);
  // The loop below is bounded by atom_number, so it runs only when that count has been set and is
  // positive.
  if (record->atom_number_set == 0 || record->atom_number < 1) return 0.0f;
  float largest = 0.0f;
  for (int i = 0; i < record->atom_number; ++i) largest = std::max(largest, radii[i]);
  return largest;
}
