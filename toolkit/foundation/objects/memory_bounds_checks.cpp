// The bounds checks a caller asks for by table handle or by an entry's
// indices: they find the entry and compare its guard pads (guard_pads.h).

#include <cstdio>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/guard_pads.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"

namespace tk = vlt::toolkit;

namespace {

// Returns nullptr silently for an index out of range, unlike the lookups by handle, which print
// messages. A non-null result also proves table_index valid, so the callers below index the table
// list with it unchecked.
tk::TableEntry* entry_by_indices(int table_index, int entry_index) {
  auto& all = tk::foundation_state().memory_tables.tables;
  if (table_index < 0 || table_index >= static_cast<int>(all.size())) return nullptr;
  auto& entries = all[static_cast<std::size_t>(table_index)]->entries;
  if (entry_index < 0 || entry_index >= static_cast<int>(entries.size())) return nullptr;
  return entries[static_cast<std::size_t>(entry_index)].get();
}

}  // namespace

// Returns -1 when the table or the pointer is not found, which keeps a failed lookup apart from 0,
// the result for intact pads.
int check_array_guards(int handle, const void* pointer) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return -1;
  tk::TableEntry* entry = tk::entry_at(*table, pointer);
  if (entry == nullptr) {
    vq_printf(handle, "no such pointer found in the memory table!\n");
    return -1;
  }
  return tk::pad_violations(*table, *entry);
}

// Bit 1 of the violation code stands for the low pad, so codes 1 and 3 both give 1 here. Indices
// that name no entry give 0, the same answer as an intact pad.
int low_pad_violated(int table_index, int entry_index) {
  const tk::TableEntry* entry = entry_by_indices(table_index, entry_index);
  if (entry == nullptr) return 0;
  const auto& table = *tk::foundation_state().memory_tables.tables[static_cast<std::size_t>(table_index)];
  return (tk::pad_violations(table, *entry) & 1) != 0 ? 1 : 0;
}

int high_pad_violated(int table_index, int entry_index) {
  const tk::TableEntry* entry = entry_by_indices(table_index, entry_index);
  if (entry == nullptr) return 0;
  const auto& table = *tk::foundation_state().memory_tables.tables[static_cast<std::size_t>(table_index)];
  // Bit 2 is the high pad: code 3 & 2 is 2 and gives 1, while code 1 & 2 is 0.
  return (tk::pad_violations(table, *entry) & 2) != 0 ? 1 : 0;
}

void free_entry_block(int table_index, int entry_index) {
  tk::TableEntry* entry = entry_by_indices(table_index, entry_index);
  if (entry == nullptr) return;
  // The entry stays, findable by its old pointer until a new array is given
  // that address, but holds no bytes any more: nothing may read through it.
  entry->block.reset();
  // The table's total counts only bytes its entries hold.
  tk::MemoryTable& table = *tk::foundation_state().memory_tables.tables[static_cast<std::size_t>(table_index)];
  // Subtract before the count is cleared. With a total of 1000 and an entry of 200 bytes the total
  // becomes 800, and a second call subtracts 0.
  table.total_bytes -= entry->bytes;
  entry->bytes = entry->used = 0;
  // The pad widths go with the block, since the bytes they described no longer exist.
  entry->low_pad = entry->high_pad = 0;
}

// Returns the number of entries with a changed pad, not the number of pads: an entry with both
// changed counts once. A handle without a table also returns 0, after the not-found messages.
int check_memory_bounds(int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  if (table->quiet_check == 0) vq_printf(handle, "Checking memory bounds\n");
  int violated = 0;
  for (std::size_t j = 0; j < table->entries.size(); ++j) {
    const tk::TableEntry& entry = *table->entries[j];
    const int index = static_cast<int>(j);
    switch (tk::pad_violations(*table, entry)) {
      case 1:
        vq_printf(handle, "low bounds violation of entry %d, value=%d, name= %s\n", index, entry.low_pad_offset,
                  entry.name.c_str());
        break;
      case 2:
        vq_printf(handle, "high bounds violation of entry %d,value=%d, name= %s\n", index, entry.high_pad_offset,
                  entry.name.c_str());
        break;
      case 3:
        vq_printf(handle, "high and low bounds violation of entry %d, values %d %d, name= %s\n", index,
                  entry.low_pad_offset, entry.high_pad_offset, entry.name.c_str());
        break;
      default:
        // This continues the for loop, not the switch, so an intact entry skips the count below.
        continue;
    }
    ++violated;
  }
  if (violated > 0)
    vq_printf(handle, "Summary: %d bounds violations found\n", violated);
  else if (table->quiet_check == 0)
    vq_printf(handle, "Summary: memory bounds are undisturbed\n");
  return violated;
}

// Silences only the opening line and the undisturbed summary; violations and their count are still
// printed. The flag lives in the table because check_memory_bounds looks the table up again by
// handle, and it is always 0 afterwards.
int quiet_bounds_check(int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  table->quiet_check = 1;
  const int violated = check_memory_bounds(handle);
  table->quiet_check = 0;
  return violated;
}
