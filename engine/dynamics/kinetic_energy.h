#pragma once
// The kinetic energy of the active atoms, which every integrator reports.

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {

inline constexpr double kAccelerationToEnergy = 0.002390057361376673;  // amu Angstrom^2/ps^2 to kcal/mol

// kcal/mol; inactive atoms do not move and carry none.
inline double kineticEnergy(const Engine& e) {
  double sum = 0.0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (e.active_atoms.flag[at(i)] == 0) continue;
    const Vector3& v = e.motion_arrays.velocity[at(i)];
    sum += e.atom_identities.mass[at(i)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return 0.5 * kAccelerationToEnergy * sum;
}

}  // namespace vlt::engine
