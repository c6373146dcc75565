// snap_points_to_atoms: radially onto the sphere that penetrates the item
// most, among the labels of its node and of the node's 26 neighbours.

#include <cmath>
#include <cstdio>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/snapping/grid_item_location.h"
#include "toolkit/surfaces/snapping/snapping_items.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

constexpr float kNoScore = -100000.0F;

// Atoms score by penetration R - d, sphere points by nearness -d^2.
float target_score(const TargetSphere& target, float d2, bool spheres) {
  return spheres ? target.radius - std::sqrt(d2) : -d2;
}

struct SnapChoice {
  std::int32_t label = 0;
  float score = kNoScore;
};

// false when the item sits on the centre of its own labelled target.
bool choose_target(const plain_grid& grid, const GridItemPlace& place, std::int32_t label, const Point3& item,
                   int index, const SnapTargets& targets, TargetCheck& check, SnapChoice* choice) {
  check.start_item(index);
  if (label > 0 && label <= targets.count()) {
    const TargetSphere target = targets.sphere(label);
    const float d2 = squared_distance(item, target.centre);
    if (d2 == 0.0F) {
      std::fputs("zero dist encountered\n", stdout);
      return false;
    }
    *choice = {label, target_score(target, d2, targets.are_spheres())};
    // Only an atom's own label is marked: a sphere point's is scored again
    // when a neighbour carries it, and with an equal score it cannot win.
    if (targets.are_spheres()) check.mark(label, index);
  }
  if (!node_interior(grid, place.node)) return true;
  for (const NodeOffset& offset : kNeighbourOffsets) {
    const std::int32_t neighbour = neighbour_label(grid, place.node, offset);
    if (!check.examine(neighbour, index)) continue;
    const TargetSphere target = targets.sphere(neighbour);
    const float d2 = squared_distance(item, target.centre);
    if (d2 == 0.0F) continue;  // no direction to move along
    const float score = target_score(target, d2, targets.are_spheres());
    if (score > choice->score) *choice = {neighbour, score};
  }
  return true;
}

// Moves the item; false when it is left where it is.
bool snap_one(const plain_grid& grid, int index, MovingItems& items, const SnapTargets& targets, TargetCheck& check,
              std::int32_t* target_indices, int keep_node) {
  const Point3 item = items.at(index);
  GridItemPlace place;
  if (!locate_on_grid(grid, item.data(), &place)) return false;
  if (keep_node == 0 && node_label(grid, place.node) == 0) ++place.node[largest_fraction_axis(place)];
  if (!node_inside(grid, place.node)) return false;
  SnapChoice choice;
  if (!choose_target(grid, place, node_label(grid, place.node), item, index, targets, check, &choice)) return false;
  if (choice.label == 0) return false;
  const TargetSphere target = targets.sphere(choice.label);
  items.set(index, onto_sphere(target.centre, item, target.radius, std::sqrt(squared_distance(item, target.centre))));
  if (target_indices != nullptr && (items.are_vertices() || !targets.are_spheres()))
    target_indices[index] = choice.label - 1;
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

void snap_points_to_atoms(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                          int point_count, const pdb_atom_record* atoms, const float* radii, int atom_count,
                          const float* sphere_points, int sphere_point_count, std::int32_t* target_indices,
                          float probe_radius, int keep_node) {
  namespace tk = vlt::toolkit;
  tk::MovingItems items(vertices, vertex_count, points, point_count);
  const tk::SnapTargets targets =
      tk::SnapTargets::atoms(atoms, radii, atom_count, sphere_points, sphere_point_count, probe_radius);
  tk::print_repositioning(handle, items, targets, "atoms");
  int moved = 0;
  if (grid.integers != nullptr && targets.count() > 0) {
    tk::TargetCheck check(handle, targets.count());
    for (int i = 0; i < items.count(); ++i)
      if (tk::snap_one(grid, i, items, targets, check, target_indices, keep_node)) ++moved;
  }
  vq_printf(handle, "%d scaled %d \n", moved, 0);
}
