/*
 * Keeps a table's pointer map, by_data, in step with its ordered list of entries. The map may hold
 * several entries under one address, which is how entry_at notices a shared pointer and ends the
 * process. The list keeps the table order and owns the entries.
 */
#include "toolkit/foundation/objects/named_array_lookup.h"

#include <algorithm>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

[[noreturn]] void end_on_shared_pointer(const MemoryTable& table, const void* pointer) {
  // Report every holder after the first, in table order, as a scan would.
  const TableEntry* first = nullptr;
  // With three holders, the second and the third each bring a warning that names the first.
  for (const auto& entry : table.entries) {
    if (entry->data != pointer) continue;
    if (first == nullptr) {
      first = entry.get();
      continue;
    }
    vq_printf(0, "WARNING: Possible corruption of memory table.\n");
    vq_printf(0, "The pointer checked has the same pointer value as: %s\n", first->name.c_str());
  }
  vq_printf(0, "FIX this bug!!!\n");
  fatal_end(kExitCorruptTable);
}

}  // namespace

TableEntry* entry_at(MemoryTable& table, const void* pointer) {
  auto [first, last] = table.by_data.equal_range(pointer);
  if (first == last) return nullptr;
  if (std::next(first) != last) end_on_shared_pointer(table, pointer);
  return first->second;
}

int entry_index(const MemoryTable& table, const TableEntry& entry) {
  const auto found = std::find_if(table.entries.begin(), table.entries.end(),
                                  [&](const auto& candidate) { return candidate.get() == &entry; });
  return found == table.entries.end() ? -1 : static_cast<int>(found - table.entries.begin());
}

void enter_pointer(MemoryTable& table, TableEntry& entry) { table.by_data.emplace(entry.data, &entry); }

// Matches the entry and not just the address, so another holder of the same address stays in the
// map. For an entry that was never entered nothing changes.
void forget_pointer(MemoryTable& table, const TableEntry& entry) {
  auto [first, last] = table.by_data.equal_range(entry.data);
  for (auto it = first; it != last; ++it) {
    if (it->second == &entry) {
      table.by_data.erase(it);
      return;
    }
  }
}

void erase_entry(MemoryTable& table, const TableEntry& entry) {
  // The map goes first, because erasing from the list destroys the entry that is read here.
  forget_pointer(table, entry);
  const int index = entry_index(table, entry);
  if (index >= 0) table.entries.erase(table.entries.begin() + index);
}

}  // namespace vlt::toolkit
