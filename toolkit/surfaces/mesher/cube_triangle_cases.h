#pragma once
// The triangle cases of the marching-cubes mesher: for every 8-bit corner
// case, the triangles as triples of edge slots 1 to 12. Corner bits 0 to 3
// are the column at x + 1 ((y, z), (y+1, z), (y, z+1), (y+1, z+1)) and bits 4
// to 7 the same corners at x. Slots: 1 y-edge x+1 z; 2 x-edge y+1 z; 3 y-edge
// x z; 4 x-edge y z; 5 to 8 the z-edges at (x+1, y), (x+1, y+1), (x, y+1),
// (x, y); 9 to 12 as 1 to 4 in plane z + 1. With each edge's vertex at its
// midpoint, a triple's right-hand normal points away from the set corners.
// The table is part of the design, not derived from a published one: where
// a face or the interior is ambiguous each case settles it on its own.

#include <array>
#include <cstdint>

namespace vlt::toolkit {

inline constexpr int kMaxCaseTriangles = 5;

struct CubeCase {
  int triangle_count = 0;
  std::array<std::array<std::uint8_t, 3>, kMaxCaseTriangles> slots{};
};

// Indexed by the case byte; cases 0 and 255 have no triangles.
const std::array<CubeCase, 256>& cube_triangle_cases();

}  // namespace vlt::toolkit
