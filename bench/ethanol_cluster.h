#pragma once
// A cluster of united-atom ethanols in vacuum: a solute of a few hundred
// atoms for timing the engine with the Poisson-Boltzmann term.

#include <string>

namespace vlt_bench {

// The parameter text of united-atom ethanol (four atom types, one torsion).
const std::string& ethanolParameters();

// side^3 ethanols on a cubic lattice 5 Angstrom apart, as coordinate text.
std::string ethanolCluster(int side);

// The atoms of ethanolCluster(side).
int ethanolClusterAtoms(int side);

}  // namespace vlt_bench
