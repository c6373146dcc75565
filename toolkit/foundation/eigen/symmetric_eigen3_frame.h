#pragma once
// The eigenvector frame of a symmetric 3x3 matrix whose eigenvalues are
// known, shared by the double and the single-precision solvers.
//
// Two rows of A - lambda I picked by how close a diagonal element is to
// lambda do not always give the eigenvector: that pick fails on plain inputs
// (equal diagonals, a diagonal element equal to an eigenvalue whose vector
// is not that axis) and on repeated eigenvalues. Here the best separated
// end eigenvalue gets its vector from the largest 2x2 minor (the null
// vector of A - lambda I, well conditioned there), the middle one is solved
// inside the plane orthogonal to it, and the third is their cross product:
// the rows are orthonormal and right-handed even when two eigenvalues meet.

#include <array>
#include <cmath>
#include <utility>

namespace vlt::toolkit::eigen3 {

template <typename Real>
using Vector3 = std::array<Real, 3>;
template <typename Real>
using Matrix3 = std::array<Real, 9>;  // row-major
template <typename Real>
using Frame3 = std::array<Vector3<Real>, 3>;  // one eigenvector per row

template <typename Real>
Vector3<Real> cross(const Vector3<Real>& a, const Vector3<Real>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

template <typename Real>
Real dot(const Vector3<Real>& a, const Vector3<Real>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <typename Real>
Vector3<Real> scaled(const Vector3<Real>& a, Real factor) {
  return {a[0] * factor, a[1] * factor, a[2] * factor};
}

// A zero vector stays zero.
template <typename Real>
Vector3<Real> normalised(const Vector3<Real>& a) {
  const Real length = std::sqrt(dot(a, a));
  return length > Real{0} ? scaled(a, Real{1} / length) : a;
}

template <typename Real>
Vector3<Real> row(const Matrix3<Real>& m, int r) {
  return {m[3 * r], m[3 * r + 1], m[3 * r + 2]};
}

template <typename Real>
Vector3<Real> times(const Matrix3<Real>& m, const Vector3<Real>& v) {
  return {dot(row(m, 0), v), dot(row(m, 1), v), dot(row(m, 2), v)};
}

template <typename Real>
Matrix3<Real> shifted(Matrix3<Real> m, Real lambda) {
  m[0] -= lambda;
  m[4] -= lambda;
  m[8] -= lambda;
  return m;
}

// A unit vector orthogonal to the unit vector w.
template <typename Real>
Vector3<Real> any_perpendicular(const Vector3<Real>& w) {
  if (std::fabs(w[0]) > std::fabs(w[1])) {
    return normalised(Vector3<Real>{-w[2], Real{0}, w[0]});
  }
  return normalised(Vector3<Real>{Real{0}, w[2], -w[1]});
}

// The free component whose 2x2 minor of m (the other two rows and columns)
// is largest in magnitude: rows 1, 2 leave component 0 free, rows 2, 0
// component 1, rows 0, 1 component 2.
template <typename Real>
int free_component(const Matrix3<Real>& m) {
  const Real m12 = std::fabs(m[4] * m[8] - m[5] * m[7]);
  const Real m02 = std::fabs(m[0] * m[8] - m[2] * m[6]);
  const Real m01 = std::fabs(m[0] * m[4] - m[1] * m[3]);
  if (m12 > m01 && m12 >= m02) return 0;
  if ((m12 > m01 && m12 < m02) || (m12 <= m01 && m02 > m01)) return 1;
  return 2;
}

// The unit null vector of A - lambda I with its free component positive.
// When every minor vanishes the null space is at least a plane: any vector
// orthogonal to the largest row lies in it.
template <typename Real>
Vector3<Real> isolated_vector(const Matrix3<Real>& a, Real lambda) {
  const Matrix3<Real> m = shifted(a, lambda);
  const int k = free_component(m);
  Vector3<Real> v = cross(row(m, (k + 1) % 3), row(m, (k + 2) % 3));
  if (v[k] != Real{0}) return normalised(v[k] < Real{0} ? scaled(v, Real{-1}) : v);
  Vector3<Real> largest = row(m, 0);
  for (int r = 1; r < 3; ++r) {
    if (dot(row(m, r), row(m, r)) > dot(largest, largest)) largest = row(m, r);
  }
  if (dot(largest, largest) == Real{0}) return {Real{1}, Real{0}, Real{0}};
  return any_perpendicular(normalised(largest));
}

// The eigenvector of lambda inside the plane orthogonal to the unit
// eigenvector w: the null vector of the 2x2 restriction of A - lambda I.
template <typename Real>
Vector3<Real> complement_vector(const Matrix3<Real>& a, Real lambda, const Vector3<Real>& w) {
  const Matrix3<Real> m = shifted(a, lambda);
  const Vector3<Real> u = any_perpendicular(w);
  const Vector3<Real> v = cross(w, u);
  const Real m00 = dot(u, times(m, u));
  const Real m01 = dot(u, times(m, v));
  const Real m11 = dot(v, times(m, v));
  Real x = m01;
  Real y = -m00;
  if (std::fmax(std::fabs(m01), std::fabs(m11)) > std::fmax(std::fabs(m00), std::fabs(m01))) {
    x = m11;
    y = -m01;
  }
  // A zero restriction: every vector of the plane belongs to lambda.
  if (x == Real{0} && y == Real{0}) return u;
  return normalised(Vector3<Real>{x * u[0] + y * v[0], x * u[1] + y * v[1], x * u[2] + y * v[2]});
}

// The better separated end eigenvalue first, the middle one in the plane
// orthogonal to it, the last by the cross product.
template <typename Real>
Frame3<Real> solved_frame(const Matrix3<Real>& a, const std::array<Real, 3>& values) {
  Frame3<Real> rows{};
  if (values[0] - values[1] >= values[1] - values[2]) {
    rows[0] = isolated_vector(a, values[0]);
    rows[1] = complement_vector(a, values[1], rows[0]);
    rows[2] = normalised(cross(rows[0], rows[1]));
  } else {
    rows[2] = isolated_vector(a, values[2]);
    rows[1] = complement_vector(a, values[1], rows[2]);
    rows[0] = normalised(cross(rows[1], rows[2]));
  }
  return rows;
}

// Each eigenvector points the way its free component does, as it would
// when solved with that component set to 1; which end was solved first
// then leaves no trace in the signs.
template <typename Real>
Vector3<Real> signed_by_free_component(const Matrix3<Real>& a, Real lambda, const Vector3<Real>& v) {
  const int k = free_component(shifted(a, lambda));
  return v[k] < Real{0} ? scaled(v, Real{-1}) : v;
}

// Rows for the eigenvalues in decreasing order, right-handed.
template <typename Real>
Frame3<Real> eigen_frame(const Matrix3<Real>& a, const std::array<Real, 3>& values) {
  Frame3<Real> rows = solved_frame(a, values);
  rows[0] = signed_by_free_component(a, values[0], rows[0]);
  rows[1] = signed_by_free_component(a, values[1], rows[1]);
  rows[2] = normalised(cross(rows[0], rows[1]));
  return rows;
}

// The sign convention of the frames: right-handed, R1.x >= 0, R2.y >= 0.
template <typename Real>
void orient(Frame3<Real>& rows) {
  if (dot(rows[0], cross(rows[1], rows[2])) < Real{0}) rows[2] = scaled(rows[2], Real{-1});
  if (rows[0][0] < Real{0}) {
    rows[0] = scaled(rows[0], Real{-1});
    rows[2] = scaled(rows[2], Real{-1});
  }
  if (rows[1][1] < Real{0}) {
    rows[1] = scaled(rows[1], Real{-1});
    rows[2] = scaled(rows[2], Real{-1});
  }
}

template <typename Real>
Frame3<Real> unit_axes() {
  return {Vector3<Real>{1, 0, 0}, Vector3<Real>{0, 1, 0}, Vector3<Real>{0, 0, 1}};
}

// Decreasing order by compare-and-swap of (0, 1), (1, 2), (0, 1), each
// swap when the later value is larger; the rows move with their values.
template <typename Real>
void sort_decreasing(std::array<Real, 3>& values, Frame3<Real>& rows) {
  constexpr int kPairs[3][2] = {{0, 1}, {1, 2}, {0, 1}};
  for (const auto& pair : kPairs) {
    if (values[pair[1]] > values[pair[0]]) {
      std::swap(values[pair[0]], values[pair[1]]);
      std::swap(rows[pair[0]], rows[pair[1]]);
    }
  }
}

// lambda^3 - trace lambda^2 + (sum of principal 2x2 minors) lambda - det,
// its coefficients formed in Real.
template <typename Real>
std::array<Real, 4> characteristic_polynomial(const Matrix3<Real>& a) {
  const Real trace = a[0] + a[4] + a[8];
  const Real minors = a[0] * a[4] + a[0] * a[8] + a[4] * a[8] - a[1] * a[3] - a[2] * a[6] - a[5] * a[7];
  const Real det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                   a[2] * (a[3] * a[7] - a[4] * a[6]);
  return {Real{1}, -trace, minors, -det};
}

}  // namespace vlt::toolkit::eigen3
