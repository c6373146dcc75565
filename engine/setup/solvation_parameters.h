#pragma once
// Chooses the implicit-solvent model from the SOLVATE key line and fills
// the per-atom solvation parameters.

namespace vlt::engine {

struct Engine;

void ksolv(Engine& e);

}  // namespace vlt::engine
