#pragma once
// The extra potential term: the finite-difference Poisson-Boltzmann
// solvation energy and a surface-area energy with their gradients, from the
// toolkit's solver and area calculation. Books slot 24 and array 12 by
// assignment.

namespace vlt::engine {

struct Engine;

// Written on the engine's first evaluation of the term (the host builds one
// engine per process), in the directory of the run's files, where the host
// removes it with the unit: the molecule as the solver saw it, with a radius
// and a charge per atom.
inline constexpr const char* kInitialMoleculeFile = "initial.pdb";

void extra1(Engine& e);

}  // namespace vlt::engine
