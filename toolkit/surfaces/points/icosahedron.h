#pragma once
// The icosahedron both direction sets start from: two vertices on the z
// axis, rings of five at z = +-0.42532537, every vertex at the length
// 0.9510565 of an icosahedron with edge length 1. Faces list their vertices
// in a fixed order, which fixes the order of every set built from them.

#include <array>

namespace vlt::toolkit {

using Vector3 = std::array<double, 3>;

inline constexpr double kIcosahedronRadius = 0.9510565;

inline constexpr std::array<Vector3, 12> kIcosahedronVertices = {{
    {0.0, 0.0, -0.9510565},
    {0.0, 0.8506508, -0.42532537},
    {0.80901698, 0.26286556, -0.42532537},
    {0.5, -0.68819095, -0.42532537},
    {-0.5, -0.68819095, -0.42532537},
    {-0.80901698, 0.26286556, -0.42532537},
    {0.5, 0.68819095, 0.42532537},
    {0.80901698, -0.26286556, 0.42532537},
    {0.0, -0.8506508, 0.42532537},
    {-0.80901698, -0.26286556, 0.42532537},
    {-0.5, 0.68819095, 0.42532537},
    {0.0, 0.0, 0.9510565},
}};

inline constexpr std::array<std::array<int, 3>, 20> kIcosahedronFaces = {{
    {0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 5, 4}, {0, 1, 5},
    {1, 6, 10}, {1, 2, 6}, {2, 7, 6}, {2, 3, 7}, {3, 8, 7},
    {3, 4, 8}, {4, 9, 8}, {4, 5, 9}, {5, 10, 9}, {5, 1, 10},
    {10, 6, 11}, {6, 7, 11}, {7, 8, 11}, {8, 9, 11}, {9, 10, 11},
}};

}  // namespace vlt::toolkit
