// Selections from name patterns and the mask operations built on them.

#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/atoms/atom_masks.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

// The comparison is exact and case-sensitive; any other word gives nullptr, which the caller turns
// into its warning.
const PackedNames* names_for_field(std::string_view field) {
  if (field == "name") return &molecule_fields::kAtomNames;
  if (field == "residue") return &molecule_fields::kResidueNames;
  if (field == "chain") return &molecule_fields::kChainNames;
  return nullptr;
}

// The text at offset up to its NUL, never past the stored bytes; the empty
// text once the names end (names stored for fewer atoms than there are).
std::string_view text_at(std::span<const char> names, std::size_t offset) {
  // Also keeps names.size() - offset below from wrapping round to a huge unsigned length.
  if (offset >= names.size()) return {};
  const char* start = names.data() + offset;
  const void* end = std::memchr(start, '\0', names.size() - offset);
  // A last name stored without its NUL runs to the end of the stored bytes.
  const std::size_t length =
      end == nullptr ? names.size() - offset : static_cast<std::size_t>(static_cast<const char*>(end) - start);
  return {start, length};
}

// Only the first occurrence counts, and it must end the name or be followed
// by a blank: CA selects "CA", "NCA" and " CA " but not "CAB" or "CA2".
bool name_matches(std::string_view name, std::string_view pattern) {
  // Later occurrences are not tried: pattern C in "CAC" is found at 0, where an A follows, so the
  // name is refused although it also ends in C.
  const std::size_t at = name.find(pattern);
  if (at == std::string_view::npos) return false;
  const std::size_t after = at + pattern.size();
  return after == name.size() || name[after] == ' ';
}

// Names lie one after another with a NUL between them, so atom i is reached only by stepping over
// all names before it.
void select_names(std::span<const char> names, std::string_view pattern, std::span<int> selection) {
  std::size_t offset = 0;
  for (int& selected : selection) {
    // An empty stored name and the end of the names both read as empty text, and an empty pattern
    // matches empty text. This flag keeps atoms without a stored name unselected in that case.
    const bool present = offset < names.size();
    const std::string_view name = text_at(names, offset);
    selected = present && name_matches(name, pattern) ? 1 : 0;
    // The 1 steps over the NUL. With the bytes of "CA" and "N" the offsets run 0, 3, 5; a third
    // atom finds 5 equal to the size and gets 0.
    offset += name.size() + 1;
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The atom count comes first because it sizes the selection, and the names are found before
// anything is allocated. The result is stored through out only at the end, so the early returns
// leave it as it was.
int vq_get_atom_mask_from_string(const char* field, const char* pattern, int** out, int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n <= 0) {
    warning_printf("problem reading molecule (no atoms) in vq_get_atom_mask_from_string\n");
    return 0;
  }
  // A null field is caught here because a string_view must not be built from a null pointer.
  const tk::PackedNames* kind = field == nullptr ? nullptr : tk::names_for_field(field);
  const tk::molecule_record* record = tk::molecule_record_of(handle);
  const auto names = kind == nullptr ? std::nullopt : tk::stored_names(*kind, *record, handle);
  if (!names) {
    warning_printf("can not discern based upon %s in molecule object in vq_get_atom_mask_from_string\n",
                   field == nullptr ? "" : field);
    return 0;
  }
  // Tested before the allocation, so no array is made that could not be handed to the caller.
  if (pattern == nullptr || out == nullptr) return 0;
  auto* selection = static_cast<int*>(vq_memory_calloc(static_cast<std::size_t>(n), sizeof(int)));
  tk::select_names(*names, pattern, std::span<int>(selection, static_cast<std::size_t>(n)));
  *out = selection;
  return 1;
}

// The selection is only a work array: it is made, ANDed into the mask and freed here, so the
// caller owns nothing afterwards.
int and_mask_by_field(const char* field, const char* pattern, int handle) {
  int* selection = nullptr;
  const int made = vq_get_atom_mask_from_string(field, pattern, &selection, handle);
  if (made != 1) return made;
  vq_and_molecule_atom_mask(selection, handle);
  vq_memory_free(selection);
  return made;
}

int and_mask_by_atom_name(const char* pattern, int handle) { return and_mask_by_field("name", pattern, handle); }
int and_mask_by_residue_name(const char* pattern, int handle) { return and_mask_by_field("residue", pattern, handle); }
int and_mask_by_chain_name(const char* pattern, int handle) { return and_mask_by_field("chain", pattern, handle); }

// Two selections are needed because the atom name alone cannot tell an alpha carbon from a calcium
// ion. Atom CA in residue ALA is set by the first and kept by the second, as "ALA" does not
// contain CA; atom CA in residue CA is set and then cleared. The set must come before the and-not,
// since it replaces the mask and would bring the ions back.
int mask_ca_atoms(int handle) {
  int* carbons = nullptr;
  const int made = vq_get_atom_mask_from_string("name", "CA", &carbons, handle);
  if (made == 1) {
    vq_set_molecule_atom_mask(carbons, handle);
    vq_memory_free(carbons);
  }
  int* calcium = nullptr;
  if (vq_get_atom_mask_from_string("residue", "CA", &calcium, handle) == 1) {
    vq_and_not_molecule_atom_mask(calcium, handle);
    vq_memory_free(calcium);
  }
  return made;
}
