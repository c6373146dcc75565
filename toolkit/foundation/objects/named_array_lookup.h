#pragma once
// Finding a named array of a table by its data pointer, in one step. Two
// entries holding one pointer mean the table is corrupt: the process ends.

#include "toolkit/foundation/state/memory_table_state.h"

namespace vlt::toolkit {

// nullptr when the table holds no array at this pointer.
TableEntry* entry_at(MemoryTable& table, const void* pointer);

// Index in its table's order; -1 when the entry is not in the table.
int entry_index(const MemoryTable& table, const TableEntry& entry);

void enter_pointer(MemoryTable& table, TableEntry& entry);
void forget_pointer(MemoryTable& table, const TableEntry& entry);
// Drops the entry from the table's order and its pointer map.
void erase_entry(MemoryTable& table, const TableEntry& entry);

}  // namespace vlt::toolkit
