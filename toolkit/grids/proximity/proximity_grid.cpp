// The proximity grid around a set of spheres, and the look-up of points in it.

#include "toolkit/grids/proximity/proximity_grid.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/proximity/proximity_lists.h"
#include "toolkit/grids/spheres/sphere_grid_layout.h"
#include "toolkit/grids/spheres/sphere_item_checks.h"
#include "toolkit/grids/spheres/sphere_node_walk.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "make_proximity_grid";

// count zeroed words: a named array of the handle's table reusing `old`, or
// a tracked block for handle 0.
std::int32_t* zeroed_words(int handle, std::int64_t count, const char* name, void* old) {
  // The zeros are needed, not just tidy: heads are counted up from 0, and the 0 that ends a list
  // is never written later.
  if (handle == 0)
    return static_cast<std::int32_t*>(vq_memory_calloc(static_cast<std::size_t>(count), sizeof(std::int32_t)));
  auto* words =
      static_cast<std::int32_t*>(malloc_Z_array(handle, static_cast<int>(count), sizeof(std::int32_t), name, old));
  // A named array may be an old one used again, so it is cleared here before use.
  if (words != nullptr) std::memset(words, 0, static_cast<std::size_t>(count) * sizeof(std::int32_t));
  return words;
}

// Items of radius not above 0 cover nothing.
auto sphere_cover(const GridFrame& frame, const SphereItems& set) {
  // The returned callable holds references, so frame and set must outlive it. It can be run
  // repeatedly and yields the same pairs in the same order, as the two list passes require.
  return [&frame, &set](auto&& emit) {
    for (std::int64_t index = 0; index < set.count; ++index) {
      const float radius = item_radius(set, index, true);
      if (!(radius > 0.0F)) continue;
      // Numbers start at 1 because 0 ends a list. Skipped items still use up their number, so
      // number s stays item s - 1.
      const auto number = static_cast<std::int32_t>(index + 1);
      for_each_node_inside(frame, item_centre(set, index), radius, [&](std::int64_t node) { emit(number, node); });
    }
  };
}

// The nearest node's index on one axis, or -1 beyond the grid. A point more
// than half a spacing outside the grid is beyond it on either side.
std::int64_t nearest_node(double coordinate, double corner, float inverse_spacing, std::int64_t count) {
  // Adding 0.5 before the floor rounds halves upward: 2.5 goes to node 3. Exactly half a spacing
  // below node 0 is therefore still node 0, while half a spacing above the last node is beyond the
  // grid.
  const double position = std::floor((coordinate - corner) * inverse_spacing + 0.5);
  // The negated tests also send a NaN to -1, before the conversion to an integer.
  if (!(position >= 0.0) || !(position < static_cast<double>(count))) return -1;
  return static_cast<std::int64_t>(position);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int make_proximity_grid(int handle, const void* items, const float* radii, int count, float probe_radius,
                        plain_grid* grid, float spacing, float margin, int kind, std::int32_t** list) {
  if (spacing == 0.0F) {
    std::fputs("Cant have a grid of zero spacing!\n", stdout);
    return 1;
  }
  if (grid == nullptr || list == nullptr) {
    tk::refuse_grid_call(tk::kRoutine, "the grid and the list are needed");
    return 0;
  }
  if (!tk::items_acceptable(items, radii, count, kind, tk::kSphereKindSpheres, true, false, tk::kRoutine)) return 0;
  vq_printf(0, tk::mapping_message(kind), count, static_cast<double>(probe_radius));
  const tk::SphereItems set{items, radii, count, kind, probe_radius};
  tk::SphereBox box;
  tk::add_to_box(box, set, true, true);
  // A low bound above the high one is taken as the sign that no item entered the box.
  if (box.low[0] > box.high[0]) {
    tk::refuse_grid_call(tk::kRoutine, "no item has a positive radius");
    return 0;
  }
  // The shape is settled before any array is requested, so a refusal here leaves both the grid and
  // the list as they were.
  const auto shape = tk::new_grid_shape(box, probe_radius + margin, spacing, tk::kRoutine);
  if (!shape) return 0;
  std::int32_t* heads = tk::zeroed_words(handle, shape->nodes, "prox_grid", grid->integers);
  if (heads == nullptr) {
    tk::refuse_grid_call(tk::kRoutine, "no memory table for the cell heads");
    return 0;
  }
  tk::apply_grid_shape(*grid, *shape, spacing);
  grid->integers = heads;
  // The frame is taken after the new shape is applied, since both passes walk the nodes through
  // it.
  const tk::GridFrame frame = tk::grid_frame(*grid);
  const auto cover = tk::sphere_cover(frame, set);
  const std::int64_t total = tk::count_covering_items(heads, shape->nodes, cover);
  // By now the grid has its new geometry and its heads are all 0, so a look-up in it finds no
  // spheres.
  if (total == 0) return 0;
  // One entry more than the total, for the unused entry 0. A node with two spheres and another
  // with one need 3 + 2 = 5 entries, so 6 are requested.
  std::int32_t* entries = total < tk::kMaxGridNodes ? tk::zeroed_words(handle, total + 1, "prox_list", *list) : nullptr;
  if (entries == nullptr) {
    // The heads must not hold counts that look like lists.
    std::memset(heads, 0, static_cast<std::size_t>(shape->nodes) * sizeof(std::int32_t));
    tk::refuse_grid_call(tk::kRoutine, "the lists are too long for one array");
    return 0;
  }
  // In that example the heads start at 3 and 5 and, as the numbers are written downward, end at 1
  // and 4; entries 3 and 5 remain 0 and close the lists.
  tk::fill_covering_lists(heads, shape->nodes, entries, cover);
  *list = entries;
  return 1;
}

int proximity_lookup(const void* items, int count, plain_grid* grid, int kind, std::int32_t* heads) {
  constexpr const char* kLookup = "proximity_lookup";
  // An empty set of items may come with null heads, as nothing is written then.
  if (grid == nullptr || grid->integers == nullptr || (count > 0 && heads == nullptr)) {
    tk::refuse_grid_call(kLookup, "needs a proximity grid and room for the heads");
    return 0;
  }
  if (!tk::items_acceptable(items, nullptr, count, kind, tk::kSphereKindDoubles, false, false, kLookup) ||
      !tk::checked_node_count(*grid, kLookup))
    return 0;
  // A missing inverse is filled in on the caller's grid, and before the frame is built, because
  // the node search uses the frame's inverse.
  if (grid->inverse_spacing == 0.0F) grid->inverse_spacing = 1.0F / grid->spacing;
  const tk::GridFrame frame = tk::grid_frame(*grid);
  // Only the centres matter for a look-up, so no radii and a probe radius of 0 are passed.
  const tk::SphereItems set{items, nullptr, count, kind, 0.0F};
  for (std::int64_t index = 0; index < count; ++index) {
    const tk::ItemCentre centre = tk::item_centre(set, index);
    const double position[3] = {centre.x, centre.y, centre.z};
    std::int64_t node[3];
    bool inside = true;
    // Stops at the first axis that falls outside. Later entries of node are then unset, which is
    // why they are read below only when inside holds.
    for (int axis = 0; axis < 3 && inside; ++axis) {
      node[axis] = tk::nearest_node(position[axis], frame.corner[axis], frame.inverse_spacing, frame.n[axis]);
      inside = node[axis] >= 0;
    }
    // A head of 0 leads to entry 0 of the list array, which stays 0, so an item beyond the grid
    // reads as having an empty list.
    heads[index] = inside ? grid->integers[node[0] + frame.n[0] * (node[1] + frame.n[1] * node[2])] : 0;
  }
  return 1;
}
