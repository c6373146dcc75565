// The QEL object's result arrays and potential-grid list: named arrays of
// the object's memory table that only grow, protected so that the purge at
// the end of a run keeps them.

#include <algorithm>
#include <cstdint>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

namespace {

// 32 elements while the count is at most 32, else the least power of two
// not below the count.
int storage_for(int count) {
  // Counts 1 to 32 give 32, 33 gives 64 and 100 gives 128.
  int size = kQelFirstArraySize;
  while (size < count) size *= 2;
  return size;
}

// Makes room for element `count`. The table, not the count, says how much
// storage there is: after a clear the storage may already be larger than
// the growth rule asks for, and it must never shrink.
template <class T>
bool room_for_next(T*& pointer, int count, const char* tag, int handle) {
  // The new element goes to index count, so count + 1 slots are needed. With 32 values held, 33
  // are needed and the storage becomes 64.
  const int needed = storage_for(count + 1);
  const int held = named_array_bytes(handle, pointer) / static_cast<int>(sizeof(T));
  // After 100 appends the table holds 128 elements. A clear brings needed back to 32, and since
  // 128 covers that, the storage stays as it is.
  if (pointer == nullptr || held < needed) {
    // On failure the cached pointer is left as it was, so the caller can return 0 with its count
    // and record unchanged.
    void* grown = realloc_Z_array(handle, needed, static_cast<int>(sizeof(T)), tag, pointer);
    if (grown == nullptr) return false;
    pointer = static_cast<T*>(grown);
  }
  // Runs on each success, not just after growth, so the array is protected again with every
  // append.
  protect_array(handle, pointer);
  return true;
}

// Names one array by its pointer field, count field and table tag, so the functions below serve
// each result array without a copy per array.
struct ResultArray {
  float* qel_record::* values;
  std::int32_t qel_record::* count;
  const char* tag;
};

#define VLT_QEL_RESULT_ARRAY_ENTRY(array) \
  inline constexpr ResultArray k_##array{&qel_record::array, &qel_record::array##_count, kQel_##array##_tag};
// Tags named after the arrays, so the table can reach them by name.
inline constexpr const char* kQel_solvation_energy_tag = kQelSolvationEnergyTag;
inline constexpr const char* kQel_atom_potential_tag = kQelAtomPotentialTag;
inline constexpr const char* kQel_desolvation_penalty_tag = kQelDesolvationPenaltyTag;
inline constexpr const char* kQel_coloumbic_interaction_tag = kQelColoumbicInteractionTag;
inline constexpr const char* kQel_gaussian_docking_function_tag = kQelGaussianDockingFunctionTag;
inline constexpr const char* kQel_forces_tag = kQelForcesTag;
// Expands only here, after the tags above, because each entry refers to its tag by a pasted name.
VLT_QEL_RESULT_ARRAYS(VLT_QEL_RESULT_ARRAY_ENTRY)
#undef VLT_QEL_RESULT_ARRAY_ENTRY

int append_value(const ResultArray& array, float value, int handle) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // These are references into the record, so a pointer replaced by room_for_next is stored there
  // at once and the write below reaches the new storage.
  float*& values = record->*array.values;
  std::int32_t& count = record->*array.count;
  if (!room_for_next(values, count, array.tag, handle)) return 0;
  // The value is written before the count rises, so the count never covers an unwritten slot.
  values[count] = value;
  ++count;
  return 1;
}

int has_values(const ResultArray& array, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  return record->*array.count > 0 ? 1 : 0;
}

int copy_values(const ResultArray& array, float* out, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // The count is not passed back, so the caller must size its buffer from value_count first. A
  // null out copies nothing and still returns 1, unlike value_at, which returns 0.
  const std::int32_t count = record->*array.count;
  if (count > 0 && out != nullptr) std::copy_n(record->*array.values, count, out);
  return 1;
}

int value_at(const ResultArray& array, float* out, int index, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // The limit is the count, not the storage: with 3 values, index 3 gives 0 although 32 slots
  // exist, and out is left untouched.
  if (out == nullptr || index < 0 || index >= record->*array.count) return 0;
  *out = (record->*array.values)[index];
  return 1;
}

int value_count(const ResultArray& array, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // A count is never negative, so -1 stays distinct as the bad-handle result.
  return record->*array.count;
}

int clear_values(const ResultArray& array, int handle) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // Only the count is reset. The pointer and storage stay, and the next append overwrites index 0.
  record->*array.count = 0;
  return 1;
}

// The flag is what clear_potential_grids checks before deleting a grid, so setting it passes
// ownership to the caller.
void mark_handed_out(qel_record& record, int index) { record.potential_grid_accessed[index] = 1; }

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Defines the public functions of one array at global scope, each forwarding to a shared helper
// with that array's entry.
#define VLT_QEL_DEFINE_ARRAY(array)                                                                     \
  int vq_append_qel_##array(float value, int handle) { return tk::append_value(tk::k_##array, value, handle); } \
  int vq_has_qel_##array(int handle) { return tk::has_values(tk::k_##array, handle); }                \
  int vq_get_qel_##array(float* out, int handle) { return tk::copy_values(tk::k_##array, out, handle); } \
  int vq_get_qel_##array##_element(float* out, int index, int handle) {                               \
    return tk::value_at(tk::k_##array, out, index, handle);                                            \
  }                                                                                                    \
  int vq_get_qel_##array##_count(int handle) { return tk::value_count(tk::k_##array, handle); }       \
  int vq_clear_qel_##array(int handle) { return tk::clear_values(tk::k_##array, handle); }
VLT_QEL_RESULT_ARRAYS(VLT_QEL_DEFINE_ARRAY)
#undef VLT_QEL_DEFINE_ARRAY

int vq_append_qel_potential_grid(int grid, int handle) {
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  const int count = record->potential_grid_count;
  // Both arrays share one count, so both need room before either is written. If only the second
  // fails, the first may have grown, but the count is unchanged and a later append can simply try
  // again.
  if (!tk::room_for_next(record->potential_grid, count, tk::kQelPotentialGridTag, handle) ||
      !tk::room_for_next(record->potential_grid_accessed, count, tk::kQelPotentialGridAccessedTag, handle))
    return 0;
  record->potential_grid[count] = grid;
  // Storage may hold a 1 left from before a clear, so the flag must be reset or the new grid would
  // never be deleted with the object.
  record->potential_grid_accessed[count] = 0;
  record->potential_grid_count = count + 1;
  return 1;
}

int vq_has_qel_potential_grid(int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  return record->potential_grid_count > 0 ? 1 : 0;
}

int vq_get_qel_potential_grid(int* out, int handle) {
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  // With no buffer nothing is handed out or marked: 0 if there were grids to deliver, 1 if the
  // list is empty.
  if (out == nullptr) return record->potential_grid_count > 0 ? 0 : 1;
  for (int i = 0; i < record->potential_grid_count; ++i) {
    out[i] = record->potential_grid[i];
    // Each copied grid is marked, so a later clear leaves it to the caller.
    tk::mark_handed_out(*record, i);
  }
  return 1;
}

int vq_get_qel_potential_grid_element(int* out, int index, int handle) {
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  // A refused request returns before the mark, so the grid still belongs to the object.
  if (out == nullptr || index < 0 || index >= record->potential_grid_count) return 0;
  *out = record->potential_grid[index];
  tk::mark_handed_out(*record, index);
  return 1;
}

int vq_get_qel_potential_grid_count(int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  // Reading the count marks no grid, so it can be used to size a buffer without taking ownership.
  return record->potential_grid_count;
}

// Unlike clear_values this also deletes: of grids 11 and 12 with only 12 handed out, 11 is
// deleted, 12 is kept and the count becomes 0.
int vq_clear_qel_potential_grid(int handle) { return tk::clear_potential_grids(handle); }
