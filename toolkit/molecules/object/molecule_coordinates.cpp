// The coordinate sets: conformation_count sets of x, y, z per atom in one
// array, the accessors seeing the current set only.

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using molecule_fields::kCoordinates;

// More sets than before: the array grows with its sets kept, the new ones
// zero-filled so that they read as something defined.
void grow_coordinate_sets(int handle, int count) {
  const molecule_record& record = *molecule_record_of(handle);
  float* existing = static_cast<float*>(field_array(handle, "coordinates", record.coordinates));
  // With no array or no atoms there is nothing to enlarge. The caller still records the new count,
  // and the field's extent takes it into account from then on.
  if (existing == nullptr || record.atom_number < 1) return;
  // The product is formed in 64 bits, so a large count is refused by table_count instead of
  // wrapping round.
  const auto values = table_count(3 * static_cast<std::int64_t>(count) * record.atom_number, sizeof(float));
  if (!values) return;
  // Read before the reallocation, while existing still names the block whose size is asked for.
  const std::int64_t kept = stored_elements(handle, existing, sizeof(float));
  auto* grown = static_cast<float*>(realloc_Z_array(handle, *values, sizeof(float), "coordinates", existing));
  // Going from 2 to 5 sets of 10 atoms keeps values 0 to 59 and clears 60 to 149. The test skips
  // the fill when the array already held that many values, where the range would run backwards.
  if (kept < *values) std::fill(grown + kept, grown + *values, 0.0f);
  molecule_record_of(handle)->coordinates = grown;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_set_molecule_conformation_count(int count, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  // A count below 1 would leave no set to select.
  if (count < 1) return 0;
  // Only a rise touches the array; a lower count leaves it as it is and just changes the number.
  if (count > record->conformation_count) tk::grow_coordinate_sets(handle, count);
  // The record is looked up again because the growth above goes through the memory table, and the
  // earlier pointer is not relied on after that.
  tk::molecule_record& moved = *tk::molecule_record_of(handle);
  moved.conformation_count = count;
  // The current set is stored 1-based. Each accepted call goes back to the first set, even with an
  // unchanged count, so a caller must select its set afterwards.
  moved.current_conformation = 1;
  return 1;
}

int vq_has_molecule_conformations(int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  return record->current_conformation != 0 ? 1 : 0;
}

int vq_get_molecule_conformation_count(int* count, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (count == nullptr) return 0;
  *count = record->conformation_count;
  return 1;
}

// Callers count sets from 0, the record from 1: with 3 sets, index 2 is stored as 3 and index 3
// returns 0 with the selection unchanged.
int vq_select_molecule_conformation(int index, int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (index < 0 || index >= record->conformation_count) return 0;
  record->current_conformation = index + 1;
  return 1;
}

// Gives the 0-based index that the select call takes, so the two can be used to save and restore a
// selection.
int vq_get_molecule_current_conformation(int* index, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (index == nullptr) return 0;
  *index = record->current_conformation - 1;
  return 1;
}

// Returns the new set's 1-based number, which leaves 0 free to mean that the last set was already
// current. From set 2 of 3 it returns 3, then 0 without wrapping round; subtract 1 before passing
// the result to the select call.
int vq_next_molecule_conformation(int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->current_conformation >= record->conformation_count) return 0;
  return ++record->current_conformation;
}

// Stops at set 1 in the same way, returning 0 and keeping the selection.
int vq_previous_molecule_conformation(int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (record->current_conformation <= 1) return 0;
  return --record->current_conformation;
}

// The field's extent starts at (current - 1) * 3 * atoms: for 10 atoms with set 2 current, that is
// values 30 to 59. To fill several sets, select each one before storing it.
int vq_set_molecule_coordinates(const float* xyz, int handle) { return tk::set_field(tk::kCoordinates, xyz, handle); }
int vq_has_molecule_coordinates(int handle) { return tk::has_field(tk::kCoordinates, handle); }
int vq_get_molecule_coordinates(float* xyz, int handle) { return tk::get_field(tk::kCoordinates, xyz, handle); }
int vq_get_molecule_coordinate(float* value, int index, int handle) {
  return tk::get_field_entry(tk::kCoordinates, value, index, handle);
}
int vq_set_molecule_coordinate(float value, int index, int handle) {
  return tk::set_field_entry(tk::kCoordinates, value, index, false, handle);
}
int vq_get_molecule_coordinates_length(int handle) { return tk::field_length(tk::kCoordinates, handle); }
int vq_get_molecule_coordinates_size_text(char* buffer, int handle) {
  return tk::field_size_text(tk::kCoordinates, buffer, handle);
}
float* vq_molecule_coordinates_pointer(int handle) { return tk::field_pointer(tk::kCoordinates, handle); }
