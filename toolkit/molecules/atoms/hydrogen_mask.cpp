// Hydrogens out of the atom mask: by element code where the molecule has
// codes, else by the first letter of each atom name.

#include <algorithm>
#include <cstring>
#include <span>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/atoms/atom_masks.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using molecule_fields::kAtomMask;
using molecule_fields::kAtomNames;
using molecule_fields::kElement;

bool is_hydrogen_letter(char c) { return c == 'H' || c == 'h'; }

// Entries are only cleared, never set, so atoms already masked out stay out. codes must hold at
// least as many entries as the mask.
void clear_by_codes(std::span<const char> codes, std::span<std::int32_t> mask) {
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (is_hydrogen_letter(codes[i])) mask[i] = 0;
}

// Atoms past the end of the stored names keep their mask values.
void clear_by_names(std::span<const char> names, std::span<std::int32_t> mask) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < mask.size() && offset < names.size(); ++i) {
    if (is_hydrogen_letter(names[offset])) mask[i] = 0;
    const void* end = std::memchr(names.data() + offset, '\0', names.size() - offset);
    // A name without a NUL is the last one, so there is no next name to step to.
    if (end == nullptr) break;
    // One past the NUL: after "HB2" at offset 0 the next name starts at 4.
    offset = static_cast<std::size_t>(static_cast<const char*>(end) - names.data()) + 1;
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_mask_out_molecule_hydrogens(int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->atom_number_set == 0 || record->atom_number < 1) return 0;
  // Only the presence of codes is kept. The codes or names are fetched again after the mask array
  // is allocated, so that no view taken before the allocation is used after it.
  const bool has_codes = tk::field_values(tk::kElement, *record, handle).has_value();
  if (!has_codes && !tk::stored_names(tk::kAtomNames, *record, handle)) return 0;
  const int n = record->atom_number;
  // Read before the record is changed, because atom_mask_set becomes 1 below whether or not there
  // was a mask.
  const bool had_mask = tk::field_values(tk::kAtomMask, *record, handle).has_value();
  void* old = tk::field_array(handle, tk::kAtomMask.array_name, record->atom_mask);
  // The present array is offered for reuse; the pointer that comes back tells whether it was
  // taken.
  auto* data = static_cast<std::int32_t*>(malloc_Z_array(handle, n, sizeof(std::int32_t), "atom_mask", old));
  if (data == nullptr) return 0;
  const std::span<std::int32_t> mask(data, static_cast<std::size_t>(n));
  // Earlier mask values survive only when the same array comes back. A first mask or a different
  // array starts with every atom selected, since the clearing steps below write nothing but zeros.
  if (!had_mask || data != old) std::fill(mask.begin(), mask.end(), 1);
  // The record is looked up again after the allocation, and the older pointer is not used from
  // here on.
  tk::molecule_record& moved = *tk::molecule_record_of(handle);
  moved.atom_mask = data;
  moved.atom_mask_set = 1;
  if (has_codes)
    tk::clear_by_codes(*tk::field_values(tk::kElement, moved, handle), mask);
  else
    tk::clear_by_names(*tk::stored_names(tk::kAtomNames, moved, handle), mask);
  return 1;
}
