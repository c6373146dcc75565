#pragma once
// The 60 proper rotations of the icosahedral group with a five-fold axis
// along z and a two-fold axis along x, numbered 1 to 60, for the "rotate"
// action. Each is a 3 x 3 matrix by rows (m11 m12 m13, m21 m22 m23, ...),
// written to six decimals: products and orthonormality hold to that rounding.

#include <array>
#include <optional>

namespace vlt::toolkit {

inline constexpr int kIcosahedralRotationCount = 60;

using rotation_matrix = std::array<float, 9>;

// Entries 1-5 turn about z by -72, -144, 0, 72 and 144 degrees; entries
// 46-50 are the half turns about axes in the xy plane, 48 the one about x.
// Each block of five is one coset of the z turns, taken in that order.
const std::array<rotation_matrix, kIcosahedralRotationCount>& icosahedral_rotations();

// Entry number (1 to 60); none outside that range.
std::optional<rotation_matrix> icosahedral_rotation(int number);

}  // namespace vlt::toolkit
