#pragma once
// The atoms of a molecule as the Gaussian shape descriptions read them:
// coordinates, radii (by element when the molecule has none), element codes
// when hydrogens are to be told apart and bonds (by distance when the
// molecule has none). Every array is checked against the atom count.

#include <vector>

namespace vlt::toolkit {

struct ShapeAtoms {
  int count = 0;
  std::vector<float> coordinates;  // x, y, z per atom
  std::vector<float> radii;
  std::vector<char> elements;  // empty unless asked for
  std::vector<int> bonds;      // atom pairs, both atoms valid; empty unless asked for
};

// 1 read; 0 for a molecule without atoms, coordinates or radii, or (with
// elements asked for) without derivable element codes, which also queues a
// warning.
int read_shape_atoms(int molecule, bool with_elements, bool with_bonds, ShapeAtoms& atoms);

// Whether atom i takes part: a positive radius and, when hydrogens are
// dropped, an element other than hydrogen.
bool shape_atom_qualifies(const ShapeAtoms& atoms, int i, bool drop_hydrogens);

}  // namespace vlt::toolkit
