#pragma once
// The atoms as the toolkit takes them: single precision, counted from 0,
// names as 4-byte NUL-terminated texts back to back.

#include <vector>

namespace vlt::engine {

struct Engine;

struct SolverMolecule {
  int count = 0;
  std::vector<float> xyz;      // x, y, z per atom, Angstrom
  std::vector<float> charges;  // electron units
  std::vector<float> radii;    // Angstrom
  std::vector<char> names;
};

// The solver's radius of an element, Angstrom (0 for atomic number 0).
float solverRadius(int atomic_number);

// Charges come from the charge sites, which are in ascending atom order;
// an atom without a site is neutral.
SolverMolecule solverMolecule(const Engine& e);

}  // namespace vlt::engine
