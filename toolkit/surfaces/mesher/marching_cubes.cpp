// The mesher's entry: runs the three stages on the grid, then writes the
// vertices in world coordinates and the triangles turned toward the set side.

#include "toolkit/surfaces/mesher/marching_cubes.h"

#include <cstddef>
#include <cstdint>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/mesher/marching_cubes_stages.h"

namespace vlt::toolkit {

namespace {

// A null array becomes a zero-filled block of exactly count records (so the
// spare words, which the mesher leaves alone, hold zeros); a caller's tracked
// block is grown to count records. Null when the caller's block cannot be
// grown (the foundation then keeps it as it was).
template <class Record>
Record* output_array(Record* array, std::int64_t count) {
  const auto records = static_cast<std::size_t>(count);
  if (array == nullptr) return static_cast<Record*>(vq_memory_calloc(records, sizeof(Record)));
  return static_cast<Record*>(vq_memory_realloc(array, records * sizeof(Record)));
}

void write_vertices(const plain_grid& grid, const EdgeMesh& mesh, mesh_vertex* vertices) {
  const int n[3] = {grid.nx, grid.ny, grid.nz};
  float offset[3];
  for (int a = 0; a < 3; ++a) offset[a] = 0.5F * grid.spacing * static_cast<float>(n[a] - 1);
  const bool has_gradients = !mesh.gradients.empty();
  for (std::int64_t v = 0; v < mesh.vertex_count; ++v) {
    const auto i = static_cast<std::size_t>(3 * v);
    mesh_vertex& out = vertices[v];
    out.x = grid.centre[0] + grid.spacing * mesh.positions[i] - offset[0];
    out.y = grid.centre[1] + grid.spacing * mesh.positions[i + 1] - offset[1];
    out.z = grid.centre[2] + grid.spacing * mesh.positions[i + 2] - offset[2];
    // The gradient points toward higher values; its negation toward the set
    // side. Mode 1 has no gradients and writes zero normals.
    for (std::size_t a = 0; a < 3; ++a) out.normal[a] = has_gradients ? -mesh.gradients[i + a] : 0.0F;
  }
}

// The emitter winds away from the set corners; reversing turns the
// triangles toward the set side, as the normals are.
void write_triangles(const EdgeMesh& mesh, mesh_triangle* triangles) {
  const auto count = static_cast<std::int64_t>(mesh.indices.size() / 3);
  for (std::int64_t t = 0; t < count; ++t) {
    const auto i = static_cast<std::size_t>(3 * t);
    triangles[t].vertex[0] = mesh.indices[i + 2];
    triangles[t].vertex[1] = mesh.indices[i + 1];
    triangles[t].vertex[2] = mesh.indices[i];
    triangles[t].one = 1;
  }
}

bool has_field(int mode, const plain_grid& grid) {
  return mode == 1 ? grid.integers != nullptr : grid.values != nullptr;
}

}  // namespace

}  // namespace vlt::toolkit

void marching_cubes(float level, int mode, plain_grid grid, mesh_vertex** vertices, int* vertex_count,
                    mesh_triangle** triangles, int* triangle_count) {
  using namespace vlt::toolkit;
  *vertex_count = 0;
  *triangle_count = 0;
  EdgeMesh mesh;
  if (has_field(mode, grid)) {
    const CubeList cubes = classify_cubes(mode, grid.values, grid.integers, level, grid.nx, grid.ny, grid.nz);
    mesh = make_edge_vertices(mode, grid.values, grid.integers, level, grid.nx, grid.ny, grid.nz, cubes);
  } else if (grid.nx >= 2 && grid.ny >= 2 && grid.nz >= 2) {
    error_printf("marching_cubes: the grid has no %s to mesh\n", mode == 1 ? "mask" : "values");
  }
  if (mesh.left_out > 0) {
    warning_printf("marching_cubes: %lld triangles on crossed grid-face edges left out\n",
                   static_cast<long long>(mesh.left_out));
  }
  const auto triangle_total = static_cast<std::int64_t>(mesh.indices.size() / 3);
  mesh_vertex* vertex_array = output_array(*vertices, mesh.vertex_count);
  mesh_triangle* triangle_array = output_array(*triangles, triangle_total);
  if (vertex_array == nullptr || triangle_array == nullptr) {
    error_printf("marching_cubes: the output arrays could not be grown\n");
    if (vertex_array != nullptr) *vertices = vertex_array;
    if (triangle_array != nullptr) *triangles = triangle_array;
    return;
  }
  write_vertices(grid, mesh, vertex_array);
  write_triangles(mesh, triangle_array);
  *vertices = vertex_array;
  *triangles = triangle_array;
  *vertex_count = static_cast<int>(mesh.vertex_count);
  *triangle_count = static_cast<int>(triangle_total);
}
