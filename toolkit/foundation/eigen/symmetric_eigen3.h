#pragma once
// Eigen-solutions of symmetric 3x3 matrices (nine floats, row-major)
// through the characteristic cubic. Eigenvalues come in decreasing order
// (left in cubic_roots() by eigen_sym3), eigenvectors as the rows of a
// right-handed frame unless a routine says otherwise.

// Status 4: the matrix was diagonal (the unit axes sorted with their
// values, whatever their handedness); 2: its diagonal held the sorted
// eigenvalues (the unit axes); 0: general path. Kind 0 writes the vectors,
// any other kind leaves them untouched and returns 0 off the diagonal path.
int eigen_sym3(const float matrix[9], float vectors[9], int kind);
// Vectors back into the matrix as its columns, eigenvalues decreasing. 1.
int eigen_sym3_inplace_f(float matrix[9], float values[3]);
int eigen_sym3_inplace(float rows[3][3], float values[3]);
int eigen_sym3_copy(const float source[9], float destination[9], int kind);
// The same contract in single precision, with its own pivot rule.
int eigen_sym3_single(const float matrix[9], float vectors[9], int kind);
// 1 done, 0 no root, -1 for a repeated largest eigenvalue (the eigenvalues
// still written, the vectors the unit axes).
int eigen_sym3_cubic(const float matrix[9], float vectors[9], float values[3]);
int eigen_sym3_cubic_vectors(const float matrix[9], float vectors[9]);
int eigenvalues_sym3(const float matrix[9], float values[3]);
int eigenvalues_sym3_relative(const float matrix[9], float values[3]);
// The rotation (cos, sin, -sin, cos) onto the larger eigenvalue's axis of
// a 2x2 matrix (row-major). 1.
int principal_axes_2d(const float matrix[4], float out[4]);

// Self-tests that print to standard output.
int check_rotation_matrix(const float matrix[9]);
int compare_eigen_sym3(const float matrix[9], float vectors[9], int kind);
