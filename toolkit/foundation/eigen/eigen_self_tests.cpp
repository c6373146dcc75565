// Self-tests of the rotation and eigen routines, printed on standard output
// for a developer to read.

#include <cmath>
#include <cstdio>

#include "toolkit/foundation/eigen/symmetric_eigen3.h"

namespace {

float row_dot(const float matrix[9], int r, int c) {
  return matrix[3 * r] * matrix[3 * c] + matrix[3 * r + 1] * matrix[3 * c + 1] + matrix[3 * r + 2] * matrix[3 * c + 2];
}

}  // namespace

int check_rotation_matrix(const float matrix[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      std::printf("%d %d= %f", r, c, static_cast<double>(matrix[3 * r + c]));
      std::printf(" %f\n", static_cast<double>(row_dot(matrix, r, c)));
    }
  }
  // The diagonal of M M^T: each row's squared length.
  const float first = row_dot(matrix, 0, 0);
  const float second = row_dot(matrix, 1, 1);
  const float third = row_dot(matrix, 2, 2);
  if (std::fabs(first - 1.0F) > 0.001F) std::printf("failed at 0,0, %f\n", static_cast<double>(first));
  if (std::fabs(second - 1.0F) > 0.001F) std::printf("failed at 1,1, %f\n", static_cast<double>(second));
  if (std::fabs(third - 1.0F) > 0.001F) std::printf("failed at 2,2, %f\n", static_cast<double>(third));
  std::printf("tested rmat\n");
  return 1;
}

// The single-precision solution goes to a private array (mat1), the double
// one to the caller's (mat2).
int compare_eigen_sym3(const float matrix[9], float vectors[9], int kind) {
  float single[9] = {};
  const int single_status = eigen_sym3_single(matrix, single, kind);
  const int double_status = eigen_sym3(matrix, vectors, kind);
  std::printf("status: %d %d\n", single_status, double_status);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const double one = single[3 * r + c];
      const double two = vectors[3 * r + c];
      std::printf("mat1, mat2 %d %d, %f %f, %f\n", r, c, one, two, std::fabs(one - two));
    }
  }
  return 1;
}
