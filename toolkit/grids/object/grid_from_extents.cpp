// A grid object made from a box: its centre, its extents and a spacing.

#include <cmath>
#include <limits>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace tk = vlt::toolkit;

namespace {

constexpr const char* kRoutine = "vq_make_grid_from_extents";

// trunc(extent / spacing) + 1 on each axis; false when a count is not a
// finite int or the box holds more nodes than a grid array can.
bool node_counts(const float* extents, float spacing, int* counts) {
  // The box exists only to carry the three counts to checked_node_count, which judges their
  // product; fields lets the one loop fill nx, ny and nz as well as the caller's array.
  plain_grid box;
  std::int32_t* fields[3] = {&box.nx, &box.ny, &box.nz};
  for (int axis = 0; axis < 3; ++axis) {
    const auto steps = tk::checked_truncation(static_cast<double>(extents[axis] / spacing));
    // A step count of INT_MAX is refused too, because the + 1 below would overflow it.
    if (!steps || *steps == std::numeric_limits<int>::max()) {
      tk::refuse_grid_call(kRoutine, "the box is not finite or holds too many nodes");
      return false;
    }
    // Nodes sit at both ends of the steps: extent 10 with spacing 3 gives 3 whole steps and 4
    // nodes, which span 9 rather than 10.
    counts[axis] = *steps + 1;
    *fields[axis] = counts[axis];
  }
  return static_cast<bool>(tk::checked_node_count(box, kRoutine));
}

}  // namespace

int vq_make_grid_from_extents(const float* centre, const float* extents, float spacing) {
  if (centre == nullptr || extents == nullptr) {
    tk::refuse_grid_call(kRoutine, "no centre or no extents");
    return 0;
  }
  for (int axis = 0; axis < 3; ++axis) {
    // A NaN extent compares false here and passes on to node_counts.
    if (extents[axis] <= 0.0F) {
      warning_printf("can't make a grid from zero or negative extents\n");
      return 0;
    }
  }
  if (spacing <= 0.0F) {
    warning_printf("can't make a grid from zero or negative grid spacing\n");
    return 0;
  }
  // An infinite spacing must stop here: any finite extent divided by it is 0, which would pass as
  // a one-node axis.
  if (!std::isfinite(spacing) || !std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2])) {
    tk::refuse_grid_call(kRoutine, "the centre or the spacing is not finite");
    return 0;
  }
  int counts[3] = {0, 0, 0};
  // Counted before the object is made, so a refused box leaves no grid behind.
  if (!node_counts(extents, spacing, counts)) return 0;
  const int handle = vq_make_grid();
  if (handle == 0) return 0;
  vq_set_grid_spacing(spacing, handle);
  vq_set_grid_x_midpoint(centre[0], handle);
  vq_set_grid_y_midpoint(centre[1], handle);
  vq_set_grid_z_midpoint(centre[2], handle);
  vq_set_grid_x_dimension(counts[0], handle);
  vq_set_grid_y_dimension(counts[1], handle);
  vq_set_grid_z_dimension(counts[2], handle);
  return handle;
}
