#pragma once
// The weighted accessible surface area of the system, atom by atom, with
// its exact Cartesian derivatives: the arc method on every atom near an
// active atom, each radius grown by the probe.

#include <span>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

// Per-atom arrays are indexed from 1 like the engine's areas. total := the
// sum of weight x exposed area; area(i) := weight(i) x its exposed area;
// derivative(i) := d total / d position(i) (0 for inactive atoms).
void surface(Engine& e, double& total, std::span<double> area, std::span<Vector3> derivative,
             std::span<const double> radius, std::span<const double> weight, double probe);

}  // namespace vlt::engine
