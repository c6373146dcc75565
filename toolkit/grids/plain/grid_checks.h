#pragma once
// Checks shared by the grid routines: a caller's counts and grid sizes are
// tested before they size an allocation or an index, and a refusal is
// queued as an error naming the routine.

#include <cstdint>
#include <optional>

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

// Named arrays record their sizes in 32 bits, so a grid of 4-byte words can
// hold at most this many nodes; every linear index then fits an int.
inline constexpr std::int64_t kMaxGridNodes = 0x7FFFFFFF / 4;

// Queues "<routine>: <reason>\n" as an error.
void refuse_grid_call(const char* routine, const char* reason);

// The truncation toward zero of a finite value that fits an int; nothing
// for NaN, infinities and values beyond the int range.
std::optional<int> checked_truncation(double value);

// The grid's node count when every count is positive and the total is at
// most kMaxGridNodes; otherwise the refusal is queued and nothing returned.
std::optional<std::int64_t> checked_node_count(const plain_grid& grid, const char* routine);

}  // namespace vlt::toolkit
