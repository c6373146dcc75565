#pragma once
// The implicit solvation of mutation runs that use a Born-radius model: the
// non-polar term and the generalized-Born polarization over the charged
// sites; the mutating non-bonded term has booked the pair energies.

namespace vlt::engine {

struct Engine;

void esolv_old(Engine& e);        // the entry
void esolv_old_pairs(Engine& e);  // the polarization of every site pair, a site with itself included
void esolv_old_polar(Engine& e);  // the chain rule through the Born radii

}  // namespace vlt::engine
