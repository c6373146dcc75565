// The QEL object's lifecycle: type registration on first use, making with
// every variable unset, copying with a deep copy of the memory table, and
// deletion with the grids nobody was handed.

#include "toolkit/electrostatics/object/qel_object.h"

#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/object/grid_object.h"

namespace vlt::toolkit {

namespace {

const TypeSlot& qel_slot() { return foundation_state().objects.types[static_cast<std::size_t>(kQelTag)]; }

// Type 7 holds QEL records only when this module registered it; a slot
// taken by another kind of record must never be read as one.
bool slot_holds_qel_records() {
  const TypeSlot& slot = qel_slot();
  return slot.registered && slot.name == kQelTypeName &&
         slot.record_size == static_cast<int>(sizeof(qel_record));
}

// Registration is read from the object system, so a registered type is
// never asked for again and no refusal message repeats.
bool ensure_qel_type() {
  if (!qel_slot().registered)
    register_object_type(kQelTag, kQelTypeName, static_cast<int>(sizeof(qel_record)), kQelGrowth);
  return slot_holds_qel_records();
}

int make_initialised_qel() {
  if (!ensure_qel_type()) return 0;
  int handle = 0;
  if (make_object<qel_record>(kQelTag, handle) == nullptr) return 0;
  init_qel_record(translate_handle(handle));
  return handle;
}

template <class T>
void bind_array(T*& pointer, const char* tag, int handle) {
  pointer = static_cast<T*>(get_named_array(tag, handle));
}

}  // namespace

qel_record* qel_record_of(int handle) {
  if (!slot_holds_qel_records()) return nullptr;
  return object_record<qel_record>(handle, kQelTag);
}

qel_record* checked_qel(int handle) {
  qel_record* record = qel_record_of(handle);
  if (record == nullptr) {
    vq_printf(0, "illegitimate handle!: %d\n", handle);
    warning_printf("illegitimate handle given to QEL!: %d\n", handle);
  }
  return record;
}

// Deleting grids moves only grid records, but the record is resolved afresh
// after each one all the same.
int clear_potential_grids(int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  const int count = record->potential_grid_count;
  for (int i = 0; i < count; ++i) {
    record = qel_record_of(handle);
    if (record == nullptr) return -1;
    if (record->potential_grid_accessed[i] == 0) vq_delete_grid(record->potential_grid[i]);
  }
  qel_record* cleared = qel_record_of(handle);
  if (cleared == nullptr) return -1;
  cleared->potential_grid_count = 0;
  return 1;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_make_qel() { return tk::make_initialised_qel(); }

void vq_register_qel_type() {
  register_object_type(tk::kQelTag, tk::kQelTypeName, static_cast<int>(sizeof(tk::qel_record)), tk::kQelGrowth);
}

void init_qel_record(int index) {
  if (!tk::slot_holds_qel_records()) return;
  const tk::TypeSlot& slot = tk::qel_slot();
  if (slot.base == nullptr || index < 0 || index >= slot.live_count) return;
  auto* record = reinterpret_cast<tk::qel_record*>(slot.base + static_cast<std::size_t>(index) * sizeof(tk::qel_record));
  std::memset(static_cast<void*>(record), 0, sizeof(tk::qel_record));
  // Holds the usual probe radius but reads as unset until a caller sets it.
  record->dielectric_probe_radius = tk::kInitialQelProbeRadius;
}

int vq_copy_qel(int handle) {
  if (tk::checked_qel(handle) == nullptr) return -1;
  const int copy = tk::make_initialised_qel();
  if (copy == 0) return -1;
  // Making the copy may have moved every QEL record: resolve both afresh.
  const tk::qel_record* source = tk::qel_record_of(handle);
  tk::qel_record* target = tk::qel_record_of(copy);
  std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(tk::qel_record));
  copy_memory_table(handle, copy);
  rebind_qel_arrays(copy);
  return copy;
}

// Every cache is pointed at the object's own table, a cleared array too, so
// no copy ever keeps a pointer into its source's storage.
int rebind_qel_arrays(int handle) {
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  tk::bind_array(record->solvation_energy, tk::kQelSolvationEnergyTag, handle);
  tk::bind_array(record->atom_potential, tk::kQelAtomPotentialTag, handle);
  tk::bind_array(record->desolvation_penalty, tk::kQelDesolvationPenaltyTag, handle);
  tk::bind_array(record->coloumbic_interaction, tk::kQelColoumbicInteractionTag, handle);
  tk::bind_array(record->gaussian_docking_function, tk::kQelGaussianDockingFunctionTag, handle);
  tk::bind_array(record->forces, tk::kQelForcesTag, handle);
  tk::bind_array(record->potential_grid, tk::kQelPotentialGridTag, handle);
  tk::bind_array(record->potential_grid_accessed, tk::kQelPotentialGridAccessedTag, handle);
  return 1;
}

// Only a QEL object is deleted here: another object's handle must not lose
// its object through the QEL calls.
int vq_delete_qel(int handle) {
  if (tk::clear_potential_grids(handle) != 1) {
    if (!tk::is_live_object(handle)) delete_object(handle);
    return 0;
  }
  return delete_object(handle) == 1 ? 1 : 0;
}
