// How far atoms reach beyond a grid shrunk by a margin, in nodes per axis:
// the room a grid would have to grow by to hold them.

#include <algorithm>
#include <cstdint>

#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/spheres/sphere_mapping.h"

namespace vlt::toolkit {

namespace {

// trunc(distance / spacing) + 1 when positive, else 0.
int nodes_beyond(float distance, float spacing) {
  // The quotient is cut toward zero and one node is added: 2.6 A at spacing 0.5 is 5.2, cut to 5,
  // giving 6. An exact fit also gets the extra node: 1.0 at 0.5 gives 3.
  const auto steps = checked_truncation(distance / spacing);
  // Without a truncated value the sign of the distance decides: a positive one saturates at the
  // largest int, anything else counts as no overhang.
  if (!steps) return distance > 0.0F ? 0x7FFFFFFF : 0;
  // Widened to 64 bits before the addition, so a step count at the top of the int range cannot
  // overflow; the minimum below brings it back into int.
  const std::int64_t nodes = std::int64_t{*steps} + 1;
  return nodes > 0 ? static_cast<int>(std::min<std::int64_t>(nodes, 0x7FFFFFFF)) : 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int sphere_overhang(const pdb_atom_record* atoms, const float* radii, plain_grid grid, float margin, int first,
                    int count, int* overhang_x, int* overhang_y, int* overhang_z) {
  // count is the end index, not a number of atoms: first 2 with count 5 covers atoms 2, 3 and 4.
  if (atoms == nullptr || radii == nullptr || first < 0 || first >= count || overhang_x == nullptr ||
      overhang_y == nullptr || overhang_z == nullptr) {
    tk::refuse_grid_call("sphere_overhang", "needs atoms, radii, first < count and the three results");
    return 0;
  }
  int* const results[3] = {overhang_x, overhang_y, overhang_z};
  for (int axis = 0; axis < 3; ++axis) {
    const auto coordinate = [&](int atom) {
      const pdb_atom_record& record = atoms[atom];
      return axis == 0 ? record.x : axis == 1 ? record.y : record.z;
    };
    // The extremes start from the first atom, not from 0, so a group far from the origin is not
    // stretched to include it.
    float high = coordinate(first) + radii[first];
    float low = coordinate(first) - radii[first];
    for (int atom = first + 1; atom < count; ++atom) {
      if (coordinate(atom) + radii[atom] > high) high = coordinate(atom) + radii[atom];
      if (coordinate(atom) - radii[atom] < low) low = coordinate(atom) - radii[atom];
    }
    // A positive margin moves both walls inward: corners 0 and 10 with margin 1 leave 1 to 9.
    const float upper = tk::grid_high_corner(grid, axis) - margin;
    const float lower = tk::grid_low_corner(grid, axis) + margin;
    int overhang = 0;
    if (high > upper) overhang = tk::nodes_beyond(high - upper, grid.spacing);
    // The larger of the two sides is kept, not their sum, so one number per axis covers the worse
    // side.
    if (low < lower) {
      const int below = tk::nodes_beyond(lower - low, grid.spacing);
      if (below > overhang) overhang = below;
    }
    *results[axis] = overhang;
  }
  return 1;
}
