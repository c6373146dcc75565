/*
 * Keeps grid records in the object system's table: registers their type on demand, makes, clears,
 * copies and deletes them, and derives node counts and a centre index from their dimensions.
 * Making a grid obtains a handle first and then clears the record behind it by table index. Both
 * kinds of copy start from a header copy without arrays; the full copy then adds the arrays
 * through the ordinary setters. Making a grid can move the records, so code here looks a record up
 * again by handle afterwards instead of keeping an older pointer.
 */
#include "toolkit/grids/object/grid_object.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

grid_record* checked_grid(int handle) {
  grid_record* record = grid_record_of(handle);
  if (record == nullptr) vq_printf(0, "illegitimate handle!: %d\n", handle);
  return record;
}

// Looks at the type's slot by tag and registers only when it is empty, so it can run before every
// grid is made.
void ensure_grid_type() {
  const TypeSlot& slot = foundation_state().objects.types[static_cast<std::size_t>(kGridTag)];
  if (!slot.registered) register_grid_type();
}

std::int64_t grid_record_node_count(const grid_record& record) {
  // Tested axis by axis, since two negative dimensions would multiply to a plausible count: -2 *
  // -3 * 4 is 24.
  if (record.x_dimension < 0 || record.y_dimension < 0 || record.z_dimension < 0) return 0;
  plain_grid counts{};
  counts.nx = record.x_dimension;
  counts.ny = record.y_dimension;
  counts.nz = record.z_dimension;
  return grid_node_count(counts);
}

int grid_array_node_count(const grid_record& record, const char* routine) {
  const std::int64_t count = grid_record_node_count(record);
  // The limit is tested on the 64-bit count, before the cast could cut it down. A count of 0
  // passes through without an error being queued.
  if (count > kMaxGridNodes) {
    refuse_grid_call(routine, "the grid has too many nodes");
    return 0;
  }
  return static_cast<int>(count);
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int register_grid_type() {
  return register_object_type(tk::kGridTag, tk::kGridTypeName, static_cast<int>(sizeof(tk::grid_record)),
                              tk::kGridGrowth);
}

// Takes a table index, not a handle, and returns silently when the index is outside the live
// records. The stride is the registered record size, which may exceed the struct; a smaller one is
// refused because the copy would run into the next record.
void grid_record_init(int index) {
  const tk::TypeSlot& slot = tk::foundation_state().objects.types[static_cast<std::size_t>(tk::kGridTag)];
  if (!slot.registered || slot.base == nullptr || index < 0 || index >= slot.live_count ||
      slot.record_size < static_cast<int>(sizeof(tk::grid_record)))
    return;
  std::byte* record = slot.base + static_cast<std::size_t>(index) * static_cast<std::size_t>(slot.record_size);
  const tk::grid_record cleared{};
  std::copy_n(reinterpret_cast<const std::byte*>(&cleared), sizeof(cleared), record);
}

int vq_make_grid() {
  tk::ensure_grid_type();
  int handle = 0;
  if (tk::make_object<tk::grid_record>(tk::kGridTag, handle) == nullptr) return 0;
  grid_record_init(translate_handle(handle));
  return handle;
}

int vq_delete_grid(int handle) {
  if (tk::checked_grid(handle) == nullptr) return -1;
  // Any other result of delete_object becomes 0, which keeps -1 for a bad handle alone.
  return delete_object(handle) == 1 ? 1 : 0;
}

namespace {

// A new grid with the source's fields and no arrays; 0 for a bad handle.
int copy_header(int handle) {
  if (tk::checked_grid(handle) == nullptr) return 0;
  const int copy = vq_make_grid();
  if (copy == 0) return 0;
  // Making the copy may have moved every grid record.
  tk::grid_record* record = tk::grid_record_of(copy);
  *record = *tk::grid_record_of(handle);
  // The assignment above also copied the source's array pointers. Those arrays belong to the
  // source's own table, so the copy must drop both pointers and flags before anyone uses it.
  record->floats = nullptr;
  record->floats_set = 0;
  record->integers = nullptr;
  record->integers_set = 0;
  return copy;
}

}  // namespace

int vq_copy_grid(int handle) {
  const int copy = copy_header(handle);
  // copy_header gives 0 both for a bad handle and for a failed make; a second lookup tells them
  // apart. It uses the silent lookup, so the bad handle is not printed twice.
  if (copy == 0) return tk::grid_record_of(handle) == nullptr ? -1 : 0;
  const tk::grid_record& source = *tk::grid_record_of(handle);
  // The copy already has the source's dimensions from the header, so the setter knows how many
  // values to take.
  if (source.floats != nullptr && source.floats_set != 0) vq_set_grid_floats(source.floats, copy);
  if (source.integers != nullptr && source.integers_set != 0) vq_set_grid_integers(source.integers, copy);
  return copy;
}

int vq_duplicate_grid(int handle) { return vq_copy_grid(handle); }

int vq_copy_grid_header(int handle) {
  const int copy = copy_header(handle);
  if (copy == 0 && tk::grid_record_of(handle) == nullptr) return -1;
  return copy;
}

int vq_duplicate_grid_header(int handle) { return vq_copy_grid_header(handle); }

int vq_get_grid_node_count(int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const std::int64_t count = tk::grid_record_node_count(*record);
  return count > 0x7FFFFFFF ? 0 : static_cast<int>(count);
}

int vq_get_grid_centre_index(int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const std::int64_t nx = record->x_dimension;
  const std::int64_t ny = record->y_dimension;
  // For an even count this picks the lower of the two middle nodes: a 4 x 5 x 6 grid gives i = 1,
  // j = 2, k = 2 and index 1 + 4 * (2 + 5 * 2) = 49.
  const std::int64_t i = (nx - 1) >> 1;
  const std::int64_t j = (ny - 1) >> 1;
  const std::int64_t k = (std::int64_t{record->z_dimension} - 1) >> 1;
  // A double estimate screens out what would overflow 64 bits; below 2^32
  // the exact sum cannot.
  const double estimate = static_cast<double>(i) + static_cast<double>(nx) * (static_cast<double>(j) +
                                                                              static_cast<double>(ny) * k);
  if (std::fabs(estimate) > 4294967296.0) return 0;
  const std::int64_t index = i + nx * (j + ny * k);
  return index < -0x7FFFFFFF - 1 || index > 0x7FFFFFFF ? 0 : static_cast<int>(index);
}
