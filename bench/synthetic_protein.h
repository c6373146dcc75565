#pragma once
// The two systems the Poisson-Boltzmann benchmark solves: a Born ion and a
// protein-sized synthetic molecule, both centred on the origin.

#include <vector>

namespace vlt_bench {

struct PbAtom {
  float x = 0.0F, y = 0.0F, z = 0.0F;  // Angstrom
  float radius = 0.0F;                 // Angstrom
  float charge = 0.0F;                 // e
};

// One atom of radius 2 A and charge +1 at the origin.
std::vector<PbAtom> bornIon();

// atoms on a jittered cubic lattice filling a sphere at liquid density (one
// atom per 10 A^3), radii 1.5-1.9 A, partial charges of 0.2-0.5 e of either
// sign shifted to a net charge of net_charge; the same atoms for the same
// seed. Centred so that the box around the atoms' spheres has its centre at
// the origin.
std::vector<PbAtom> syntheticProtein(int atoms, float net_charge, unsigned seed);

float netCharge(const std::vector<PbAtom>& atoms);

}  // namespace vlt_bench
