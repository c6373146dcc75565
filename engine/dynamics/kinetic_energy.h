#pragma once
// The kinetic energy of the active atoms, which every integrator reports.

#include <vector>

#include "engine/dynamics/atom_ranges.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {

inline constexpr double kAccelerationToEnergy = 0.002390057361376673;  // amu Angstrom^2/ps^2 to kcal/mol

// kcal/mol; inactive atoms do not move and carry none. Summed on the
// threads over the fixed atom ranges, which are then added in order: the
// bits follow the atoms alone, and a system of one range keeps the
// serial loop's.
inline double kineticEnergy(Engine& e) {
  std::vector<double> range_sums(at(e.atom_coordinates.count / kAtomsPerTask + 1), 0.0);
  forAtomRanges(e, kAtomsPerTask, [&](int first, int last) {
    double sum = 0.0;
    for (int i = first; i <= last; ++i) {
      if (e.active_atoms.flag[at(i)] == 0) continue;
      const Vector3& v = e.motion_arrays.velocity[at(i)];
      sum += e.atom_identities.mass[at(i)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    range_sums[at((first - 1) / kAtomsPerTask)] = sum;
  });
  double sum = 0.0;
  for (const double range_sum : range_sums) sum += range_sum;
  return 0.5 * kAccelerationToEnergy * sum;
}

}  // namespace vlt::engine
