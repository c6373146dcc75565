// Least-squares superposition of B onto A by a proper rotation: from the
// correlation Q = sum a b^T of the centred sets, R = Q (Q^T Q)^(-1/2) with
// the smallest eigen-direction taking the sign that undoes a reflection.

#include <cmath>
#include <span>

#include "toolkit/foundation/eigen/symmetric_eigen3.h"
#include "toolkit/molecules/geometry/geometry_work_arrays.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

// Below this an eigenvalue of Q^T Q counts as 0.
constexpr float kZeroEigenvalue = 0.0001f;

using Matrix3 = std::array<std::array<double, 3>, 3>;

struct FitSums {
  Matrix3 q{};      // q[r][s] = sum a_r b_s over the counted, centred pairs
  double ga = 0.0;  // sum |a|^2
  double gb = 0.0;  // sum |b|^2
  int n = 0;
};

// The eigen-solution of Q^T Q: mu decreasing, u[i] its unit eigenvector,
// sign[i] -1 on the direction that takes the reflection.
struct FitEigen {
  std::array<float, 3> mu{};
  std::array<std::array<float, 3>, 3> u{};
  std::array<float, 3> sign{1.0f, 1.0f, 1.0f};
};

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

std::array<float, 9> normal_matrix(const Matrix3& q) {
  std::array<float, 9> m{};
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) {
      double sum = 0.0;
      for (int t = 0; t < 3; ++t) sum += q[t][r] * q[t][s];
      m[3 * r + s] = static_cast<float>(sum);
    }
  return m;
}

void finish_eigen(const Matrix3& q, FitEigen& fit) {
  for (float& mu : fit.mu)
    if (mu < kZeroEigenvalue) mu = 0.0f;
  if (determinant(q) >= 0.0) return;
  const auto& mu = fit.mu;
  if (mu[0] <= mu[1] && mu[0] <= mu[2])
    fit.sign[0] = -1.0f;
  else if (mu[1] < mu[0] && mu[1] <= mu[2])
    fit.sign[1] = -1.0f;
  else if (mu[2] < mu[1] && mu[2] < mu[0])
    fit.sign[2] = -1.0f;
}

// Eigenvectors of the molecule fit come back as the matrix's columns.
FitEigen molecule_eigen(const FitSums& sums) {
  const auto m = normal_matrix(sums.q);
  float rows[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
  FitEigen fit;
  eigen_sym3_inplace(rows, fit.mu.data());
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) fit.u[i][c] = rows[c][i];
  finish_eigen(sums.q, fit);
  return fit;
}

// The point fit takes the vector iteration; where that cannot separate the
// eigenvectors (no root, a repeated largest eigenvalue) it hands back the
// unit axes, which are not eigenvectors of a general matrix, so the
// closed-form solution is used instead.
FitEigen points_eigen(const FitSums& sums) {
  const auto m = normal_matrix(sums.q);
  float vectors[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  FitEigen fit;
  if (eigen_sym3_cubic(m.data(), vectors, fit.mu.data()) != 1) return molecule_eigen(sums);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) fit.u[i][c] = vectors[3 * i + c];
  finish_eigen(sums.q, fit);
  return fit;
}

float rmsd_of(const FitSums& sums, const FitEigen& fit) {
  double e = sums.ga + sums.gb;
  for (int i = 0; i < 3; ++i) e -= 2.0 * fit.sign[i] * std::sqrt(static_cast<double>(fit.mu[i]));
  return static_cast<float>(std::sqrt(std::fabs(e) / sums.n));
}

std::array<double, 3> times(const Matrix3& q, const std::array<float, 3>& v) {
  std::array<double, 3> out{};
  for (int r = 0; r < 3; ++r) out[r] = q[r][0] * v[0] + q[r][1] * v[1] + q[r][2] * v[2];
  return out;
}

// R = Q S with S = sum sign_i / sqrt(mu_i) u_i u_i^T. For a planar set
// (one zero eigenvalue) that leaves R a projection; its missing direction
// is completed so that R is a rotation for every point, not only the set's.
Matrix3 fit_rotation(const FitSums& sums, const FitEigen& fit) {
  Matrix3 r{};
  std::array<std::array<double, 3>, 3> image{};  // Q u_i / sqrt(mu_i)
  for (int i = 0; i < 3; ++i) {
    if (fit.mu[i] == 0.0f) continue;
    const auto qu = times(sums.q, fit.u[i]);
    const double k = fit.sign[i] / std::sqrt(static_cast<double>(fit.mu[i]));
    for (int row = 0; row < 3; ++row) {
      image[i][row] = qu[row] / std::sqrt(static_cast<double>(fit.mu[i]));
      for (int col = 0; col < 3; ++col) r[row][col] += k * qu[row] * fit.u[i][col];
    }
  }
  if (fit.mu[2] == 0.0f && fit.mu[1] > 0.0f) {
    const auto& a = image[0];
    const auto& b = image[1];
    const std::array<double, 3> c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) r[row][col] += c[row] * fit.u[2][col];
  }
  return r;
}

Point3 turn(const Matrix3& r, const float* p) {
  Point3 out{};
  for (int row = 0; row < 3; ++row)
    out[row] = static_cast<float>(r[row][0] * p[0] + r[row][1] * p[1] + r[row][2] * p[2]);
  return out;
}

void write_transform(const Matrix3& r, const Point3& t, float* out) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[3 * row + col] = static_cast<float>(r[row][col]);
  for (int axis = 0; axis < 3; ++axis) out[9 + axis] = t[axis];
}

FitSums centred_sums(std::span<const float> a, std::span<const float> b, std::span<const std::int32_t> left_out,
                     int counted) {
  FitSums sums;
  sums.n = counted;
  for (std::size_t i = 0; i < left_out.size(); ++i) {
    if (left_out[i] != 0) continue;
    const float* p = &a[3 * i];
    const float* s = &b[3 * i];
    for (int r = 0; r < 3; ++r) {
      sums.ga += static_cast<double>(p[r]) * p[r];
      sums.gb += static_cast<double>(s[r]) * s[r];
      for (int c = 0; c < 3; ++c) sums.q[r][c] += static_cast<double>(p[r]) * s[c];
    }
  }
  return sums;
}

void subtract(std::span<float> xyz, const Point3& centre) {
  for (std::size_t i = 0; i < xyz.size(); ++i) xyz[i] -= centre[i % 3];
}

// B's atoms onto A: b -> R b + cA for every atom; the RMSD over the counted.
float move_onto(int handle_b, std::span<const float> a, std::span<float> b, std::span<const std::int32_t> left_out,
                int counted, const Matrix3& r, const Point3& centre_a) {
  double squares = 0.0;
  for (std::size_t i = 0; i < left_out.size(); ++i) {
    const Point3 moved = turn(r, &b[3 * i]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (left_out[i] == 0) {
        const double d = static_cast<double>(a[3 * i + axis]) - moved[axis];
        squares += d * d;
      }
      b[3 * i + axis] = moved[axis] + centre_a[axis];
    }
  }
  vq_set_molecule_coordinates(b.data(), handle_b);
  return static_cast<float>(std::sqrt(squares / counted));
}

int superpose(int handle_a, int handle_b, int type, float* out) {
  if (checked_molecule(handle_a) == nullptr || checked_molecule(handle_b) == nullptr) return -1;
  if (out == nullptr || type < 0 || type > 5) return 0;
  const auto atoms_a = molecule_atoms(handle_a);
  const auto atoms_b = molecule_atoms(handle_b);
  if (!atoms_a || !atoms_b || atoms_a->n != atoms_b->n) return 0;
  const int n = atoms_a->n;
  const auto values = static_cast<std::size_t>(3 * n);
  GeometryWork work(handle_a);
  if (!work.allocate(n, 2)) return 0;
  // The table may have moved the records: read both sets again.
  const auto source_a = molecule_atoms(handle_a);
  const auto source_b = molecule_atoms(handle_b);
  if (!source_a || !source_b) return 0;
  const std::span<float> a = work.coord().first(values);
  const std::span<float> b = work.coord().subspan(values, values);
  std::copy(source_a->xyz.begin(), source_a->xyz.end(), a.begin());
  std::copy(source_b->xyz.begin(), source_b->xyz.end(), b.begin());
  const std::span<std::int32_t> left_out = work.name_index();
  const int counted = n - (type % 2 == 0 ? mark_hydrogens(handle_a, left_out) : 0);
  if (counted < 1) return 0;

  const Point3 centre_a = included_mean(a, left_out, counted);
  const Point3 centre_b = included_mean(b, left_out, counted);
  subtract(a, centre_a);
  subtract(b, centre_b);
  const FitSums sums = centred_sums(a, b, left_out, counted);
  const FitEigen fit = molecule_eigen(sums);
  if (type < 2) {
    out[0] = rmsd_of(sums, fit);
    return 1;
  }
  const Matrix3 r = fit_rotation(sums, fit);
  if (type < 4) {
    out[0] = move_onto(handle_b, a, b, left_out, counted, r, centre_a);
    return 1;
  }
  const Point3 turned_b = turn(r, centre_b.data());
  write_transform(r, {centre_a[0] - turned_b[0], centre_a[1] - turned_b[1], centre_a[2] - turned_b[2]}, out);
  return 1;
}

// Raw sums corrected by the means, so the points need not be copied.
FitSums raw_point_sums(const float* a, const float* b, int n, std::array<double, 3>& sum_a,
                       std::array<double, 3>& sum_b) {
  FitSums sums;
  sums.n = n;
  for (int i = 0; i < n; ++i) {
    const float* p = a + 3 * static_cast<std::ptrdiff_t>(i);
    const float* s = b + 3 * static_cast<std::ptrdiff_t>(i);
    for (int r = 0; r < 3; ++r) {
      sum_a[r] += p[r];
      sum_b[r] += s[r];
      sums.ga += static_cast<double>(p[r]) * p[r];
      sums.gb += static_cast<double>(s[r]) * s[r];
      for (int c = 0; c < 3; ++c) sums.q[r][c] += static_cast<double>(p[r]) * s[c];
    }
  }
  for (int r = 0; r < 3; ++r) {
    sums.ga -= sum_a[r] * sum_a[r] / n;
    sums.gb -= sum_b[r] * sum_b[r] / n;
    for (int c = 0; c < 3; ++c) sums.q[r][c] -= sum_a[r] * sum_b[c] / n;
  }
  return sums;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int superpose_molecules(int handle_a, int handle_b, int type, float* out) {
  return tk::superpose(handle_a, handle_b, type, out);
}

int superpose_rmsd_heavy(int handle_a, int handle_b, float* out) { return tk::superpose(handle_a, handle_b, 0, out); }
int superpose_rmsd(int handle_a, int handle_b, float* out) { return tk::superpose(handle_a, handle_b, 1, out); }
int superpose_move_heavy(int handle_a, int handle_b, float* out) { return tk::superpose(handle_a, handle_b, 2, out); }
int superpose_move(int handle_a, int handle_b, float* out) { return tk::superpose(handle_a, handle_b, 3, out); }
int superpose_transform_heavy(int handle_a, int handle_b, float* out) {
  return tk::superpose(handle_a, handle_b, 4, out);
}
int superpose_transform(int handle_a, int handle_b, float* out) { return tk::superpose(handle_a, handle_b, 5, out); }

float superpose_points(const float* points_a, const float* points_b, int n, float* out) {
  if (points_a == nullptr || points_b == nullptr || n < 1) return 0.0f;
  std::array<double, 3> sum_a{}, sum_b{};
  const tk::FitSums sums = tk::raw_point_sums(points_a, points_b, n, sum_a, sum_b);
  const tk::FitEigen fit = tk::points_eigen(sums);
  const float rmsd = tk::rmsd_of(sums, fit);
  if (out == nullptr) return rmsd;
  const tk::Matrix3 r = tk::fit_rotation(sums, fit);
  tk::Point3 t{};
  for (int row = 0; row < 3; ++row)
    t[row] =
        static_cast<float>((sum_a[row] - (r[row][0] * sum_b[0] + r[row][1] * sum_b[1] + r[row][2] * sum_b[2])) / n);
  tk::write_transform(r, t, out);
  return rmsd;
}
