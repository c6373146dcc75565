#pragma once
// The effective Born radius of every atom for the current coordinates, by
// the implicit-solvent model of the solvation set-up.

#include "engine/setup/solvation_areas.h"

namespace vlt::engine {

struct Engine;

enum class BornModel { none, onion, still, hct, ace };

BornModel bornModel(const SolvationArrays& s);

// Fills born_radius of atoms 1 to n; a model that is none of the four
// leaves it as it was.
void born(Engine& e);

}  // namespace vlt::engine
