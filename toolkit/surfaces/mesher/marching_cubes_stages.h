#pragma once
// The stages of the marching-cubes mesher, one slab (the cubes between node
// planes z and z + 1) at a time: classify the cubes, make the vertices on the
// edges each cube owns and emit the triangles of the slab. Only
// marching_cubes calls them.
//
// A cube owns the three edges that meet at its top corner (x+1, y+1, z+1), so
// every vertex is made once and found again through the edge slot table:
// 5 * nx * ny vertex indices, the z-edges of the slab at 2n and the x- and
// y-edges of the two bounding node planes in pairs (0, n) and (3n, 4n) that
// swap with the slab's parity.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vlt::toolkit {

// One listed cube: (t << 8) | case byte with t = x + nx * y, in 64 bits so
// that a plane of any size fits.
using CubeEntry = std::uint64_t;

struct CubeList {
  std::vector<CubeEntry> entries;         // slab order, then row (y), then x
  std::vector<std::int64_t> slab_starts;  // 0, then the running count after each slab z: [start z, start z + 1)
};

struct EdgeMesh {
  std::int64_t vertex_count = 0;
  std::vector<float> positions;       // 3 per vertex, node units
  std::vector<float> gradients;       // 3 per vertex; empty in mode 1
  std::vector<std::int32_t> indices;  // 3 per triangle, emitter winding
  std::int64_t left_out = 0;          // triangles on grid-face edges, not emitted
};

// The own-edge crossings of a case: bit 0 the z-edge (corners 1, 3), bit 1
// the y-edge (2, 3), bit 2 the x-edge (7, 3).
const std::array<std::uint8_t, 256>& cube_edge_sets();

// Mode 0 reads values, mode 1 the mask; the other may be null.
CubeList classify_cubes(int mode, const float* values, const std::int32_t* mask, float level, int nx, int ny, int nz);

EdgeMesh make_edge_vertices(int mode, const float* values, const std::int32_t* mask, float level, int nx, int ny,
                            int nz, const CubeList& cubes);

// For slab z, what each edge slot 1 to 12 (elements 0 to 11) adds to t to
// give its place in the edge slot table.
std::array<std::int64_t, 12> cube_edge_offsets(int z, int nx, int ny);

// Appends the vertex indices of the triangles of slab z's cubes; *cursor is
// the number of indices written so far and is advanced. A triangle that
// would use an edge no cube owns (one on a grid face) is left out; returns
// how many were.
std::int64_t emit_cube_triangles(int z, int nx, int ny, std::span<const std::int64_t> slab_starts,
                                 std::span<const CubeEntry> cubes, std::span<const std::int32_t> edge_slots,
                                 std::int64_t* cursor, std::vector<std::int32_t>& indices);

}  // namespace vlt::toolkit
