// Axis-aligned boxes of point sets and of atom records.

#include <algorithm>
#include <array>

#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit {

namespace {

using Position = std::array<float, 3>;

// Both corners start at the first position, so at least one is needed.
template <class PositionOf>
int bounding_box(int n, PositionOf position_of, float* minimum, float* maximum) {
  // The count is checked before position_of(0) runs, so an empty set never reads its first
  // element.
  if (n < 1 || minimum == nullptr || maximum == nullptr) return 0;
  // Starting from a real position instead of zero keeps the origin out of the box: x values 2, 5,
  // 3 give 2 to 5, where a zero start would give 0 to 5.
  Position low = position_of(0);
  Position high = low;
  for (int i = 1; i < n; ++i) {
    const Position p = position_of(i);
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  // Both corners stay in locals until every position has been read, so the outputs may overlap the
  // input.
  std::copy(low.begin(), low.end(), minimum);
  std::copy(high.begin(), high.end(), maximum);
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int points_bounding_box(const float* points, int n, float* minimum, float* maximum) {
  // Only the array is checked here, because the lambda reads through it; bounding_box checks the
  // count and the corners.
  if (points == nullptr) return 0;
  return tk::bounding_box(
      n,
      [points](int i) {
        return tk::Position{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
      },
      minimum, maximum);
}

int pdb_array_bounding_box(const pdb_atom_record* records, int n, float* minimum, float* maximum) {
  if (records == nullptr) return 0;
  return tk::bounding_box(
      n,
      [records](int i) {
        return tk::Position{records[i].x, records[i].y, records[i].z};
      },
      minimum, maximum);
}
