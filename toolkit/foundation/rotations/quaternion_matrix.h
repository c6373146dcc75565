#pragma once
// The one rotation convention of the toolkit: a quaternion (w, x, y, z), w the
// scalar part, and the row-major 3x3 matrix M[r][c] = matrix[3r + c] that
// moves a point p to M p. Molecule transforms store the quaternion; the
// alignment code works with the matrix.

#include <array>

namespace vlt::toolkit {

using Quaternion = std::array<float, 4>;
using RotationMatrix = std::array<float, 9>;

// The matrix of q before any normalisation: scaled by |q|^2.
RotationMatrix unnormalised_rotation_matrix(const Quaternion& q);

// The matrix of q / |q|; false (and an all-zero matrix) for the zero quaternion.
bool rotation_matrix(const Quaternion& q, RotationMatrix& matrix);

// The unit quaternion of a rotation matrix, its first non-zero component
// positive. Other matrices give some quaternion, without complaint.
Quaternion quaternion_of_matrix(const RotationMatrix& matrix);

}  // namespace vlt::toolkit

// Result 1; 0 for the zero quaternion, with an all-zero matrix.
int quaternion_to_matrix(const float quaternion[4], float matrix[9]);
// The rows of the same matrix, unscaled for normalise 0 and divided by |q|^2
// for normalise 1. Result 1; 0, with all-zero rows, when normalising the
// zero quaternion.
int quaternion_to_rows(int normalise, const float quaternion[4], float rows[3][3]);
void matrix_to_quaternion(const float matrix[9], float quaternion[4]);
void quaternion_from_matrix(const float matrix[9], float quaternion[4]);
// Reseeds std::srand with 1 on every call, so every call gives one and the
// same matrix. Result 1.
int random_rotation_matrix(float matrix[9]);
