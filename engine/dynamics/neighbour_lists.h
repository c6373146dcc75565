#pragma once
// The group neighbour list of free-energy runs, and the method of lights.

#include <span>

namespace vlt::engine {

struct Engine;

void makenlist(Engine& e);
// Sorts n points along each axis and finds each point's window within the
// cutoff of the current taper coefficients. x, y, z hold the points from
// index 1 and are rewritten with the wrapped (and replicated) points.
void lights(Engine& e, int n, std::span<double> x, std::span<double> y, std::span<double> z);

}  // namespace vlt::engine
