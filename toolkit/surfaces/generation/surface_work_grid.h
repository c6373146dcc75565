#pragma once
// Work pieces shared by the surface generators: a zero-filled grid laid
// around a set of centres, and a marching-cubes mesh whose blocks go back
// to the tracked allocator whatever way the generator leaves.

#include <cstdint>
#include <vector>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/surfaces/mesher/mesh_records.h"

namespace vlt::toolkit {

struct WorkGrid {
  plain_grid grid;  // its arrays point into values and labels
  std::vector<float> values;
  std::vector<std::int32_t> labels;

  void clear_values();
  void clear_labels();
};

// Lays the grid around the n centres (grid_around_points) with the margin on
// every side and the spacing, its values and labels zero-filled. false, with
// a queued error naming the routine, when the spacing is not positive or
// the grid would be too large to hold.
bool lay_work_grid(const float* centres, int n, float margin, float spacing, WorkGrid& work, const char* routine);

class MarchingMesh {
 public:
  MarchingMesh() = default;
  ~MarchingMesh();
  MarchingMesh(const MarchingMesh&) = delete;
  MarchingMesh& operator=(const MarchingMesh&) = delete;

  // Meshes the grid at the level in mode 0, replacing any earlier mesh.
  void mesh(const plain_grid& grid, float level);
  mesh_vertex* vertices() const { return vertices_; }
  mesh_triangle* triangles() const { return triangles_; }
  int vertex_count() const { return vertex_count_; }
  int triangle_count() const { return triangle_count_; }
  // 3 floats per vertex, 3 indices per triangle.
  std::vector<float> positions() const;
  std::vector<std::int32_t> corner_indices() const;

 private:
  void release();
  mesh_vertex* vertices_ = nullptr;
  mesh_triangle* triangles_ = nullptr;
  int vertex_count_ = 0;
  int triangle_count_ = 0;
};

}  // namespace vlt::toolkit
