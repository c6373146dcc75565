// Per-node point lists on an existing grid, leaving out the nodes that a
// second set of spheres covers.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/grids/proximity/proximity_lists.h"
#include "toolkit/grids/spheres/sphere_item_checks.h"
#include "toolkit/grids/spheres/sphere_node_walk.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "map_sphere_lists_to_grid";

// Lets a unique_ptr hand the mask back on each return path after its allocation.
struct TrackedRelease {
  void operator()(void* block) const { vq_memory_free(block); }
};

// Visits every node inside an item of radius above 0.
template <typename Visit>
void for_each_covered_node(const GridFrame& frame, const SphereItems& set, Visit&& visit) {
  for (std::int64_t index = 0; index < set.count; ++index) {
    const float radius = item_radius(set, index, true);
    // Written as a negation so that a NaN radius is skipped too.
    if (!(radius > 0.0F)) continue;
    // The number comes from the position in the input, not from a tally of used items: when item 2
    // has no radius, the third item is still number 3.
    const auto number = static_cast<std::int32_t>(index + 1);
    for_each_node_inside(frame, item_centre(set, index), radius, [&](std::int64_t node) { visit(number, node); });
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int map_sphere_lists_to_grid(const float* points, const float* radii, int count, float probe_radius,
                             const float* excluded_points, const float* excluded_radii, int excluded_count,
                             float excluded_probe_radius, plain_grid* grid, std::int32_t** list) {
  if (grid == nullptr || list == nullptr) {
    tk::refuse_grid_call(tk::kRoutine, "the grid and the list are needed");
    return 0;
  }
  if (grid->spacing == 0.0F) {
    std::fputs("Cant have a grid of zero spacing!\n", stdout);
    // Returns 1 although nothing is built; the grid and the list are untouched.
    return 1;
  }
  if (!tk::items_acceptable(points, radii, count, tk::kSphereKindPoints, tk::kSphereKindPoints, false, false,
                            tk::kRoutine) ||
      !tk::items_acceptable(excluded_points, excluded_radii, excluded_count, tk::kSphereKindPoints,
                            tk::kSphereKindPoints, false, false, tk::kRoutine))
    return 0;
  // The last check before the grid is changed, so a refusal up to here keeps the old integers.
  const auto nodes = tk::checked_node_count(*grid, tk::kRoutine);
  if (!nodes) return 0;
  // Refreshed from the spacing in any case, so a stale inverse cannot reach the frame built below.
  grid->inverse_spacing = 1.0F / grid->spacing;
  // The old heads must be a tracked block or null. Other copies of this grid still point at the
  // released block and must not use it.
  if (grid->integers != nullptr) vq_memory_free(grid->integers);
  auto* heads = static_cast<std::int32_t*>(vq_memory_calloc(static_cast<std::size_t>(*nodes), sizeof(std::int32_t)));
  // Stored at once, so the grid holds valid heads on the later returns as well, including those
  // that return 0.
  grid->integers = heads;
  const std::unique_ptr<std::uint8_t, tk::TrackedRelease> mask(
      static_cast<std::uint8_t*>(vq_memory_alloc(static_cast<std::size_t>(*nodes))));
  // In the mask 1 means the node may get a list and 0 that an excluded sphere covers it.
  std::fill_n(mask.get(), *nodes, std::uint8_t{1});

  const tk::GridFrame frame = tk::grid_frame(*grid);
  const tk::SphereItems excluded{excluded_points, excluded_radii, excluded_count, tk::kSphereKindPoints,
                                 excluded_probe_radius};
  // The mask must be finished before the first pass and stay fixed until the second ends. If it
  // changed in between, the passes would see different pairs, and the heads would step to slots
  // that belong to other lists.
  tk::for_each_covered_node(frame, excluded, [&](std::int32_t, std::int64_t node) { mask.get()[node] = 0; });
  const tk::SphereItems set{points, radii, count, tk::kSphereKindPoints, probe_radius};
  // A masked node is never emitted, so its head stays 0 just like that of a node no point reaches.
  const auto cover = [&](auto&& emit) {
    tk::for_each_covered_node(frame, set, [&](std::int32_t number, std::int64_t node) {
      if (mask.get()[node] != 0) emit(number, node);
    });
  };
  const std::int64_t total = tk::count_covering_items(heads, *nodes, cover);
  if (total == 0) return 0;
  if (total >= tk::kMaxGridNodes) {
    // The heads hold counts at this stage, which a reader would take for list indices.
    std::fill_n(heads, *nodes, 0);
    tk::refuse_grid_call(tk::kRoutine, "the lists are too long for one array");
    return 0;
  }
  // The zeroed block supplies entry 0 and the closing 0 of each list. An array that the list
  // pointer held before is not released here, so the caller must do that.
  auto* entries =
      static_cast<std::int32_t*>(vq_memory_calloc(static_cast<std::size_t>(total + 1), sizeof(std::int32_t)));
  tk::fill_covering_lists(heads, *nodes, entries, cover);
  *list = entries;
  return 1;
}
