/*
 * Adds a Born-radius surface term to the solvation energy atom by atom, and its derivative to the
 * chain sums.
 */
#include "engine/dynamics/nonpolar_solvation.h"

#include <numbers>

#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {

void nonpolarBornTerm(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  double& energy = e.energy_components.slot[slot::solvation];
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const double b = s.born_radius[at(i)];
    // The radius is a divisor below.
    if (b == 0.0) continue;
    const double r = s.radius[at(i)];
    const double grown = r + kWaterProbe;
    const double ratio = r / b;
    const double ratio3 = ratio * ratio * ratio;
    const double term = 4.0 * std::numbers::pi * s.surface_coefficient[at(i)] * grown * grown * ratio3 * ratio3;
    energy += term;
    // The term varies as b to the power -6, so its derivative is -6 term / b.
    s.born_chain_sum[at(i)] += -6.0 * term / b;
  }
}

}  // namespace vlt::engine
