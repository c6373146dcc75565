// Packed per-atom names (atom, residue and chain names): n NUL-terminated
// texts back to back, their byte total standing as the set flag. Look-ups
// walk the texts within the byte total only, so names stored for fewer atoms
// than the molecule now has read as missing rather than past the array.

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using namespace molecule_fields;

// Where the text after the one at `offset` begins; nullopt when the text has
// no NUL before the end.
std::optional<std::size_t> next_text(std::span<const char> names, std::size_t offset) {
  // An offset at the end means that no text is left; the test also covers an empty span, so memchr
  // has at least one byte to search.
  if (offset >= names.size()) return std::nullopt;
  const void* end = std::memchr(names.data() + offset, '\0', names.size() - offset);
  if (end == nullptr) return std::nullopt;
  // With the names "N\0CA\0C\0", an offset of 2 finds the NUL at 4 and gives 5, where "C" begins.
  // After the last text the result equals names.size(), which the next call turns away.
  return static_cast<std::size_t>(static_cast<const char*>(end) - names.data()) + 1;
}

// The index-th text, without its NUL; nullopt when the texts end first.
std::optional<std::string_view> packed_text(std::span<const char> names, int index) {
  // There is no index of starts, so reaching a name costs a walk over the ones before it. A
  // negative index would act like 0 here; indexed_name turns it away before the call.
  std::size_t offset = 0;
  for (int i = 0; i < index; ++i) {
    const auto next = next_text(names, offset);
    if (!next) return std::nullopt;
    offset = *next;
  }
  const auto end = next_text(names, offset);
  if (!end) return std::nullopt;
  // *end lies one past the NUL, hence the extra 1 taken off. For index 1 of "N\0CA\0C\0" the
  // offset is 2 and *end is 5, giving 5 - 2 - 1 = 2 characters, "CA".
  return std::string_view(names.data() + offset, *end - offset - 1);
}

// Replaces all names of one kind at once: -1 for a bad handle, 0 when refused, 1 when stored. The
// atom count must be in place first, as it alone says how many texts are read from the caller's
// pointer.
int set_names(const PackedNames& field, const char* names, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (names == nullptr) return 0;
  std::int64_t total = 0;
  // The running total doubles as the offset of the next text. For three atoms named N, CA and C it
  // goes 2, 5, 7.
  for (int i = 0; i < record->atom_number; ++i) total += static_cast<std::int64_t>(std::strlen(names + total)) + 1;
  // Each text adds at least 1 for its NUL, so a zero total means there are no atoms. The field
  // then becomes unset and no array is asked for.
  if (total == 0) {
    molecule_record_of(handle)->*field.bytes = 0;
    return 1;
  }
  // This comes before the array is touched, so a refused size leaves the names stored earlier as
  // they were.
  const auto bytes = table_count(total, 1);
  if (!bytes) return 0;
  void* data = obtain_field_array(handle, field.array_name, record->*field.data, *bytes, 1);
  // The record is looked up again after the array call rather than written through the earlier
  // pointer, so the code does not rely on the record having stayed in place.
  molecule_record& moved = *molecule_record_of(handle);
  std::memcpy(data, names, static_cast<std::size_t>(*bytes));
  moved.*field.data = static_cast<char*>(data);
  moved.*field.bytes = *bytes;
  return 1;
}

int has_names(const PackedNames& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  return record->*field.bytes != 0 ? 1 : 0;
}

// Copies the packed texts as one block. With no names to give it still returns 1 and leaves the
// buffer untouched, so a caller tells the two cases apart through has_names or names_bytes.
int get_names(const PackedNames& field, char* buffer, int size, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (buffer == nullptr || size < 0) return 0;
  const auto names = stored_names(field, *record, handle);
  if (!names) return 1;
  // A size below the byte total cuts the block there, possibly in the middle of a text and without
  // a closing NUL.
  std::memcpy(buffer, names->data(), std::min(static_cast<std::size_t>(size), names->size()));
  return 1;
}

// Two limits apply: the index must belong to a current atom, and the stored texts must reach that
// far. The view points into the stored array, so it is for use before the names are changed.
std::optional<std::string_view> indexed_name(const PackedNames& field, const molecule_record& record, int index,
                                             int handle) {
  if (index < 0 || index >= record.atom_number) return std::nullopt;
  const auto names = stored_names(field, record, handle);
  if (!names) return std::nullopt;
  return packed_text(*names, index);
}

// Gives 0 for a missing name, where get_names gives 1. The copy needs name_length bytes to include
// the NUL; a smaller size yields just the leading characters.
int get_name(const PackedNames& field, char* buffer, int index, int size, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (buffer == nullptr || size < 0) return 0;
  const auto name = indexed_name(field, *record, index, handle);
  if (!name) return 0;
  // The text is followed by its NUL in the packed names.
  std::memcpy(buffer, name->data(), std::min(static_cast<std::size_t>(size), name->size() + 1));
  return 1;
}

// One count serves all three kinds, as it is the number of atoms and not the number of texts
// stored.
int name_count(int handle) {
  const molecule_record* record = checked_molecule(handle);
  return record == nullptr ? -1 : record->atom_number;
}

int names_bytes(const PackedNames& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  return record == nullptr ? -1 : record->*field.bytes;
}

// Counts the NUL, so a stored empty name gives 1 and a missing one gives 0.
int name_length(const PackedNames& field, int index, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto name = indexed_name(field, *record, index, handle);
  return name ? static_cast<int>(name->size()) + 1 : 0;
}

// Names missing at the end of the texts get the byte total as their offset.
int name_offsets(const PackedNames& field, int* offsets, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (offsets == nullptr) return 0;
  const auto names = stored_names(field, *record, handle);
  if (!names) return 0;
  // Even without atoms one offset is written, so the caller's array needs room for at least one
  // int.
  if (record->atom_number <= 0) {
    offsets[0] = 0;
    return 1;
  }
  std::size_t offset = 0;
  for (int i = 0; i < record->atom_number; ++i) {
    offsets[i] = static_cast<int>(offset);
    // Once the texts run out, the offset stays at the byte total. With "CA\0N\0" and three atoms
    // the offsets are 0, 3 and 5.
    offset = next_text(*names, offset).value_or(names->size());
  }
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_set_molecule_atom_names(const char* names, int handle) { return tk::set_names(tk::kAtomNames, names, handle); }
// Zeroing the byte total is enough to unset the names, since it is their set flag. The pointer and
// the named array are left alone here.
int vq_clear_molecule_atom_names(int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  record->atom_names_bytes = 0;
  return 1;
}
int vq_has_molecule_atom_names(int handle) { return tk::has_names(tk::kAtomNames, handle); }
int vq_get_molecule_atom_names(char* buffer, int size, int handle) {
  return tk::get_names(tk::kAtomNames, buffer, size, handle);
}
int vq_get_molecule_atom_name(char* buffer, int index, int size, int handle) {
  return tk::get_name(tk::kAtomNames, buffer, index, size, handle);
}
int vq_get_molecule_atom_name_count(int handle) { return tk::name_count(handle); }
int vq_get_molecule_atom_names_bytes(int handle) { return tk::names_bytes(tk::kAtomNames, handle); }
int vq_get_molecule_atom_name_length(int index, int handle) { return tk::name_length(tk::kAtomNames, index, handle); }
int vq_get_molecule_atom_name_offsets(int* offsets, int handle) {
  return tk::name_offsets(tk::kAtomNames, offsets, handle);
}
// Hands out the stored array itself, not a copy, and only when stored_names accepts it; a null
// result can therefore mean a bad handle or no names.
char* vq_molecule_atom_names_pointer(int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return nullptr;
  return tk::stored_names(tk::kAtomNames, *record, handle) ? record->atom_names : nullptr;
}

// Residue names are also packed one per atom, so atoms of the same residue each carry their own
// copy of its name.
int vq_set_molecule_residue_names(const char* names, int handle) {
  return tk::set_names(tk::kResidueNames, names, handle);
}
int vq_has_molecule_residue_names(int handle) { return tk::has_names(tk::kResidueNames, handle); }
int vq_get_molecule_residue_names(char* buffer, int size, int handle) {
  return tk::get_names(tk::kResidueNames, buffer, size, handle);
}
int vq_get_molecule_residue_name(char* buffer, int index, int size, int handle) {
  return tk::get_name(tk::kResidueNames, buffer, index, size, handle);
}
int vq_get_molecule_residue_name_count(int handle) { return tk::name_count(handle); }
int vq_get_molecule_residue_names_bytes(int handle) { return tk::names_bytes(tk::kResidueNames, handle); }
int vq_get_molecule_residue_name_length(int index, int handle) {
  return tk::name_length(tk::kResidueNames, index, handle);
}
int vq_get_molecule_residue_name_offsets(int* offsets, int handle) {
  return tk::name_offsets(tk::kResidueNames, offsets, handle);
}

int vq_set_molecule_chain_names(const char* names, int handle) { return tk::set_names(tk::kChainNames, names, handle); }
int vq_has_molecule_chain_names(int handle) { return tk::has_names(tk::kChainNames, handle); }
int vq_get_molecule_chain_names(char* buffer, int size, int handle) {
  return tk::get_names(tk::kChainNames, buffer, size, handle);
}
int vq_get_molecule_chain_name(char* buffer, int index, int size, int handle) {
  return tk::get_name(tk::kChainNames, buffer, index, size, handle);
}
int vq_get_molecule_chain_name_count(int handle) { return tk::name_count(handle); }
int vq_get_molecule_chain_names_bytes(int handle) { return tk::names_bytes(tk::kChainNames, handle); }
int vq_get_molecule_chain_name_length(int index, int handle) { return tk::name_length(tk::kChainNames, index, handle); }
int vq_get_molecule_chain_name_offsets(int* offsets, int handle) {
  return tk::name_offsets(tk::kChainNames, offsets, handle);
}
