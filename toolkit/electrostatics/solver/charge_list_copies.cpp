#include "toolkit/electrostatics/solver/charge_list_copies.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <utility>

#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/numerics/index_sorts.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

namespace tk = vlt::toolkit;

// Used bytes of an array of the handle's table; -1 when the table does not
// know it (the memory layer prints its own message). No array at all holds
// 0 bytes, which only an empty list may copy.
std::int64_t source_bytes(int handle, const void* source) {
  if (source == nullptr) return 0;
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return -1;
  if (tk::entry_at(*table, source) == nullptr) {
    array_used_bytes(handle, source);
    return -1;
  }
  return array_used_bytes(handle, source);
}

// The destination's array is handed over for replacement only when the
// table knows it: a foreign pointer would either be returned unchanged (too
// small for the copy) or end the process, by the table's strictness.
void* replaceable(int handle, void* old) {
  if (old == nullptr) return nullptr;
  tk::MemoryTable* table = tk::table_of(handle);
  return table != nullptr && tk::entry_at(*table, old) != nullptr ? old : nullptr;
}

// Everything is checked before anything changes, so a refused copy leaves
// the destination's entries and counts matching each other. kind names the
// array in the message and in the table ("qarray", "darray").
template <class Entry>
bool copy_entries(int handle, Entry*& entries, const Entry* source, int count, int even_count, const char* kind) {
  const std::int64_t needed = std::int64_t{count} * static_cast<std::int64_t>(sizeof(Entry));
  const std::int64_t bytes = source_bytes(handle, source);
  if (bytes < 0) return false;
  if (count < 0 || bytes < needed) {
    vq_printf(handle, "memory mismatch between old %s and apparent # of elements %d %d\n", kind,
              static_cast<int>(std::clamp<std::int64_t>(needed, INT_MIN, INT_MAX)), static_cast<int>(bytes));
    return false;
  }
  if (even_count < 0 || even_count > count) {
    vq_printf(handle, "%s copy: even count %d out of range for %d entries\n", kind, even_count, count);
    return false;
  }
  auto* fresh = static_cast<Entry*>(
      malloc_Z_array(handle, count, static_cast<int>(sizeof(Entry)), kind, replaceable(handle, entries)));
  if (fresh == nullptr) return false;
  // A list copied onto itself keeps its array in place.
  if (fresh != source) std::copy_n(source, count, fresh);
  entries = fresh;
  return true;
}

// The Hoare-style partition of the charge lists: middle pivot swapped to
// the front, keys equal to the pivot go left. Returns the pivot's place.
int partition_entries(grid_charge_entry* e, int first, int last) {
  std::swap(e[(first + last) / 2], e[first]);
  const std::int32_t pivot = e[first].index;
  int i = first + 1;
  int j = last;
  for (;;) {
    while (i <= last && e[i].index <= pivot) ++i;
    while (e[j].index > pivot) --j;  // stops at the pivot itself
    if (i >= j) break;
    std::swap(e[i], e[j]);
  }
  std::swap(e[first], e[j]);
  return j;
}

}  // namespace

int load_charge_list(int handle, grid_charge_list* destination, const grid_charge_entry* source, int count,
                     int even_count, int nx, int ny, int nz) {
  if (destination == nullptr) return 0;
  if (!copy_entries(handle, destination->entries, source, count, even_count, "qarray")) return 0;
  destination->count = count;
  destination->even_count = even_count;
  destination->nx = nx;
  destination->ny = ny;
  destination->nz = nz;
  return 1;
}

int load_boundary_list(int handle, dielectric_boundary_list* destination, const boundary_entry* source, int count,
                       int even_count, int nx, int ny, int nz, float outer_dielectric, float inner_dielectric,
                       std::span<const std::int32_t, 6> extra) {
  if (destination == nullptr) return 0;
  if (!copy_entries(handle, destination->entries, source, count, even_count, "darray")) return 0;
  destination->count = count;
  destination->even_count = even_count;
  destination->nx = nx;
  destination->ny = ny;
  destination->nz = nz;
  destination->outer_dielectric = outer_dielectric;
  destination->inner_dielectric = inner_dielectric;
  std::ranges::transform(extra, destination->extra, [](std::int32_t word) { return std::bit_cast<float>(word); });
  return 1;
}

void sort_charge_entries(grid_charge_entry** entries, int first, int last) {
  if (entries == nullptr || *entries == nullptr || first < 0) return;
  grid_charge_entry* e = *entries;
  // The smaller side recurses and the larger one loops, so that runs of
  // repeated keys cannot deepen the stack past log2 of the range.
  while (first < last) {
    const int j = partition_entries(e, first, last);
    if (j - first < last - j) {
      sort_charge_entries(entries, first, j - 1);
      first = j + 1;
    } else {
      sort_charge_entries(entries, j + 1, last);
      last = j - 1;
    }
  }
}

void assign_target_potentials_to_charges(grid_charge_list list, plain_grid grid, plain_grid /*unused*/, int ox,
                                         int oy, int oz) {
  const std::int64_t list_nodes = std::int64_t{list.nx} * list.ny * list.nz;
  const bool readable = grid.values != nullptr;
  int assigned = 0;
  int others = 0;
  for (int n = 0; list.entries != nullptr && n < list.count; ++n) {
    grid_charge_entry& entry = list.entries[n];
    int x = 0;
    int y = 0;
    int z = 0;
    // An index outside its own grid has no place in the other one either.
    const bool placed = list.nx > 0 && list.ny > 0 && list.nz > 0 && entry.index >= 0 && entry.index < list_nodes &&
                        grid_index_to_xyz(entry.index, list.nx, list.ny, &x, &y, &z, 0) == 1;
    const std::int64_t X = std::int64_t{x} + ox;
    const std::int64_t Y = std::int64_t{y} + oy;
    const std::int64_t Z = std::int64_t{z} + oz;
    if (readable && placed && X >= 0 && X < grid.nx && Y >= 0 && Y < grid.ny && Z >= 0 && Z < grid.nz) {
      entry.extra[0] = grid.values[X + grid.nx * (Y + std::int64_t{grid.ny} * Z)];
      ++assigned;
    } else {
      entry.extra[0] = 0.0F;
      ++others;
    }
  }
  vq_printf(0, "UNI_INT: %d assigned from target grid, %d from focussing target grid, %d from dipole approx\n",
            assigned, 0, others);
}

void sort_charge_list_indices(int handle, grid_charge_list list) {
  if (list.entries == nullptr || list.count <= 0 || list.count > INT_MAX / 2) return;
  auto* dbi = static_cast<int*>(malloc_Z_array(handle, 2 * list.count, static_cast<int>(sizeof(int)), "dbi", nullptr));
  if (dbi == nullptr) return;
  for (int n = 0; n < list.count; ++n) dbi[n] = dbi[list.count + n] = list.entries[n].index;
  int* keys = dbi;
  int* companion = dbi + list.count;
  quicksort_int_with_index(&keys, &companion, 0, list.count - 1);
}
