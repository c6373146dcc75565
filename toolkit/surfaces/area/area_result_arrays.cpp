// The area object's four result arrays and the two writers of the per-atom
// areas. Every operation reads the element count from the record and checks
// it against the named array the table holds under the array's key.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/surfaces/area/area_object.h"

namespace vlt::toolkit {

namespace {

// Ties a table key to the record members that hold the pointer and the count, so one set of
// functions serves all four arrays. The members are pointers to members, applied to whichever
// record is current, so a descriptor stays usable after the record has been fetched again.
struct ResultArray {
  const char* key;
  float* area_record::*data;
  std::int32_t area_record::*count;
};

constexpr ResultArray k_atom_area{kAtomAreaKey, &area_record::atom_area, &area_record::atom_area_count};
constexpr ResultArray k_atom_force{kAtomForceKey, &area_record::atom_force, &area_record::atom_force_count};
constexpr ResultArray k_radial_force{kRadialForceKey, &area_record::radial_force, &area_record::radial_force_count};
constexpr ResultArray k_atom_hessian{kAtomHessianKey, &area_record::atom_hessian, &area_record::atom_hessian_count};

// Appends round the capacity up to a multiple of this, so most single appends ask for the size the
// array already has.
constexpr int kAppendStep = 10;

// The array's elements, as many as the record counts; nothing when the
// table does not hold that many under the key.
std::optional<std::span<float>> stored_values(const ResultArray& array, const area_record& record, int handle) {
  const std::int32_t count = record.*array.count;
  if (count <= 0) return std::nullopt;
  auto* data = static_cast<float*>(get_named_array(array.key, handle));
  // Used bytes are turned into whole floats before the comparison: a count of 12 needs at least 48
  // used bytes. The pointer comes from the table, not from the record's own field, so a freed
  // array is noticed.
  if (data == nullptr || array_used_bytes(handle, data) / static_cast<int>(sizeof(float)) < count) return std::nullopt;
  return std::span<float>(data, static_cast<std::size_t>(count));
}

// The array resized to `elements`, contents kept; nullptr when a table
// array cannot hold that many.
float* resize_array(const ResultArray& array, std::int64_t elements, int handle) {
  // Keeps the size in bytes within an int: with 4-byte floats the largest request is 536870911
  // elements.
  if (elements < 1 || elements > INT_MAX / static_cast<std::int64_t>(sizeof(float))) {
    error_printf("%s cannot grow to %lld elements\n", array.key, static_cast<long long>(elements));
    return nullptr;
  }
  void* old = get_named_array(array.key, handle);
  auto* data = static_cast<float*>(
      realloc_Z_array(handle, static_cast<int>(elements), static_cast<int>(sizeof(float)), array.key, old));
  // On failure the record keeps its previous pointer and count; the callers change the count only
  // after a successful resize.
  if (data == nullptr) return nullptr;
  // Allocation went through the table: fetch the record again.
  area_record_of(handle)->*array.data = data;
  return data;
}

int count_of(const ResultArray& array, int handle) {
  const area_record* record = checked_area(handle);
  return record == nullptr ? -1 : record->*array.count;
}

// Copies as many floats as the record counts, so the buffer must have room for that number;
// count_of gives it beforehand. Returns -1 for a bad handle and 0 when nothing is copied.
int get_all(const ResultArray& array, float* buffer, int handle) {
  const area_record* record = checked_area(handle);
  if (record == nullptr) return -1;
  const auto values = stored_values(array, *record, handle);
  if (!values || buffer == nullptr) return 0;
  std::copy(values->begin(), values->end(), buffer);
  return 1;
}

int get_element(const ResultArray& array, float* out, int index, int handle) {
  const area_record* record = checked_area(handle);
  if (record == nullptr) return -1;
  const auto values = stored_values(array, *record, handle);
  if (!values || out == nullptr || index < 0 || static_cast<std::size_t>(index) >= values->size()) return 0;
  *out = (*values)[static_cast<std::size_t>(index)];
  return 1;
}

// Adds the values behind the stored ones with a single resize. The record's count is the number of
// values in use, while the table array may be longer because of the rounding.
int append_values(const ResultArray& array, std::span<const float> values, int handle) {
  const area_record* record = checked_area(handle);
  if (record == nullptr) return -1;
  if (values.empty()) return 1;
  // A count the table no longer backs (its array was freed) starts again.
  const std::int64_t count = stored_values(array, *record, handle) ? record->*array.count : 0;
  // The index of the last element once the values are in. Rounding this index, not the new count,
  // avoids a spare step on exact multiples: 9 stored plus 1 gives index 9 and capacity 10, 10
  // stored plus 1 gives index 10 and capacity 20.
  const std::int64_t last_before = count + static_cast<std::int64_t>(values.size()) - 1;
  const std::int64_t capacity = last_before / kAppendStep * kAppendStep + kAppendStep;
  // The sums are 64-bit, so they cannot wrap before this test; the new count has to fit the
  // record's 32-bit field.
  if (count + static_cast<std::int64_t>(values.size()) > INT_MAX) return 0;
  float* data = resize_array(array, capacity, handle);
  if (data == nullptr) return 0;
  std::copy(values.begin(), values.end(), data + count);
  // Written last and through a fresh record pointer, because the resize may have made the earlier
  // one stale.
  area_record_of(handle)->*array.count = static_cast<std::int32_t>(count + static_cast<std::int64_t>(values.size()));
  return 1;
}

// The attached molecule's atom count: 0 with no molecule or no count, -1
// when the molecule handle no longer names a live molecule.
int molecule_atoms(const area_record& record) {
  if (record.molecule_set == 0) return 0;
  int n = 0;
  const int got = vq_get_molecule_atom_number(&n, record.molecule);
  if (got < 0) return -1;
  return got == 1 && n > 0 ? n : 0;
}

}  // namespace

int append_area_atom_force_values(std::span<const float> values, int handle) {
  return append_values(k_atom_force, values, handle);
}
int append_area_radial_force_values(std::span<const float> values, int handle) {
  return append_values(k_radial_force, values, handle);
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The name is pasted into both the public functions and the k_ descriptor, so each entry of the
// list needs a descriptor of that name above. The single-value append views its own parameter as a
// span of one, which lives until the call returns.
#define VLT_AREA_DEFINE_ARRAY(array)                                                                     \
  int vq_get_area_##array##_count(int handle) { return tk::count_of(tk::k_##array, handle); }           \
  int vq_get_area_##array##_all(float* buffer, int handle) { return tk::get_all(tk::k_##array, buffer, handle); } \
  int vq_get_area_##array##_element(float* out, int index, int handle) {                                \
    return tk::get_element(tk::k_##array, out, index, handle);                                          \
  }                                                                                                      \
  int vq_append_area_##array(float value, int handle) {                                                 \
    return tk::append_values(tk::k_##array, std::span<const float>(&value, 1), handle);                 \
  }
VLT_AREA_RESULT_ARRAYS(VLT_AREA_DEFINE_ARRAY)
#undef VLT_AREA_DEFINE_ARRAY

int vq_set_area_atom_area_element(float value, int index, int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  const int n = tk::molecule_atoms(*record);
  if (n < 0) return -1;
  // The index is checked against the molecule's atoms, not the stored count, so the first element
  // set can create the whole array.
  if (n == 0 || index < 0 || index >= n) return 0;
  // Must be decided before the resize, after which the table would hold n elements anyway. If 5
  // areas are stored and the molecule now has 8 atoms, all 8 are zeroed, so no area from the
  // former size survives.
  const bool renewed = record->atom_area_count != n || !tk::stored_values(tk::k_atom_area, *record, handle);
  float* data = tk::resize_array(tk::k_atom_area, n, handle);
  if (data == nullptr) return 0;
  if (renewed) std::fill(data, data + n, 0.0F);
  tk::area_record_of(handle)->atom_area_count = n;
  data[index] = value;
  return 1;
}

int vq_set_area_atom_area_all(const float* values, int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  const int n = tk::molecule_atoms(*record);
  if (n < 0) return -1;
  if (n == 0 || values == nullptr) return 0;
  float* data = tk::resize_array(tk::k_atom_area, n, handle);
  if (data == nullptr) return 0;
  // Every element is overwritten, so no zero fill is needed here; the caller must supply one value
  // per atom.
  std::copy(values, values + n, data);
  tk::area_record_of(handle)->atom_area_count = n;
  return 1;
}
