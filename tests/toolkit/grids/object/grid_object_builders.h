#pragma once
// Grid objects for the tests of whole-grid operations: a geometry, floats
// from a field of position, and the last queued error.

#include <array>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/object/grid_object.h"

namespace grid_testing {

struct grid_shape {
  std::array<float, 3> centre;
  std::array<int, 3> counts;
  float spacing;
};

inline int make_shaped_grid(const grid_shape& shape) {
  const int grid = vq_make_grid();
  vq_set_grid_x_midpoint(shape.centre[0], grid);
  vq_set_grid_y_midpoint(shape.centre[1], grid);
  vq_set_grid_z_midpoint(shape.centre[2], grid);
  vq_set_grid_spacing(shape.spacing, grid);
  vq_set_grid_x_dimension(shape.counts[0], grid);
  vq_set_grid_y_dimension(shape.counts[1], grid);
  vq_set_grid_z_dimension(shape.counts[2], grid);
  return grid;
}

// The position of node `node` on one axis, in double precision.
inline double shape_position(const grid_shape& shape, int axis, int node) {
  return shape.centre[axis] + (node - (shape.counts[axis] - 1) / 2.0) * shape.spacing;
}

// Sets the floats to field(x, y, z) at every node.
template <class Field>
void fill_floats(int grid, const grid_shape& shape, Field field) {
  std::vector<float> values;
  for (int k = 0; k < shape.counts[2]; ++k)
    for (int j = 0; j < shape.counts[1]; ++j)
      for (int i = 0; i < shape.counts[0]; ++i)
        values.push_back(static_cast<float>(
            field(shape_position(shape, 0, i), shape_position(shape, 1, j), shape_position(shape, 2, k))));
  vq_set_grid_floats(values.data(), grid);
}

inline std::vector<float> floats_of(int grid) {
  std::vector<float> values(static_cast<std::size_t>(vq_get_grid_floats_count(grid)));
  vq_get_grid_floats(values.data(), grid);
  return values;
}

inline std::string last_error() {
  const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().errors;
  return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
}

}  // namespace grid_testing
