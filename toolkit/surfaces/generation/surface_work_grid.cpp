/*
 * Sizes a grid around a set of points, backs it with zeroed vectors, and turns a grid into a
 * triangle mesh by marching cubes. lay_work_grid has the bounds computed, checks the node count,
 * and only then sizes the vectors and points the grid's raw arrays at them. MarchingMesh keeps the
 * blocks the mesher hands back until the next mesh() or its own destruction; positions() and
 * corner_indices() copy them out as flat arrays.
 */
#include "toolkit/surfaces/generation/surface_work_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/mesher/marching_cubes.h"

namespace vlt::toolkit {

void WorkGrid::clear_values() { std::ranges::fill(values, 0.0F); }

void WorkGrid::clear_labels() { std::ranges::fill(labels, 0); }

bool lay_work_grid(const float* centres, int n, float margin, float spacing, WorkGrid& work, const char* routine) {
  // Written as a negated comparison so that a NaN spacing, which compares false, is refused as
  // well.
  if (!(spacing > 0.0F) || !std::isfinite(spacing)) {
    error_printf("%s: the resolution must be positive, not %f\n", routine, static_cast<double>(spacing));
    return false;
  }
  if (grid_around_points(centres, n, margin, margin, margin, spacing, &work.grid) != 1) {
    error_printf("%s: no grid can be laid around %d centres\n", routine, n);
    return false;
  }
  const std::int64_t nodes = grid_node_count(work.grid);
  // Held in 64 bits: 2000 x 2000 x 2000 nodes make 8,000,000,000, which is refused here before the
  // vectors are sized.
  if (nodes < 1 || nodes > INT_MAX) {
    error_printf("%s: a grid of %d x %d x %d nodes cannot be held\n", routine, work.grid.nx, work.grid.ny,
                 work.grid.nz);
    return false;
  }
  work.values.assign(static_cast<std::size_t>(nodes), 0.0F);
  work.labels.assign(static_cast<std::size_t>(nodes), 0);
  // Must follow both assigns, which may reallocate; code that later resizes a vector has to set
  // its pointer again.
  work.grid.values = work.values.data();
  work.grid.integers = work.labels.data();
  return true;
}

MarchingMesh::~MarchingMesh() { release(); }

void MarchingMesh::release() {
  if (vertices_ != nullptr) vq_memory_free(vertices_);
  if (triangles_ != nullptr) vq_memory_free(triangles_);
  vertices_ = nullptr;
  triangles_ = nullptr;
  vertex_count_ = 0;
  triangle_count_ = 0;
}

void MarchingMesh::mesh(const plain_grid& grid, float level) {
  // The call below overwrites both pointers, so the earlier blocks must be freed first or they
  // would leak.
  release();
  marching_cubes(level, 0, grid, &vertices_, &vertex_count_, &triangles_, &triangle_count_);
}

std::vector<float> MarchingMesh::positions() const {
  std::vector<float> out(3 * static_cast<std::size_t>(vertex_count_));
  for (int i = 0; i < vertex_count_; ++i) {
    out[3 * static_cast<std::size_t>(i)] = vertices_[i].x;
    out[3 * static_cast<std::size_t>(i) + 1] = vertices_[i].y;
    out[3 * static_cast<std::size_t>(i) + 2] = vertices_[i].z;
  }
  return out;
}

std::vector<std::int32_t> MarchingMesh::corner_indices() const {
  std::vector<std::int32_t> out(3 * static_cast<std::size_t>(triangle_count_));
  for (int t = 0; t < triangle_count_; ++t) {
    for (int c = 0; c < 3; ++c) out[3 * static_cast<std::size_t>(t) + c] = triangles_[t].vertex[c];
  }
  return out;
}

}  // namespace vlt::toolkit
