#pragma once
// The plain non-bonded term: Lennard-Jones and charge-charge energies of
// every pair in one pass, with the gradient, the pair virial and the
// intermolecular energy.

namespace vlt::engine {

struct Engine;

void enbn1(Engine& e);   // the entry
void enbn1a(Engine& e);  // the pair loop

// What every non-bonded term does first and last: its energy slots and
// gradient arrays cleared, and, when the cutoff needs cell replicas, the
// notice on unit 0 that only the nearest image was taken.
void clearNonbondedOutputs(Engine& e);
void noteReplicas(Engine& e);

}  // namespace vlt::engine
