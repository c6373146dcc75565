#pragma once
// The engine's random numbers: a seeded shuffled generator, normal deviates,
// unit vectors and Maxwell-Boltzmann speeds.

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

// Uniform in (0, 1).
double random(Engine& e);
// Standard normal deviate.
double random_normal(Engine& e);
// A random direction of length 1.
void random_unit_vector(Engine& e, Vector3& v);
// A speed (Angstrom/ps) drawn for an atom of this mass (amu) at this temperature (K).
double maxwell(Engine& e, double mass, double temperature);

}  // namespace vlt::engine
