// snap_points_to_spheres: along the item's grid edge onto the outermost
// crossing of the union of spheres. Downward searches run on negated
// coordinates so that one "largest value wins" rule serves both ways.

#include <cmath>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/snapping/grid_item_location.h"
#include "toolkit/surfaces/snapping/snapping_items.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

constexpr float kNoValue = -100000.0F;

// Values are coordinates along axis when upward and negated coordinates when downward; lower,
// upper and the best crossing all use that same sign.
struct EdgeSearch {
  int axis = 0;
  bool upward = true;
  Point3 item{};
  float lower = 0.0F;  // the accepted open interval of values
  float upper = 0.0F;
};

// R^2 minus the squared offsets of the item from the centre across the edge.
float crossing_square(const EdgeSearch& search, const TargetSphere& target) {
  // Radius 3 with offsets 1 and 2 gives 9 - 1 - 4 = 4, so the edge line crosses the sphere 2
  // either side of the centre. A negative result means the line misses it.
  float s2 = target.radius * target.radius;
  for (int axis = 0; axis < 3; ++axis) {
    if (axis == search.axis) continue;
    const float offset = search.item[axis] - target.centre[axis];
    s2 -= offset * offset;
  }
  return s2;
}

// Picks the far crossing in the search direction. With p = 5 and s = 2 the line crosses at 3 and
// 7: upward gives 7, downward gives -3, the lower crossing negated.
float crossing_value(const EdgeSearch& search, const TargetSphere& target, float s) {
  const float p = target.centre[search.axis];
  return search.upward ? p + s : s - p;
}

bool snap_one(const plain_grid& grid, int index, MovingItems& items, const SnapTargets& targets, TargetCheck& check,
              float spacing) {
  EdgeSearch search;
  search.item = items.at(index);
  GridItemPlace place;
  if (!locate_on_grid(grid, search.item.data(), &place)) return false;
  search.axis = largest_fraction_axis(place);
  // A labelled node searches up from itself; an unlabelled one hands over to the next node up the
  // axis and searches back down.
  search.upward = node_label(grid, place.node) != 0;
  const float c = search.item[search.axis];
  if (!search.upward) ++place.node[search.axis];
  if (!node_inside(grid, place.node)) return false;
  const float centre = search.upward ? c : -c;
  // At coordinate 5 with spacing 1 a downward search accepts values between -5.5 and -4.5, so a
  // neighbour's crossing must lie less than half a spacing from the item.
  search.lower = centre - spacing * 0.5F;
  search.upper = centre + spacing * 0.5F;

  check.start_item(index);
  float best = kNoValue;
  bool found = false;
  const std::int32_t label = node_label(grid, place.node);
  if (label > 0 && label <= targets.count()) {
    const TargetSphere target = targets.sphere(label);
    const float s2 = crossing_square(search, target);
    // An edge that misses its own labelled sphere has no crossing to land on.
    if (targets.are_spheres() && s2 < 0.0F) return false;
    // The own label's crossing is not held to the interval; it sets the value that neighbours must
    // beat.
    best = crossing_value(search, target, std::sqrt(std::fabs(s2)));
    found = true;
    check.mark(label, index);
  }
  // Nodes on the grid's border lack some neighbours, so there the own label alone decides.
  if (node_interior(grid, place.node)) {
    for (const NodeOffset& offset : kNeighbourOffsets) {
      const std::int32_t neighbour = neighbour_label(grid, place.node, offset);
      if (!check.examine(neighbour, index)) continue;
      const TargetSphere target = targets.sphere(neighbour);
      const float s2 = crossing_square(search, target);
      if (s2 <= 0.0F) continue;
      const float value = crossing_value(search, target, std::sqrt(s2));
      if (search.lower < value && value < search.upper && value > best) {
        best = value;
        found = true;
      }
    }
  }
  // Reached when the node's own label names no target and no neighbour's crossing falls inside the
  // interval.
  if (!found) return false;
  Point3 moved = search.item;
  // Undoes the negation. The other two coordinates stay, so the item slides along its edge line.
  moved[search.axis] = search.upward ? best : -best;
  items.set(index, moved);
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

void snap_points_to_spheres(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                            int point_count, const float* spheres, int sphere_count, const float* sphere_points,
                            int sphere_point_count, float probe_radius) {
  namespace tk = vlt::toolkit;
  tk::MovingItems items(vertices, vertex_count, points, point_count);
  const tk::SnapTargets targets =
      tk::SnapTargets::spheres(spheres, sphere_count, sphere_points, sphere_point_count, probe_radius);
  tk::print_repositioning(handle, items, targets, "spheres");
  int moved = 0;
  // Without labels or targets nothing moves, but the closing count is still printed, as 0.
  if (grid.integers != nullptr && targets.count() > 0) {
    tk::TargetCheck check(handle, targets.count());
    for (int i = 0; i < items.count(); ++i)
      if (tk::snap_one(grid, i, items, targets, check, grid.spacing)) ++moved;
  }
  vq_printf(handle, "%d scaled \n", moved);
}
