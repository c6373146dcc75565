// Marking an existing grid with the items that cover its nodes: each node
// inside an item takes the item's 1-based number and a value, later items
// overwriting earlier ones.

#include <cstdint>
#include <cstring>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/spheres/sphere_item_checks.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/grids/spheres/sphere_node_walk.h"

namespace vlt::toolkit {

namespace {

struct KindName {
  const char* name;
  int kind;
};

// In the order the names are tested.
constexpr KindName kKindNames[] = {
    {"atoms", kSphereKindAtoms},     {"spheres", kSphereKindSpheres},
    {"points", kSphereKindPoints},   {"coordinates", kSphereKindCoordinates},
    {"doubles", kSphereKindDoubles},
};

// The match is exact, including case. 0 can stand for unknown because the kind codes start at 1.
int kind_of_name(const char* name) {
  if (name == nullptr) return 0;
  for (const KindName& entry : kKindNames)
    if (std::strcmp(name, entry.name) == 0) return entry.kind;
  return 0;
}

// Labels items first .. count - 1 of the set with their numbers.
void label_items(const plain_grid& grid, const SphereItems& set, std::int64_t first, bool use_radii, float value) {
  const GridFrame frame = grid_frame(grid);
  // A first at or beyond count maps nothing. A negative one would read before the array, so
  // callers must rule it out.
  for (std::int64_t index = first; index < set.count; ++index) {
    // Numbers follow the position in the whole set, not the distance from first: with first = 5
    // the first label written is 6.
    const auto number = static_cast<std::int32_t>(index + 1);
    for_each_node_inside(frame, item_centre(set, index), item_radius(set, index, use_radii), [&](std::int64_t node) {
      if (grid.integers != nullptr) grid.integers[node] = number;
      if (grid.values != nullptr) grid.values[node] = value;
    });
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The grid comes by value, but its pointers still lead to the caller's arrays, so the marks arrive
// there. Nodes that no item covers keep their old contents; clear the arrays beforehand if earlier
// labels must go.
int map_named_spheres_to_grid(const void* items, const char* kind_name, const float* radii, plain_grid grid,
                              float probe_radius, int count, float value) {
  const int kind = tk::kind_of_name(kind_name);
  if (kind == 0) {
    warning_printf("no such sphere type as %s\n", kind_name == nullptr ? "" : kind_name);
    return 0;
  }
  constexpr const char* kRoutine = "map_named_spheres_to_grid";
  // The two false arguments allow an empty set, which marks nothing and still returns 1, and atoms
  // without radii, which then count with the probe radius alone.
  if (!tk::items_acceptable(items, radii, count, kind, tk::kSphereKindDoubles, false, false, kRoutine) ||
      !tk::checked_node_count(grid, kRoutine))
    return 0;
  vq_printf(0, tk::mapping_message(kind), count, static_cast<double>(probe_radius));
  // Passing true means that a radii array given with points, coordinates or doubles is added to
  // the probe as well, which label_grid_by_spheres does not do.
  tk::label_items(grid, tk::SphereItems{items, radii, count, kind, probe_radius}, 0, true, value);
  return 1;
}

void label_grid_by_spheres(const float* spheres, const float* points, const pdb_atom_record* atoms, const float* radii,
                           plain_grid grid, float probe_radius, int first, int sphere_count, int point_count,
                           int atom_count, float value) {
  // Points are the fallback, replaced when one of the other counts is non-zero. A negative
  // atom_count also selects the atoms, and items_acceptable then refuses it.
  tk::SphereItems set{points, nullptr, point_count, tk::kSphereKindPoints, probe_radius};
  if (atom_count != 0)
    set = tk::SphereItems{atoms, radii, atom_count, tk::kSphereKindAtoms, probe_radius};
  else if (sphere_count != 0)
    set = tk::SphereItems{spheres, nullptr, sphere_count, tk::kSphereKindSpheres, probe_radius};
  constexpr const char* kRoutine = "label_grid_by_spheres";
  // Stricter than map_named_spheres_to_grid, which accepts a grid with either array missing.
  if (grid.integers == nullptr || grid.values == nullptr) {
    tk::refuse_grid_call(kRoutine, "the grid needs both arrays");
    return;
  }
  if (first < 0) {
    tk::refuse_grid_call(kRoutine, "the first item must not be negative");
    return;
  }
  if (!tk::items_acceptable(set.items, set.radii, set.count, set.kind, tk::kSphereKindSpheres, false, true, kRoutine) ||
      !tk::checked_node_count(grid, kRoutine))
    return;
  // Prints the full count, even when first leaves some of the items out.
  vq_printf(0, tk::mapping_message(set.kind), static_cast<int>(set.count), static_cast<double>(probe_radius));
  // Points carry the probe radius alone.
  tk::label_items(grid, set, first, set.kind == tk::kSphereKindAtoms, value);
}
