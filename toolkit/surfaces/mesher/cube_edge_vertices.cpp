// Vertices on the edges each listed cube owns (those meeting at its top
// corner), made once per edge and recorded in the edge slot table so that
// the neighbouring cubes find them without a search.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/surfaces/mesher/marching_cubes_stages.h"

namespace vlt::toolkit {

namespace {

// Marks an edge that no cube owns (one in a plane x = 0, y = 0 or z = 0):
// a triangle that would use it is not emitted.
constexpr std::int32_t kNoVertex = -1;

struct FieldView {
  int mode = 0;
  const float* values = nullptr;
  float level = 0.0F;
  int n[3] = {0, 0, 0};
  std::int64_t stride[3] = {1, 0, 0};

  float at(const std::array<int, 3>& node) const { return values[node[0] + stride[1] * node[1] + stride[2] * node[2]]; }
  // Central differences, neither halved nor normalised; a neighbour beyond a
  // face is clamped to the face, so no read leaves the grid.
  std::array<float, 3> gradient(const std::array<int, 3>& node) const {
    std::array<float, 3> g{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      std::array<int, 3> ahead = node;
      std::array<int, 3> behind = node;
      ahead[axis] = std::min(node[axis] + 1, n[axis] - 1);
      behind[axis] = std::max(node[axis] - 1, 0);
      g[axis] = at(ahead) - at(behind);
    }
    return g;
  }
};

// The vertex on the edge from the top corner `upper` one node back along
// `axis`: at upper - r along the axis, r from linear interpolation of the
// level (mode 0) or the midpoint (mode 1).
void add_edge_vertex(const FieldView& field, const std::array<int, 3>& upper, std::size_t axis, EdgeMesh& mesh) {
  std::array<int, 3> lower = upper;
  lower[axis] -= 1;
  float r = 0.5F;
  if (field.mode != 1) {
    const float fu = field.at(upper);
    r = (field.level - fu) / (field.at(lower) - fu);
    // A NaN end counts as unset but has no place to interpolate to.
    if (!std::isfinite(r)) r = 0.5F;
  }
  for (std::size_t a = 0; a < 3; ++a) {
    const auto coordinate = static_cast<float>(upper[a]);
    mesh.positions.push_back(a == axis ? coordinate - r : coordinate);
  }
  if (field.mode != 1) {
    const std::array<float, 3> gu = field.gradient(upper);
    const std::array<float, 3> gl = field.gradient(lower);
    for (std::size_t a = 0; a < 3; ++a) mesh.gradients.push_back((1.0F - r) * gu[a] + r * gl[a]);
  }
  ++mesh.vertex_count;
}

void make_slab_vertices(const FieldView& field, int z, const CubeList& cubes,
                        const std::array<std::int64_t, 12>& offsets, std::vector<std::int32_t>& edge_slots,
                        EdgeMesh& mesh) {
  const int nx = field.n[0];
  const std::array<std::uint8_t, 256>& sets = cube_edge_sets();
  const auto first = cubes.slab_starts[static_cast<std::size_t>(z)];
  const auto last = cubes.slab_starts[static_cast<std::size_t>(z) + 1];
  for (std::int64_t e = first; e < last; ++e) {
    const CubeEntry entry = cubes.entries[static_cast<std::size_t>(e)];
    const auto t = static_cast<std::int64_t>(entry >> 8);
    const unsigned own = sets[entry & 0xFFU];
    const std::array<int, 3> top = {static_cast<int>(t % nx) + 1, static_cast<int>(t / nx) + 1, z + 1};
    // Own z-edge (slot 6), y-edge (slot 9), x-edge (slot 10), in that order.
    constexpr std::array<std::size_t, 3> kAxis = {2, 1, 0};
    constexpr std::array<std::size_t, 3> kSlot = {5, 8, 9};
    for (std::size_t k = 0; k < 3; ++k) {
      if ((own >> k & 1U) == 0) continue;
      edge_slots[static_cast<std::size_t>(t + offsets[kSlot[k]])] = static_cast<std::int32_t>(mesh.vertex_count);
      add_edge_vertex(field, top, kAxis[k], mesh);
    }
  }
}

}  // namespace

std::array<std::int64_t, 12> cube_edge_offsets(int z, int nx, int ny) {
  const std::int64_t n = static_cast<std::int64_t>(nx) * ny;
  // The x- and y-edge planes alternate between the pairs (0, n) and (3n, 4n),
  // so the lower plane of slab z is the one slab z - 1 filled as its upper.
  const bool odd = (z & 1) != 0;
  const std::int64_t upper_x = odd ? 0 : 3 * n;
  const std::int64_t upper_y = odd ? n : 4 * n;
  const std::int64_t lower_x = odd ? 3 * n : 0;
  const std::int64_t lower_y = odd ? 4 * n : n;
  return {lower_y + 1, lower_x + nx, lower_y,     lower_x,      2 * n + 1, 2 * n + nx + 1,
          2 * n + nx,  2 * n,        upper_y + 1, upper_x + nx, upper_y,   upper_x};
}

EdgeMesh make_edge_vertices(int mode, const float* values, const std::int32_t* /*mask*/, float level, int nx, int ny,
                            int nz, const CubeList& cubes) {
  EdgeMesh mesh;
  if (nx < 2 || ny < 2 || nz < 2) return mesh;
  const FieldView field{mode, values, level, {nx, ny, nz}, {1, nx, static_cast<std::int64_t>(nx) * ny}};
  // About one vertex and two triangles per listed cube; the arrays grow
  // (amortised, never per vertex) when a rough field makes more.
  const std::size_t listed = cubes.entries.size();
  mesh.positions.reserve(3 * listed);
  if (mode != 1) mesh.gradients.reserve(3 * listed);
  mesh.indices.reserve(6 * listed);
  std::vector<std::int32_t> edge_slots(static_cast<std::size_t>(5 * field.stride[2]), kNoVertex);
  std::int64_t cursor = 0;
  for (int z = 0; z + 1 < nz; ++z) {
    const std::array<std::int64_t, 12> offsets = cube_edge_offsets(z, nx, ny);
    make_slab_vertices(field, z, cubes, offsets, edge_slots, mesh);
    mesh.left_out +=
        emit_cube_triangles(z, nx, ny, cubes.slab_starts, cubes.entries, edge_slots, &cursor, mesh.indices);
  }
  return mesh;
}

}  // namespace vlt::toolkit
