// Emission: the triangles of one slab's cubes from the case table, each
// edge slot replaced by the vertex the edge slot table holds for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/surfaces/mesher/cube_triangle_cases.h"
#include "toolkit/surfaces/mesher/marching_cubes_stages.h"

namespace vlt::toolkit {

namespace {

constexpr std::int32_t kNoVertex = -1;

}  // namespace

std::int64_t emit_cube_triangles(int z, int nx, int ny, std::span<const std::int64_t> slab_starts,
                                 std::span<const CubeEntry> cubes, std::span<const std::int32_t> edge_slots,
                                 std::int64_t* cursor, std::vector<std::int32_t>& indices) {
  const std::array<std::int64_t, 12> offsets = cube_edge_offsets(z, nx, ny);
  const std::array<CubeCase, 256>& cases = cube_triangle_cases();
  const auto first = slab_starts[static_cast<std::size_t>(z)];
  const auto last = slab_starts[static_cast<std::size_t>(z) + 1];
  std::int64_t left_out = 0;
  for (std::int64_t e = first; e < last; ++e) {
    const CubeEntry entry = cubes[static_cast<std::size_t>(e)];
    const auto t = static_cast<std::int64_t>(entry >> 8);
    const CubeCase& cube_case = cases[entry & 0xFFU];
    for (int k = 0; k < cube_case.triangle_count; ++k) {
      std::array<std::int32_t, 3> corner{};
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t slot = cube_case.slots[static_cast<std::size_t>(k)][c] - 1U;
        corner[c] = edge_slots[static_cast<std::size_t>(t + offsets[slot])];
      }
      // An edge on a grid face has no vertex: its triangle would point at
      // one that does not exist, so it is left out.
      if (corner[0] == kNoVertex || corner[1] == kNoVertex || corner[2] == kNoVertex) {
        ++left_out;
        continue;
      }
      indices.insert(indices.end(), corner.begin(), corner.end());
      *cursor += 3;
    }
  }
  return left_out;
}

}  // namespace vlt::toolkit
