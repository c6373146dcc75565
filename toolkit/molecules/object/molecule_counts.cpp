// The molecule's single numbers: the caller's spare integer, the atom count
// and the bond count, each with its set flag.

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

using R = molecule_record;

// Pairs a value with its flag through member pointers, so that one has, get and set function
// serves each count below.
struct CountField {
  std::int32_t molecule_record::*value;
  std::int32_t molecule_record::*flag;
};

constexpr CountField kSpareInt{&R::spare_int, &R::spare_int_set};
constexpr CountField kAtomNumber{&R::atom_number, &R::atom_number_set};
constexpr CountField kBondNumber{&R::bond_number, &R::bond_number_set};

// Hands back the flag itself, so -1 for a handle that fails the check stays distinct from 0 for a
// count not set.
int has_count(const CountField& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  return record == nullptr ? -1 : record->*field.flag;
}

int get_count(const CountField& field, int* value, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  // Without a set flag the caller's variable is left untouched, so it must not be read after a
  // return of 0.
  if (value == nullptr || record->*field.flag == 0) return 0;
  *value = record->*field.value;
  return 1;
}

// Takes whatever integer it is given; a count with a lower limit has to be tested by its caller
// before it gets here.
int set_count(const CountField& field, int value, int handle) {
  molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  record->*field.value = value;
  record->*field.flag = 1;
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Zero and negative numbers are valid here, which is why the flag and not the value tells whether
// one was stored.
int vq_set_molecule_spare_int(int value, int handle) { return tk::set_count(tk::kSpareInt, value, handle); }
int vq_has_molecule_spare_int(int handle) { return tk::has_count(tk::kSpareInt, handle); }
int vq_get_molecule_spare_int(int* value, int handle) { return tk::get_count(tk::kSpareInt, value, handle); }

// A negative count would size every per-atom array negatively.
int vq_set_molecule_atom_number(int n, int handle) {
  // The handle is tested before n, so a bad handle gives -1 even when n is negative too.
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (n < 0) return 0;
  tk::set_count(tk::kAtomNumber, n, handle);
  // A mask holds one entry per atom of the earlier count, so it is dropped here, even if n equals
  // the old number. Set the atom number first and the mask after it.
  record->atom_mask_set = 0;
  return 1;
}
int vq_has_molecule_atom_number(int handle) { return tk::has_count(tk::kAtomNumber, handle); }
int vq_get_molecule_atom_number(int* n, int handle) { return tk::get_count(tk::kAtomNumber, n, handle); }

// The bond array's extent is three times this number, so b = 5 makes it 15 integers; 0 is accepted
// and gives an empty extent.
int vq_set_molecule_bond_number(int b, int handle) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  if (b < 0) return 0;
  return tk::set_count(tk::kBondNumber, b, handle);
}
int vq_has_molecule_bond_number(int handle) { return tk::has_count(tk::kBondNumber, handle); }
int vq_get_molecule_bond_number(int* b, int handle) { return tk::get_count(tk::kBondNumber, b, handle); }
