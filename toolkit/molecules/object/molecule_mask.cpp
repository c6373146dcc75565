// The atom mask: one selection value per atom, 0 for an atom left out. A
// combination into an absent mask starts from one that selects every atom.

#include <algorithm>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using molecule_fields::kAtomMask;

// Applies combine entry by entry to the stored mask and the caller's values, which must hold one
// integer per atom. Returns -1 for a bad handle and 0 when there are no values or no atoms.
template <class Combine>
int combine_mask(const int* values, Combine combine, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (values == nullptr || record->atom_number < 1) return 0;
  // Copied out so that the loops below need not go through record after the table call.
  const int n = record->atom_number;
  const auto count = table_count(n, sizeof(std::int32_t));
  if (!count) return 0;
  // Asked before the allocation, while the record and array still show whether a mask was in
  // force.
  const bool had_mask = field_values(kAtomMask, *record, handle).has_value();
  void* old = field_array(handle, kAtomMask.array_name, record->atom_mask);
  auto* mask = static_cast<std::int32_t*>(malloc_Z_array(handle, *count, sizeof(std::int32_t), "atom_mask", old));
  // Old entries count only if a mask was set and the table returned the same block. Otherwise the
  // contents mean nothing yet, and every atom starts as selected.
  if (!had_mask || mask != old) std::fill(mask, mask + n, 1);
  for (int i = 0; i < n; ++i) mask[i] = combine(mask[i], values[i]);
  molecule_record& moved = *molecule_record_of(handle);
  moved.atom_mask = mask;
  moved.atom_mask_set = 1;
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_set_molecule_atom_mask(const int* values, int handle) { return tk::set_field(tk::kAtomMask, values, handle); }
int vq_has_molecule_atom_mask(int handle) { return tk::has_field(tk::kAtomMask, handle); }
int vq_get_molecule_atom_mask(int* values, int handle) { return tk::get_field(tk::kAtomMask, values, handle); }
int vq_get_molecule_atom_mask_entry(int* value, int index, int handle) {
  return tk::get_field_entry(tk::kAtomMask, value, index, handle);
}
int vq_set_molecule_atom_mask_entry(int value, int index, int handle) {
  return tk::set_field_entry(tk::kAtomMask, value, index, true, handle);
}
int* vq_molecule_atom_mask_pointer(int handle) { return tk::field_pointer(tk::kAtomMask, handle); }

// The operation is bitwise on whole integers: 1 with 3 gives 1, but 1 with 2 gives 0.
int vq_and_molecule_atom_mask(const int* values, int handle) {
  return tk::combine_mask(
      values, [](int mask, int value) { return mask & value; }, handle);
}
// The result is reduced to 0 or 1, so a stored 5 becomes 1. With no mask set, the start is all
// ones and stays so; to build up a selection by this call, store a mask of zeros first.
int vq_or_molecule_atom_mask(const int* values, int handle) {
  return tk::combine_mask(
      values, [](int mask, int value) { return mask != 0 || value != 0 ? 1 : 0; }, handle);
}
// Atoms with a nonzero value are dropped and the others keep their mask value: values 0, 1, 0 on
// an absent mask give 1, 0, 1.
int vq_and_not_molecule_atom_mask(const int* values, int handle) {
  return tk::combine_mask(
      values, [](int mask, int value) { return value != 0 ? 0 : mask; }, handle);
}

// No mask counts as all atoms selected, matching the starting point of the combinations. The
// extraction compares this result with the atom number to decide whether a plain copy will do.
int vq_count_molecule_masked_atoms(int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->atom_number <= 0) return 0;
  const auto mask = tk::field_values(tk::kAtomMask, *record, handle);
  if (!mask) return record->atom_number;
  return static_cast<int>(std::count_if(mask->begin(), mask->end(), [](std::int32_t value) { return value != 0; }));
}
