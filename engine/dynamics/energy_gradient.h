#pragma once
// The total potential energy and its Cartesian gradient: clears the per-term
// accumulators, runs every switched-on term in a fixed order and sums them.

#include <span>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

// derivs[i] receives the gradient of atom i, 1 to n (derivs[0] unused;
// derivs.size() must exceed n).
void gradient(Engine& e, double& energy, std::span<Vector3> derivs);

}  // namespace vlt::engine
