// The other 3x3 and 2x2 eigen routines: the projection solver, the
// eigenvalue-only forms and the 2-D principal axes.

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/eigen/polynomial_roots.h"
#include "toolkit/foundation/eigen/symmetric_eigen3.h"
#include "toolkit/foundation/eigen/symmetric_eigen3_frame.h"

namespace {

using vlt::toolkit::cubic_roots;
namespace eigen3 = vlt::toolkit::eigen3;
using Vector = eigen3::Vector3<double>;
using Matrix = eigen3::Matrix3<double>;

constexpr double kNegligible = 1e-6;
// A lowered start vector that still meets the null space this many times
// in a row means the matrix has no usable projection; give up then.
constexpr int kStartRetries = 64;

Matrix load(const float matrix[9]) {
  Matrix a{};
  std::copy(matrix, matrix + 9, a.begin());
  return a;
}

bool is_zero(const Vector& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

void write_rows(const eigen3::Frame3<double>& rows, float vectors[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) vectors[3 * r + c] = static_cast<float>(rows[r][c]);
  }
}

void write_values(const std::array<double, 3>& values, float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(values[k]);
}

// (A - lambda2)(A - lambda3) u lies along the eigenvector of lambda1, and
// (A - lambda3) u in the plane of lambda1 and lambda2, so their cross
// product is the eigenvector of lambda3. False when every start fails.
bool projected_frame(const Matrix& a, const std::array<double, 3>& values, eigen3::Frame3<double>& rows) {
  Vector start{0.343257, 0.847359, 0.127438};
  const Matrix third = eigen3::shifted(a, values[2]);
  const Matrix second = eigen3::shifted(a, values[1]);
  for (int attempt = 0; attempt < kStartRetries; ++attempt) {
    const Vector w1 = eigen3::times(third, start);
    if (is_zero(w1)) {
      start[0] -= 0.1;
      continue;
    }
    const Vector w2 = eigen3::times(second, w1);
    if (is_zero(w2)) {
      start[1] -= 0.1;
      continue;
    }
    const Vector first = eigen3::normalised(w2);
    Vector c = eigen3::normalised(eigen3::cross(w1, w2));
    // w1 along w2 happens when lambda2 = lambda3: every direction normal to
    // w2 then belongs to them, and a zero row would be no eigenvector.
    if (is_zero(c)) c = eigen3::any_perpendicular(first);
    rows = {first, eigen3::normalised(eigen3::cross(c, first)), c};
    return true;
  }
  return false;
}

std::array<double, 3> sorted(const double roots[3]) {
  std::array<double, 3> values{roots[0], roots[1], roots[2]};
  eigen3::Frame3<double> unused{};
  eigen3::sort_decreasing(values, unused);
  return values;
}

}  // namespace

int eigen_sym3_cubic(const float matrix[9], float vectors[9], float values[3]) {
  const Matrix a = load(matrix);
  eigen3::Frame3<double> rows = eigen3::unit_axes<double>();
  write_rows(rows, vectors);
  const auto c = eigen3::characteristic_polynomial(a);
  double roots[3];
  if (solve_cubic_into(c[0], c[1], c[2], c[3], roots) == 0) return 0;
  const std::array<double, 3> lambda = sorted(roots);
  write_values(lambda, values);
  // A repeated largest eigenvalue leaves no direction for the projection;
  // the caller gets the true eigenvalues, the unit axes and -1.
  if (lambda[0] == lambda[1]) return -1;
  if (!projected_frame(a, lambda, rows)) return 0;
  write_rows(rows, vectors);
  return 1;
}

int eigen_sym3_cubic_vectors(const float matrix[9], float vectors[9]) {
  float values[3];
  return eigen_sym3_cubic(matrix, vectors, values);
}

int eigenvalues_sym3(const float matrix[9], float values[3]) {
  const Matrix a = load(matrix);
  const bool diagonal = std::fabs(a[1]) < kNegligible && std::fabs(a[2]) < kNegligible &&
                        std::fabs(a[3]) < kNegligible && std::fabs(a[5]) < kNegligible &&
                        std::fabs(a[6]) < kNegligible && std::fabs(a[7]) < kNegligible;
  if (diagonal) {
    const double roots[3] = {a[0], a[4], a[8]};
    write_values(sorted(roots), values);
    return 1;
  }
  const auto c = eigen3::characteristic_polynomial(a);
  solve_cubic(c[0], c[1], c[2], c[3]);
  write_values(sorted(cubic_roots().data()), values);
  return 1;
}

int eigenvalues_sym3_relative(const float matrix[9], float values[3]) {
  const float off = std::fabs(matrix[1]) + std::fabs(matrix[2]) + std::fabs(matrix[3]) + std::fabs(matrix[5]) +
                    std::fabs(matrix[6]) + std::fabs(matrix[7]);
  const float diagonal = std::fabs(matrix[0]) + std::fabs(matrix[4]) + std::fabs(matrix[8]);
  const float reciprocal = 1.0F / diagonal;
  if (off * reciprocal < 0.0001F) {
    values[0] = matrix[0];
    values[1] = matrix[4];
    values[2] = matrix[8];
    return 1;
  }
  const auto c = eigen3::characteristic_polynomial(load(matrix));
  solve_cubic(c[0], c[1], c[2], c[3]);
  for (int k = 0; k < 3; ++k) values[k] = static_cast<float>(cubic_roots()[k]);
  return 1;
}

int principal_axes_2d(const float matrix[4], float out[4]) {
  const double a = matrix[0];
  const double b = matrix[1];
  const double b_prime = matrix[2];
  const double d = matrix[3];
  out[0] = 1.0F;
  out[1] = 0.0F;
  out[2] = 0.0F;
  out[3] = 1.0F;
  const double delta = std::fabs((a + d) * (a + d) - 4.0 * (a * d - b * b_prime));
  if (delta <= kNegligible) return 1;
  const double lambda = static_cast<float>((a + d + std::sqrt(delta)) / 2.0);
  if (std::fabs(a - lambda) < kNegligible) return 1;
  if (std::fabs(d - lambda) < kNegligible) {
    out[0] = 0.0F;
    out[1] = 1.0F;
    out[2] = -1.0F;
    out[3] = 0.0F;
    return 1;
  }
  // b = 0 cannot reach here (lambda is then a or d); kept from dividing.
  if (b == 0.0) return 1;
  const double e = std::sqrt(b * b / (b * b + (a - lambda) * (a - lambda)));
  const double s = -e * (a - lambda) / b;
  out[0] = static_cast<float>(e);
  out[1] = static_cast<float>(s);
  out[2] = static_cast<float>(-s);
  out[3] = static_cast<float>(e);
  return 1;
}
