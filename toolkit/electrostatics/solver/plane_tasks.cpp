/*
 * Cuts a plane range into blocks, the last possibly shorter, and hands each to the parallel loop
 * by its task number, from which its bounds are computed.
 */
#include "toolkit/electrostatics/solver/plane_tasks.h"

#include <algorithm>

#include "toolkit/foundation/parallel/parallel_loops.h"

namespace vlt::toolkit {

namespace {

// Below this a hand-off to another thread costs about what the work saves.
constexpr std::ptrdiff_t kMinPlanesPerTask = 4;
constexpr std::ptrdiff_t kMinNodesPerTask = 65536;

std::ptrdiff_t planes_per_task(std::ptrdiff_t nodes_per_plane) {
  const std::ptrdiff_t nodes = std::max<std::ptrdiff_t>(nodes_per_plane, 1);
  // Rounds up, then applies the floor: 10000 nodes per plane give 7 planes, while 40000 would give
  // 2 and are raised to 4.
  return std::max(kMinPlanesPerTask, (kMinNodesPerTask + nodes - 1) / nodes);
}

}  // namespace

void for_plane_blocks(std::ptrdiff_t first, std::ptrdiff_t end, std::ptrdiff_t nodes_per_plane,
                      const std::function<void(std::ptrdiff_t, std::ptrdiff_t)>& body) {
  if (end <= first) return;
  const std::ptrdiff_t block = planes_per_task(nodes_per_plane);
  // Planes [1, 21) in blocks of 7 make 3 tasks, the last holding [15, 21).
  const std::ptrdiff_t tasks = (end - first + block - 1) / block;
  toolkit_parallel_for(static_cast<int>(tasks), [&](int task) {
    const std::ptrdiff_t block_first = first + block * task;
    body(block_first, std::min(end, block_first + block));
  });
}

}  // namespace vlt::toolkit
