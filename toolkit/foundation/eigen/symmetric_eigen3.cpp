/*
 * Solves symmetric 3x3 eigenproblems in double or single precision, with wrappers that write the
 * result back in place or into a second matrix. An almost diagonal matrix is answered by sorting
 * its diagonal, the rest go through the characteristic cubic, and vectors are worked out only for
 * kind 0. The sorted eigenvalues travel through the shared cubic_roots(), so the wrappers with a
 * values argument read them there straight after the solve.
 */
#include "toolkit/foundation/eigen/symmetric_eigen3.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/eigen/polynomial_roots.h"
#include "toolkit/foundation/eigen/symmetric_eigen3_frame.h"

namespace {

using vlt::toolkit::cubic_roots;
namespace eigen3 = vlt::toolkit::eigen3;

// An absolute tolerance, not scaled to the matrix: off-diagonal entries of 1e-7 count as zero even
// when the diagonal is just as small.
constexpr double kNegligible = 1e-6;

template <typename Real>
eigen3::Matrix3<Real> load(const float matrix[9]) {
  eigen3::Matrix3<Real> a{};
  std::copy(matrix, matrix + 9, a.begin());
  return a;
}

template <typename Real>
bool off_diagonal_negligible(const eigen3::Matrix3<Real>& a) {
  constexpr int kOffDiagonal[6] = {1, 2, 3, 5, 6, 7};
  return std::all_of(std::begin(kOffDiagonal), std::end(kOffDiagonal),
                     [&a](int index) { return std::fabs(a[index]) < kNegligible; });
}

template <typename Real>
std::array<Real, 3> characteristic_roots(const eigen3::Matrix3<Real>& a) {
  const auto c = eigen3::characteristic_polynomial(a);
  solve_cubic(c[0], c[1], c[2], c[3]);
  std::array<Real, 3> values{static_cast<Real>(cubic_roots()[0]), static_cast<Real>(cubic_roots()[1]),
                             static_cast<Real>(cubic_roots()[2])};
  eigen3::Frame3<Real> unused{};
  eigen3::sort_decreasing(values, unused);
  return values;
}

// Puts the sorted values back over the solver's own order; the fourth slot stays as it was.
template <typename Real>
void keep_roots(const std::array<Real, 3>& values) {
  for (int k = 0; k < 3; ++k) cubic_roots()[k] = values[k];
}

template <typename Real>
void write_rows(const eigen3::Frame3<Real>& rows, float vectors[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) vectors[3 * r + c] = static_cast<float>(rows[r][c]);
  }
}

template <typename Real>
bool diagonal_holds_values(const eigen3::Matrix3<Real>& a, const std::array<Real, 3>& values) {
  return std::fabs(a[0] - values[0]) < kNegligible && std::fabs(a[4] - values[1]) < kNegligible &&
         std::fabs(a[8] - values[2]) < kNegligible;
}

// The body of eigen_sym3 (Real = double) and eigen_sym3_single (float).
template <typename Real>
int solve_symmetric3(const float matrix[9], float vectors[9], int kind) {
  const eigen3::Matrix3<Real> a = load<Real>(matrix);
  if (off_diagonal_negligible(a)) {
    std::array<Real, 3> values{a[0], a[4], a[8]};
    eigen3::Frame3<Real> axes = eigen3::unit_axes<Real>();
    eigen3::sort_decreasing(values, axes);
    keep_roots(values);
    if (kind == 0) write_rows(axes, vectors);
    return 4;
  }
  const std::array<Real, 3> values = characteristic_roots(a);
  keep_roots(values);
  if (kind != 0) return 0;
  // Small off-diagonals can fail the first test and still barely move the eigenvalues: with
  // diagonal 3, 2, 1 and 1e-4 coupling the first two, they shift by about 1e-8, so the unit axes
  // serve.
  if (diagonal_holds_values(a, values)) {
    write_rows(eigen3::unit_axes<Real>(), vectors);
    return 2;
  }
  eigen3::Frame3<Real> rows = eigen3::eigen_frame(a, values);
  eigen3::orient(rows);
  write_rows(rows, vectors);
  return 0;
}

// Eigenvector k becomes column k of the matrix.
void write_columns(const float rows[9], float matrix[9]) {
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r) matrix[3 * r + k] = rows[3 * k + r];
  }
}

void read_values(float values[3]) {
  for (int k = 0; k < 3; ++k) values[k] = static_cast<float>(cubic_roots()[k]);
}

}  // namespace

int eigen_sym3(const float matrix[9], float vectors[9], int kind) {
  return solve_symmetric3<double>(matrix, vectors, kind);
}

int eigen_sym3_single(const float matrix[9], float vectors[9], int kind) {
  return solve_symmetric3<float>(matrix, vectors, kind);
}

int eigen_sym3_inplace_f(float matrix[9], float values[3]) {
  // A separate buffer, since turning rows into columns within one array would overwrite entries
  // still to be read.
  float rows[9];
  eigen_sym3(matrix, rows, 0);
  read_values(values);
  write_columns(rows, matrix);
  return 1;
}

int eigen_sym3_inplace(float rows[3][3], float values[3]) {
  float matrix[9];
  for (int r = 0; r < 3; ++r) std::copy(rows[r], rows[r] + 3, matrix + 3 * r);
  eigen_sym3_inplace_f(matrix, values);
  for (int r = 0; r < 3; ++r) std::copy(matrix + 3 * r, matrix + 3 * r + 3, rows[r]);
  return 1;
}

int eigen_sym3_copy(const float source[9], float destination[9], int kind) {
  return eigen_sym3(source, destination, kind);
}
