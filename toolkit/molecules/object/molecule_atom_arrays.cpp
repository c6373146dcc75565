// The per-atom arrays of n values each: residue and sequence numbers, atom
// types, element codes, radii and charges.

#include <algorithm>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using namespace molecule_fields;

// Every value is looked at; 1 when any is not exactly 0.
int any_nonzero(const ArrayField<float>& field, int handle) {
  // A set field whose array is shorter than the atom number now asks for counts as unset and gives
  // 0.
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto values = field_values(field, *record, handle);
  if (!values) return 0;
  int nonzero = 0;
  // Compared with !=, so -0.0 counts as zero and a NaN as non-zero.
  for (const float value : *values) nonzero |= value != 0.0f ? 1 : 0;
  return nonzero;
}

// 1 when unset or every value is exactly 0.
int all_zero(const ArrayField<float>& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto values = field_values(field, *record, handle);
  // An unset field gives 1 here and 0 in any_nonzero, so for a valid molecule the two results are
  // always opposite; for a bad handle both are -1.
  if (!values) return 1;
  return std::all_of(values->begin(), values->end(), [](float value) { return value == 0.0f; }) ? 1 : 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The atom number must be set first: it decides how many values are copied from the caller, and
// below 1 the call returns 0.
int vq_set_molecule_residue_number(const int* values, int handle) {
  return tk::set_field(tk::kResidueNumber, values, handle);
}
// Returns the flag alone. It stays set when the atom number grows past the stored array, although
// the getters then return 0.
int vq_has_molecule_residue_number(int handle) { return tk::has_field(tk::kResidueNumber, handle); }
// No size is passed, so the caller's buffer must hold one value per atom.
int vq_get_molecule_residue_number(int* values, int handle) {
  return tk::get_field(tk::kResidueNumber, values, handle);
}
int vq_get_molecule_residue_number_entry(int* value, int index, int handle) {
  return tk::get_field_entry(tk::kResidueNumber, value, index, handle);
}
// `false` means that no array is made: on a molecule without residue numbers this returns 0, and
// the whole array has to be stored first.
int vq_set_molecule_residue_number_entry(int value, int index, int handle) {
  return tk::set_field_entry(tk::kResidueNumber, value, index, false, handle);
}
// Gives the current atom number, not the stored length: values stored for 10 atoms report 12 once
// the atom number is 12, while reading them returns 0.
int vq_get_molecule_residue_number_length(int handle) { return tk::field_length(tk::kResidueNumber, handle); }
// The buffer must have room for the text and its terminator.
int vq_get_molecule_residue_number_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kResidueNumber, buffer, handle);
}

int vq_set_molecule_sequence_number(const int* values, int handle) {
  return tk::set_field(tk::kSequenceNumber, values, handle);
}
int vq_has_molecule_sequence_number(int handle) { return tk::has_field(tk::kSequenceNumber, handle); }
int vq_get_molecule_sequence_number(int* values, int handle) {
  return tk::get_field(tk::kSequenceNumber, values, handle);
}
int vq_get_molecule_sequence_number_entry(int* value, int index, int handle) {
  return tk::get_field_entry(tk::kSequenceNumber, value, index, handle);
}
// Like residue numbers, single entries can be changed only after the whole array is stored.
int vq_set_molecule_sequence_number_entry(int value, int index, int handle) {
  return tk::set_field_entry(tk::kSequenceNumber, value, index, false, handle);
}
int vq_get_molecule_sequence_number_length(int handle) { return tk::field_length(tk::kSequenceNumber, handle); }
int vq_get_molecule_sequence_number_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kSequenceNumber, buffer, handle);
}

int vq_set_molecule_atom_type(const int* values, int handle) { return tk::set_field(tk::kAtomType, values, handle); }
int vq_has_molecule_atom_type(int handle) { return tk::has_field(tk::kAtomType, handle); }
int vq_get_molecule_atom_type(int* values, int handle) { return tk::get_field(tk::kAtomType, values, handle); }
int vq_get_molecule_atom_type_entry(int* value, int index, int handle) {
  return tk::get_field_entry(tk::kAtomType, value, index, handle);
}
// `true` lets an unset field start as zeros: setting entry 3 of five atoms to 7 gives 0, 0, 0, 7,
// 0 and marks all the types as set. The index is checked first, so a bad one makes no array.
int vq_set_molecule_atom_type_entry(int value, int index, int handle) {
  return tk::set_field_entry(tk::kAtomType, value, index, true, handle);
}
int vq_get_molecule_atom_type_length(int handle) { return tk::field_length(tk::kAtomType, handle); }
int vq_get_molecule_atom_type_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kAtomType, buffer, handle);
}
// NULL for a bad handle, an unset field or an array too short for the atom number. Writes through
// the pointer change the molecule directly.
int* vq_molecule_atom_type_pointer(int handle) { return tk::field_pointer(tk::kAtomType, handle); }

// Exactly one byte per atom is copied; a zero byte is a value like any other and ends nothing.
int vq_set_molecule_element(const char* codes, int handle) { return tk::set_field(tk::kElement, codes, handle); }
int vq_has_molecule_element(int handle) { return tk::has_field(tk::kElement, handle); }
int vq_get_molecule_element(char* codes, int handle) { return tk::get_field(tk::kElement, codes, handle); }
int vq_get_molecule_element_entry(char* code, int index, int handle) {
  return tk::get_field_entry(tk::kElement, code, index, handle);
}
// Only the low byte is kept, so 262 is stored as 6. Where char is signed, 200 reads back as -56.
int vq_set_molecule_element_entry(int value, int index, int handle) {
  return tk::set_field_entry(tk::kElement, static_cast<char>(value & 0xFF), index, true, handle);
}
int vq_get_molecule_element_length(int handle) { return tk::field_length(tk::kElement, handle); }
int vq_get_molecule_element_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kElement, buffer, handle);
}

int vq_set_molecule_radii(const float* radii, int handle) { return tk::set_field(tk::kRadii, radii, handle); }
int vq_has_molecule_radii(int handle) { return tk::has_field(tk::kRadii, handle); }
int vq_get_molecule_radii(float* radii, int handle) { return tk::get_field(tk::kRadii, radii, handle); }
int vq_get_molecule_radius(float* value, int index, int handle) {
  return tk::get_field_entry(tk::kRadii, value, index, handle);
}
// The first radius set on a molecule without radii leaves the other atoms at 0, yet the whole
// field then counts as set.
int vq_set_molecule_radius(float value, int index, int handle) {
  return tk::set_field_entry(tk::kRadii, value, index, true, handle);
}
int vq_get_molecule_radii_length(int handle) { return tk::field_length(tk::kRadii, handle); }
int vq_get_molecule_radii_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kRadii, buffer, handle);
}
float* vq_molecule_radii_pointer(int handle) { return tk::field_pointer(tk::kRadii, handle); }
// -1 for a bad handle is also true in a plain condition, so callers should compare with 1.
int vq_molecule_has_nonzero_radii(int handle) { return tk::any_nonzero(tk::kRadii, handle); }
// 1 does not show that radii are stored, since an unset field gives it too; vq_has_molecule_radii
// tells the two apart.
int vq_molecule_radii_all_zero(int handle) { return tk::all_zero(tk::kRadii, handle); }

int vq_set_molecule_charges(const float* charges, int handle) { return tk::set_field(tk::kCharges, charges, handle); }
int vq_has_molecule_charges(int handle) { return tk::has_field(tk::kCharges, handle); }
int vq_get_molecule_charges(float* charges, int handle) { return tk::get_field(tk::kCharges, charges, handle); }
int vq_get_molecule_charge(float* value, int index, int handle) {
  return tk::get_field_entry(tk::kCharges, value, index, handle);
}
// Unlike vq_set_molecule_radius, this makes no array and returns 0 while the charges are unset.
int vq_set_molecule_charge(float value, int index, int handle) {
  return tk::set_field_entry(tk::kCharges, value, index, false, handle);
}
int vq_get_molecule_charges_length(int handle) { return tk::field_length(tk::kCharges, handle); }
int vq_get_molecule_charges_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kCharges, buffer, handle);
}
float* vq_molecule_charges_pointer(int handle) { return tk::field_pointer(tk::kCharges, handle); }
// Looks at single values, not their sum: charges of +1 and -1 give 1 although the molecule is
// neutral.
int vq_molecule_has_nonzero_charges(int handle) { return tk::any_nonzero(tk::kCharges, handle); }
int vq_molecule_charges_all_zero(int handle) { return tk::all_zero(tk::kCharges, handle); }
