#pragma once
// Bond and distance constraints held by RATTLE.

#include <span>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

// Builds the constraint list from the key lines.
void shakeup(Engine& e);
// Positions after the drift; previous_x/y/z hold those before it (1-based).
void rattle(Engine& e, double dt, std::span<const double> previous_x, std::span<const double> previous_y,
            std::span<const double> previous_z);
// The same with the previous positions as the integrators keep them.
void rattle(Engine& e, double dt, std::span<const Vector3> previous);
// Velocities after the second half kick.
void rattle2(Engine& e, double dt);

}  // namespace vlt::engine
