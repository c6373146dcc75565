#include "toolkit/foundation/eigen/jacobi_eigen.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <span>
#include <utility>

#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

constexpr int kMaxSweeps = 50;

// A work array from vq_memory, returned when the call ends; allocation
// failure ends the process inside vq_memory.
template <typename Real>
class WorkArray {
 public:
  explicit WorkArray(int n)
      : data_(static_cast<Real*>(vq_memory_calloc(static_cast<std::size_t>(n), sizeof(Real)))),
        size_(static_cast<std::size_t>(n)) {}
  ~WorkArray() { vq_memory_free(data_); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  std::span<Real> elements() { return {data_, size_}; }

 private:
  Real* data_;
  std::size_t size_;
};

// The Jacobi rotation of one pair of elements.
template <typename Real>
void rotate(Real& x, Real& y, Real s, Real tau) {
  const Real g = x;
  const Real h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

template <typename Real>
struct Rotation {
  Real s;
  Real tau;
};

// tan of the rotation angle that zeroes a[p][q]; for a huge angle ratio
// the leading term of the series avoids overflowing theta squared.
template <typename Real>
Real rotation_tangent(Real apq, Real h, Real g) {
  const Real sum = std::fabs(h) + g;
  if (sum == std::fabs(h)) return apq / h;
  const Real theta = Real{0.5} * h / apq;
  Real t = Real{1} / (std::fabs(theta) + std::sqrt(Real{1} + theta * theta));
  if (theta < Real{0}) t = -t;
  return t;
}

// Only the elements above the diagonal take part: for j < p the pairs
// (a[j][p], a[j][q]), for p < j < q (a[p][j], a[j][q]), for j > q
// (a[p][j], a[q][j]).
template <typename Real>
void rotate_matrix(Real** a, int n, int p, int q, Rotation<Real> r) {
  for (int j = 0; j < p; ++j) rotate(a[j][p], a[j][q], r.s, r.tau);
  for (int j = p + 1; j < q; ++j) rotate(a[p][j], a[j][q], r.s, r.tau);
  for (int j = q + 1; j < n; ++j) rotate(a[p][j], a[q][j], r.s, r.tau);
}

template <typename Real>
Real upper_sum(Real** a, int n) {
  Real sm = 0;
  for (int p = 0; p + 1 < n; ++p) {
    for (int q = p + 1; q < n; ++q) sm += std::fabs(a[p][q]);
  }
  return sm;
}

template <typename Real>
bool addition_changes_nothing(Real magnitude, Real g) {
  const Real sum = magnitude + g;
  return sum == magnitude;
}

template <typename Real>
struct Workspace {
  Real** a;
  int n;
  Real* d;
  Real** v;
  std::span<Real> z;
};

template <typename Real>
void rotate_pair(Workspace<Real>& w, int p, int q, Real g) {
  Real** a = w.a;
  const Real h_diff = w.d[q] - w.d[p];
  const Real t = rotation_tangent(a[p][q], h_diff, g);
  const Real c = Real{1} / std::sqrt(t * t + Real{1});
  const Real s = t * c;
  const Real tau = s / (Real{1} + c);
  const Real h = t * a[p][q];
  w.z[p] -= h;
  w.z[q] += h;
  w.d[p] -= h;
  w.d[q] += h;
  a[p][q] = 0;
  rotate_matrix(a, w.n, p, q, Rotation<Real>{s, tau});
  for (int j = 0; j < w.n; ++j) rotate(w.v[j][p], w.v[j][q], s, tau);
}

template <typename Real>
void sweep(Workspace<Real>& w, int number, Real threshold, int& nrot) {
  for (int p = 0; p + 1 < w.n; ++p) {
    for (int q = p + 1; q < w.n; ++q) {
      const Real g = Real{100} * std::fabs(w.a[p][q]);
      if (number > 4 && addition_changes_nothing(std::fabs(w.d[p]), g) &&
          addition_changes_nothing(std::fabs(w.d[q]), g)) {
        w.a[p][q] = 0;
      } else if (std::fabs(w.a[p][q]) > threshold) {
        rotate_pair(w, p, q, g);
        ++nrot;
      }
    }
  }
}

// The cyclic Jacobi method with threshold rotations in sweeps 1 to 3;
// true when the upper triangle vanished within kMaxSweeps.
template <typename Real>
bool jacobi(Real** a, int n, Real* d, Real** v, int* nrot) {
  *nrot = 0;
  if (n < 1) return true;
  WorkArray<Real> b_array(n);
  WorkArray<Real> z_array(n);
  std::span<Real> b = b_array.elements();
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) v[p][q] = p == q ? Real{1} : Real{0};
    b[p] = d[p] = a[p][p];
  }
  Workspace<Real> w{a, n, d, v, z_array.elements()};
  for (int number = 1; number <= kMaxSweeps; ++number) {
    const Real sm = upper_sum(a, n);
    if (sm == Real{0}) return true;
    const Real threshold = number < 4 ? Real{0.2} * sm / static_cast<Real>(n * n) : Real{0};
    sweep(w, number, threshold, *nrot);
    for (int p = 0; p < n; ++p) {
      b[p] += w.z[p];
      d[p] = b[p];
      w.z[p] = 0;
    }
  }
  return false;
}

template <typename Real>
void restore_upper(Real** a, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) a[i][j] = a[j][i];
  }
}

// Selection sort; a later value equal to the running maximum replaces it.
template <typename Real>
void sort_descending(Real* d, Real** v, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    int k = i;
    for (int j = i + 1; j < n; ++j) {
      if (d[j] >= d[k]) k = j;
    }
    if (k == i) continue;
    std::swap(d[i], d[k]);
    for (int j = 0; j < n; ++j) std::swap(v[j][i], v[j][k]);
  }
}

// The columns of the leading 3x3 block of v made a right-handed frame.
template <typename Real>
void make_right_handed(Real** v) {
  const Real det = v[0][0] * (v[1][1] * v[2][2] - v[2][1] * v[1][2]) -
                   v[1][0] * (v[0][1] * v[2][2] - v[2][1] * v[0][2]) +
                   v[2][0] * (v[0][1] * v[1][2] - v[1][1] * v[0][2]);
  if (det < Real{0}) {
    for (int j = 0; j < 3; ++j) v[j][2] = -v[j][2];
  }
}

}  // namespace

void vf_jacobi(float** a, int n, float* d, float** v, int* nrot) {
  if (!jacobi(a, n, d, v, nrot)) std::printf("Error : too many iterations in routine vf_jacobi\n");
}

void vf_jacobi_double_precision(double** a, int n, double* d, double** v, int* nrot) {
  if (!jacobi(a, n, d, v, nrot)) std::printf("Error : too many iterations in routine vf_jacobi_double_precision\n");
}

void jacobi_symmetric(float** a, int n, float* d, float** v) {
  int nrot = 0;
  vf_jacobi(a, n, d, v, &nrot);
  restore_upper(a, n);
}

void jacobi_sym3(float** a, float* d, float** v) {
  jacobi_symmetric(a, 3, d, v);
  sort_eigen_desc(d, v, 3);
  make_right_handed(v);
}

void jacobi_sym3_double(double** a, int n, double* d, double** v) {
  int nrot = 0;
  vf_jacobi_double_precision(a, n, d, v, &nrot);
  restore_upper(a, n);
  sort_eigen_desc_double(d, v, n);
  // The handedness of a frame needs three columns.
  if (n >= 3) make_right_handed(v);
}

void sort_eigen_desc(float* d, float** v, int n) { sort_descending(d, v, n); }

void sort_eigen_desc_double(double* d, double** v, int n) { sort_descending(d, v, n); }
