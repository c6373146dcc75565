#pragma once
// The non-bonded term of mutation runs (DELTAG): the pair energies of the
// mutating regions scaled by their couplings, with the free-energy sums.
// Pairs within one region count at full strength; pairs of a mutated
// region with the environment are scaled by that region's couplings (the
// van der Waals part through a soft core); pairs of the mutate-in with the
// mutate-out region are never evaluated.

namespace vlt::engine {

struct Engine;

// The entry: with FAST-CHANGE the current couplings first move to this
// step's place between the lower and the upper state; then enbn1muc when
// NEIGHBOR-LIST is on, else enbn1mua.
void enbn1mut(Engine& e);
// Every pair of atom groups.
void enbn1mua(Engine& e);
// The group pairs of the neighbour list, rebuilt every NEIGHBOR-FREQ
// steps, with the fast path for pairs of FAST-WATER molecules.
void enbn1muc(Engine& e);

}  // namespace vlt::engine
