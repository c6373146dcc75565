#include "toolkit/foundation/objects/guard_pads.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/random/random_generators.h"

namespace vlt::toolkit {

namespace {

// The store grows in 100-byte blocks; each block also spends 25 draws of
// the table-handle generator, which keeps the handle sequence of a padded
// run what it always was.
int store_pad_bytes(MemoryTable& table, const std::byte* bytes, int count) {
  while (table.pad_used + count > table.pad_blocks() * kPadBlockBytes) {
    table.pad_store.resize(table.pad_store.size() + kPadBlockBytes);
    const int generator = foundation_state().memory_tables.handle_generator;
    if (generator != 0)
      for (int i = 0; i < 25; ++i) rng_next(generator);
  }
  const int offset = table.pad_used;
  std::copy_n(bytes, count, table.pad_store.begin() + offset);
  table.pad_used += count;
  return offset;
}

bool differs(const MemoryTable& table, const std::byte* pad, int offset, int count) {
  if (offset < 0 || offset + count > table.pad_used) return true;
  return !std::equal(pad, pad + count, table.pad_store.begin() + offset);
}

}  // namespace

void write_high_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.high_pad <= 0) return;
  std::byte* pad = entry.data + entry.used;
  std::fill_n(pad, entry.high_pad, kGuardByte);
  entry.high_pad_offset = store_pad_bytes(table, pad, entry.high_pad);
}

void record_high_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.high_pad <= 0) return;
  entry.high_pad_offset = store_pad_bytes(table, entry.data + entry.used, entry.high_pad);
}

void write_low_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.low_pad <= 0) return;
  std::byte* pad = entry.data - entry.low_pad;
  std::fill_n(pad, entry.low_pad, kGuardByte);
  entry.low_pad_offset = store_pad_bytes(table, pad, entry.low_pad);
}

int pad_violations(const MemoryTable& table, const TableEntry& entry) {
  if (entry.data == nullptr) return 0;
  int result = 0;
  if (entry.low_pad > 0 && differs(table, entry.data - entry.low_pad, entry.low_pad_offset, entry.low_pad))
    result += 1;
  if (entry.high_pad > 0 && differs(table, entry.data + entry.used, entry.high_pad_offset, entry.high_pad))
    result += 2;
  return result;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

namespace {

tk::TableEntry* entry_by_indices(int table_index, int entry_index) {
  auto& all = tk::foundation_state().memory_tables.tables;
  if (table_index < 0 || table_index >= static_cast<int>(all.size())) return nullptr;
  auto& entries = all[static_cast<std::size_t>(table_index)]->entries;
  if (entry_index < 0 || entry_index >= static_cast<int>(entries.size())) return nullptr;
  return entries[static_cast<std::size_t>(entry_index)].get();
}

}  // namespace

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
  table.total_bytes -= entry->bytes;
  entry->bytes = entry->used = 0;
  entry->low_pad = entry->high_pad = 0;
}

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

int quiet_bounds_check(int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  table->quiet_check = 1;
  const int violated = check_memory_bounds(handle);
  table->quiet_check = 0;
  return violated;
}
