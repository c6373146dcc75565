/*
 * Turns a caller's numbers into an int or a node count fit for sizes and indexes, or into an empty
 * optional. checked_node_count also queues its reason through refuse_grid_call, while
 * checked_truncation stays silent and leaves the report to its caller.
 */
#include "toolkit/grids/plain/grid_checks.h"

#include <cmath>

#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

void refuse_grid_call(const char* routine, const char* reason) { error_printf("%s: %s\n", routine, reason); }

std::optional<int> checked_truncation(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double truncated = std::trunc(value);
  // Compared after truncation, so 2147483647.5 still passes as 2147483647.
  if (truncated < -2147483648.0 || truncated > 2147483647.0) return std::nullopt;
  return static_cast<int>(truncated);
}

std::optional<std::int64_t> checked_node_count(const plain_grid& grid, const char* routine) {
  if (grid.nx <= 0 || grid.ny <= 0 || grid.nz <= 0) {
    refuse_grid_call(routine, "the grid has no nodes");
    return std::nullopt;
  }
  const std::int64_t count = grid_node_count(grid);
  if (count > kMaxGridNodes) {
    refuse_grid_call(routine, "the grid has too many nodes");
    return std::nullopt;
  }
  return count;
}

}  // namespace vlt::toolkit
