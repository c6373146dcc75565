#pragma once
// What the grid tests share: a clean toolkit per test, the last queued
// messages, a log level of "standard" for messages printed with handle 0,
// and random spheres from a fixed seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace grid_testing {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_molecules_state(); }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  // Messages printed with handle 0 take the level of the previous call: one
  // call through a molecule set to "standard" makes it standard output.
  static void print_standard() {
    const int handle = vq_make_molecule();
    vq_set_verbosity("standard", handle);
    vq_printf(handle, "%s", "");
  }

  static std::string last_warning() {
    const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().warnings;
    return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
  }
};

// x, y, z, r per sphere, centres in the cube [-extent, extent].
inline std::vector<float> random_spheres(int count, float extent, float smallest, float largest, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> coordinate(-extent, extent);
  std::uniform_real_distribution<float> radius(smallest, largest);
  std::vector<float> spheres;
  for (int s = 0; s < count; ++s) {
    for (int axis = 0; axis < 3; ++axis) spheres.push_back(coordinate(generator));
    spheres.push_back(radius(generator));
  }
  return spheres;
}

// The position of a node in Angstrom, from the grid's own geometry.
inline double node_position(const plain_grid& grid, int axis, std::int64_t node) {
  const int counts[3] = {grid.nx, grid.ny, grid.nz};
  return grid.centre[axis] + (static_cast<double>(node) - (counts[axis] - 1) / 2.0) * grid.spacing;
}

// The direct test: the node's distance from the centre below the radius.
inline bool node_within(const plain_grid& grid, std::int64_t i, std::int64_t j, std::int64_t k, const float* centre,
                        double radius) {
  const double dx = node_position(grid, 0, i) - centre[0];
  const double dy = node_position(grid, 1, j) - centre[1];
  const double dz = node_position(grid, 2, k) - centre[2];
  return dx * dx + dy * dy + dz * dz < radius * radius;
}

inline std::int64_t node_index(const plain_grid& grid, std::int64_t i, std::int64_t j, std::int64_t k) {
  return i + std::int64_t{grid.nx} * (j + std::int64_t{grid.ny} * k);
}

}  // namespace grid_testing
