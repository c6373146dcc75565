// Bonds: b triples of first atom, second atom (0-based) and bond order.

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace tk = vlt::toolkit;
using vlt::toolkit::molecule_fields::kBonds;

// The field covers three integers per bond, taken from the record's bond number, so that number
// has to be set before the array: 4 bonds mean 12 integers.
int vq_set_molecule_bonds(const int* bonds, int handle) { return tk::set_field(kBonds, bonds, handle); }
int vq_has_molecule_bonds(int handle) { return tk::has_field(kBonds, handle); }
int vq_get_molecule_bonds(int* bonds, int handle) { return tk::get_field(kBonds, bonds, handle); }
// In the flat array bond 2 fills entries 6, 7 and 8, its order last.
int vq_get_molecule_bond_entry(int* value, int index, int handle) {
  return tk::get_field_entry(kBonds, value, index, handle);
}
// The value goes on as given; nothing here compares an atom index with the atom count.
int vq_set_molecule_bond_entry(int value, int index, int handle) {
  return tk::set_field_entry(kBonds, value, index, false, handle);
}
int vq_get_molecule_bonds_length(int handle) { return tk::field_length(kBonds, handle); }
int vq_get_molecule_bonds_size_text(char* buffer, int handle) { return tk::field_size_text(kBonds, buffer, handle); }
