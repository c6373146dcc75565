#pragma once
// Atom records at a position, the rest of the record zero, for the tests
// that only place atoms.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt_test {

inline pdb_atom_record atom_at(float x, float y, float z) {
  pdb_atom_record atom{};
  atom.x = x;
  atom.y = y;
  atom.z = z;
  return atom;
}

}  // namespace vlt_test
