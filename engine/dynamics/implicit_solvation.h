#pragma once
// The non-bonded and generalized-Born solvation term of runs without
// mutation that use a Born-radius model (SOLVATE ONION, STILL, HCT, ACE):
// Lennard-Jones, Coulomb and polarization energies in one pair loop, a
// non-polar term per atom, and the chain rule through the Born radii.

namespace vlt::engine {

struct Engine;

void esolv1(Engine& e);        // the entry
void esolv1_pairs(Engine& e);  // the pair loop, with each charge's self term
void esolv1_polar(Engine& e);  // the chain rule through the Born radii

}  // namespace vlt::engine
