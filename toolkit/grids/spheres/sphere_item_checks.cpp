/*
 * Tests item input before a mapping reads or sizes anything, stopping at the first failure and
 * queueing it under the caller's routine name.
 */
#include "toolkit/grids/spheres/sphere_item_checks.h"

#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/spheres/sphere_mapping.h"

namespace vlt::toolkit {

bool items_acceptable(const void* items, const float* radii, std::int64_t count, int kind, int highest_kind,
                      bool at_least_one, bool needs_radii, const char* routine) {
  if (kind < kSphereKindAtoms || kind > highest_kind) {
    refuse_grid_call(routine, "unknown item kind");
    return false;
  }
  if (count < 0 || (at_least_one && count == 0)) {
    refuse_grid_call(routine, "the item count is not usable");
    return false;
  }
  if (count > 0 && items == nullptr) {
    refuse_grid_call(routine, "the items are missing");
    return false;
  }
  // Only atoms depend on the array: spheres hold r as their fourth float, and the other kinds can
  // do with the probe radius.
  if (count > 0 && needs_radii && kind == kSphereKindAtoms && radii == nullptr) {
    refuse_grid_call(routine, "atoms need their radii");
    return false;
  }
  return true;
}

}  // namespace vlt::toolkit
