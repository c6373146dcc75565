#pragma once
// Guard pads before and after a named array. Each pad is filled with a fixed
// byte when written and its copy kept in the table's pad store; a check
// compares the two, so an overrun shows as a changed pad.

#include <cstddef>

#include "toolkit/foundation/state/memory_table_state.h"

namespace vlt::toolkit {

// Fills the pads of the entry (low before data, high after the first
// `used` bytes) and appends their copies to the pad store, high pad first.
void write_high_pad(MemoryTable& table, TableEntry& entry);
void write_low_pad(MemoryTable& table, TableEntry& entry);
// Appends a copy of the `high_pad` bytes after the first `used` bytes as
// they stand, without filling them: after a shrink they are still the
// caller's data, which growing back within the block returns.
void record_high_pad(MemoryTable& table, TableEntry& entry);

// 0 intact, 1 low pad changed, 2 high pad changed, 3 both.
int pad_violations(const MemoryTable& table, const TableEntry& entry);

}  // namespace vlt::toolkit
