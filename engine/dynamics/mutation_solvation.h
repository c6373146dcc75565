#pragma once
// The implicit solvation of mutation runs that use a Born-radius model: the
// non-polar term and the generalized-Born polarization over the charged
// sites; the mutating non-bonded term has booked the pair energies.

namespace vlt::engine {

struct Engine;

void esolv_old(Engine& e);

}  // namespace vlt::engine
