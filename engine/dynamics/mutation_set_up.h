#pragma once
// What the mutating non-bonded term needs of a mutation run's set-up, checked
// once the atom groups exist, so that a unit it cannot evaluate stops before
// the first step rather than giving wrong energies.

namespace vlt::engine {

struct Engine;

// Refuses, through the fatal stop: a neighbour list with a rebuild interval
// below 1; an atom group whose atoms lie in two regions; a FAST-WATER
// molecule that is not three consecutive atoms in one group, an oxygen
// bonded to the two hydrogens that follow it, or whose classes and charges
// differ from the first FAST-WATER molecule's (the fast path takes its
// constants from that one). The messages name the atom.
void checkMutatingNonbonded(Engine& e);

}  // namespace vlt::engine
