/*
 * Counts the atoms whose element code is not H and copies out their coordinates. Both operations
 * first make sure the molecule has codes, deriving them from the atom names if needed, so even a
 * count can add element codes to the molecule.
 */
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace {

// The atom count of a molecule that has codes or can be given them; 0 after
// the warning that says why not.
int atoms_with_codes(int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n < 1) {
    push_warning("no atoms in molecule for heavy atom count\n");
    return 0;
  }
  if (vq_has_molecule_element(handle) != 1 && assign_elements_from_names(handle) != 1) {
    push_warning("no element list could be made, cant distinquish hydrogens");
    return 0;
  }
  return n;
}

bool is_heavy(int atom, int handle) {
  // An atom whose entry cannot be read counts as not heavy.
  char code = 'H';
  return vq_get_molecule_element_entry(&code, atom, handle) == 1 && code != 'H';
}

}  // namespace

int count_heavy_atoms(int* count, int handle) {
  // Cleared before the checks, so a failed call leaves 0 and not an old number.
  if (count != nullptr) *count = 0;
  const int n = atoms_with_codes(handle);
  if (n == 0 || count == nullptr) return 0;
  for (int atom = 0; atom < n; ++atom)
    if (is_heavy(atom, handle)) ++*count;
  return 1;
}

int get_heavy_atom_coordinates(float* xyz, int handle) {
  const int n = atoms_with_codes(handle);
  if (n == 0 || xyz == nullptr) return 0;
  int copied = 0;
  for (int atom = 0; atom < n; ++atom) {
    if (!is_heavy(atom, handle)) continue;
    // Heavy atoms are packed without gaps: if atoms 0 and 2 are heavy, atom 2 goes to xyz[3] to
    // xyz[5]. The caller's array needs three floats per heavy atom.
    for (int axis = 0; axis < 3; ++axis) vq_get_molecule_coordinate(xyz + 3 * copied + axis, 3 * atom + axis, handle);
    ++copied;
  }
  return copied;
}
