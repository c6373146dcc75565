/*
 * Makes, copies, resets and deletes molecules, and keeps each record's array pointers in step with
 * the memory table that owns the arrays. Creation registers the type if needed, obtains an object
 * and then fills its record with starting values. Copying takes the record first, then the table,
 * and finally relinks, because copied pointers still lead to the source's arrays. Public calls
 * check the handle first and answer -1 for a bad one. A record pointer should not be kept across
 * the making of a molecule, as the records may move.
 */
#include "toolkit/molecules/object/molecule_object.h"

#include <cstddef>
#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// A pointer field and the word that says whether it is set (a set flag, or
// a byte total for the name fields).
template <class T>
struct Link {
  // The name must match the one under which the setters and the stream rules know the array, since
  // relinking finds it by this text alone.
  const char* array_name;
  T* molecule_record::*data;
  std::int32_t molecule_record::*flag;
};

template <class T>
void relink(molecule_record& record, const Link<T>& link, int handle) {
  // The flag decides, not the table: an unset field gets a null pointer even if an array of that
  // name is still there.
  record.*link.data = record.*link.flag != 0 ? static_cast<T*>(get_named_array(link.array_name, handle)) : nullptr;
}

}  // namespace

molecule_record* checked_molecule(int handle) {
  molecule_record* record = molecule_record_of(handle);
  if (record == nullptr) vq_printf(0, "illegitimate handle!: %d\n", handle);
  return record;
}

void ensure_molecule_type() {
  const TypeSlot& slot = foundation_state().objects.types[static_cast<std::size_t>(kMoleculeTag)];
  // Asking again is harmless: a type already registered is left as it is.
  if (!slot.registered)
    register_object_type(kMoleculeTag, kMoleculeTypeName, static_cast<int>(sizeof(molecule_record)), kMoleculeGrowth);
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void init_molecule_record(int index) {
  const tk::TypeSlot& slot = tk::foundation_state().objects.types[static_cast<std::size_t>(tk::kMoleculeTag)];
  // Does nothing unless the slot is registered, has storage, holds this index and has records
  // large enough for the copy below.
  if (!slot.registered || slot.base == nullptr || index < 0 || index >= slot.live_count ||
      slot.record_size < static_cast<int>(sizeof(tk::molecule_record)))
    return;
  // Value initialisation zeroes flags, counts and pointers together, so a fresh record claims no
  // array.
  tk::molecule_record record{};
  record.conformation_count = 1;
  record.current_conformation = 1;
  // The step is the slot's own record_size, which may exceed sizeof record; only the leading bytes
  // of the slot are written.
  std::memcpy(slot.base + static_cast<std::size_t>(index) * static_cast<std::size_t>(slot.record_size), &record,
              sizeof record);
}

int vq_make_molecule() {
  tk::ensure_molecule_type();
  int handle = 0;
  if (tk::make_object<tk::molecule_record>(tk::kMoleculeTag, handle) == nullptr) return 0;
  // The handle is turned into a record index here, as init_molecule_record works on positions in
  // the array.
  init_molecule_record(translate_handle(handle));
  return handle;
}

int vq_copy_molecule(int handle) {
  // The source is checked before anything is made, so a bad handle leaves no empty copy behind.
  if (tk::checked_molecule(handle) == nullptr) return -1;
  const int copy = vq_make_molecule();
  if (copy == 0) return 0;
  // Making the copy may have moved every molecule record.
  *tk::molecule_record_of(copy) = *tk::molecule_record_of(handle);
  copy_memory_table(handle, copy);
  relink_molecule_arrays(copy);
  return copy;
}

int vq_reset_molecule(int handle) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  // The arrays go first, then the pointers to them; the handle itself stays valid for the emptied
  // molecule.
  purge_memory_table(handle);
  init_molecule_record(translate_handle(handle));
  return 1;
}

int vq_delete_molecule(int handle) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  return delete_object(handle);
}

// Must run whenever a record's flags are in place but its pointers do not belong to its own table,
// as after a copy or a stream read. Flags have to be final by then, since they choose between a
// look-up and null.
int relink_molecule_arrays(int handle) {
  tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  using R = tk::molecule_record;
  tk::relink(*record, tk::Link<float>{"coordinates", &R::coordinates, &R::coordinates_set}, handle);
  tk::relink(*record, tk::Link<std::int32_t>{"bonds", &R::bonds, &R::bonds_set}, handle);
  tk::relink(*record, tk::Link<float>{"charges", &R::charges, &R::charges_set}, handle);
  tk::relink(*record, tk::Link<float>{"radii", &R::radii, &R::radii_set}, handle);
  tk::relink(*record, tk::Link<char>{"element", &R::element, &R::element_set}, handle);
  tk::relink(*record, tk::Link<char>{"atom_names", &R::atom_names, &R::atom_names_bytes}, handle);
  tk::relink(*record, tk::Link<char>{"residue_names", &R::residue_names, &R::residue_names_bytes}, handle);
  tk::relink(*record, tk::Link<char>{"chain_names", &R::chain_names, &R::chain_names_bytes}, handle);
  tk::relink(*record, tk::Link<std::int32_t>{"residue_number", &R::residue_number, &R::residue_number_set}, handle);
  tk::relink(*record, tk::Link<std::int32_t>{"sequence_number", &R::sequence_number, &R::sequence_number_set}, handle);
  tk::relink(*record, tk::Link<std::int32_t>{"atom_type", &R::atom_type, &R::atom_type_set}, handle);
  tk::relink(*record, tk::Link<std::int32_t>{"atom_mask", &R::atom_mask, &R::atom_mask_set}, handle);
  tk::relink(*record, tk::Link<float>{"transform", &R::transform, &R::transform_set}, handle);
  tk::relink(*record, tk::Link<char>{"name", &R::name, &R::name_set}, handle);
  tk::relink(*record, tk::Link<char>{"file_name", &R::file_name, &R::file_name_set}, handle);
  return 1;
}
