#pragma once
// The plain non-bonded term: Lennard-Jones and charge-charge energies of
// every pair in one pass, with the gradient, the pair virial and the
// intermolecular energy.

namespace vlt::engine {

struct Engine;

void enbn1(Engine& e);   // the entry
void enbn1a(Engine& e);  // the pair loop

}  // namespace vlt::engine
