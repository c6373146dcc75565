#pragma once
// The exposed surface area of one atom's sphere among the spheres of all
// other atoms, exact by the arc method.

#include <span>

namespace vlt::engine {

struct Engine;

// radius: one value per atom, 1-based (radius[0] unused; 0.0: the atom
// takes no part). Returns the area of atom ir in square Angstrom.
void surfatom(Engine& e, int ir, double& area, std::span<const double> radius);

}  // namespace vlt::engine
