/*
 * Solves a dense square system in place, with one template serving both precisions. The array
 * entry points wrap raw pointers in spans and call solve_linear; solve then reduces the matrix to
 * upper triangular form and reads the unknowns off from the last row up. A failed elimination
 * returns before x is written, and the array entry points also report it to the message queue.
 */
#include "toolkit/foundation/numerics/linear_solves.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

namespace {

template <typename Real>
class RowMatrix {
 public:
  // The view owns nothing: writes through at() land in the caller's array.
  RowMatrix(int n, std::span<Real> elements) : n_(n), elements_(elements) {}
  Real& at(int row, int column) {
    return elements_[static_cast<std::size_t>(row) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(column)];
  }

 private:
  int n_;
  std::span<Real> elements_;
};

// The first row at or below j with the largest |A[k][j]|: a later row must
// be strictly larger.
template <typename Real>
int pivot_row(RowMatrix<Real>& a, int n, int j) {
  int best = j;
  for (int k = j + 1; k < n; ++k) {
    if (std::fabs(a.at(k, j)) > std::fabs(a.at(best, j))) best = k;
  }
  return best;
}

template <typename Real>
bool eliminate(RowMatrix<Real>& a, std::span<Real> b, int n) {
  // The last column has no rows below it to clear, so its pivot is tested in the return instead.
  for (int j = 0; j + 1 < n; ++j) {
    const int k = pivot_row(a, n, j);
    if (a.at(k, j) == Real{0}) return false;
    if (k != j) {
      // Columns left of j are finished and are not read again, so the swap starts at j. The right
      // side moves too, to stay with its equation.
      for (int m = j; m < n; ++m) std::swap(a.at(j, m), a.at(k, m));
      std::swap(b[j], b[k]);
    }
    for (int l = j + 1; l < n; ++l) {
      // With pivot row 4 4 | 12 and lower row 2 1 | 5 the factor is 0.5, leaving 0 -1 | -1.
      const Real factor = a.at(l, j) / a.at(j, j);
      for (int m = j; m < n; ++m) a.at(l, m) -= factor * a.at(j, m);
      b[l] -= factor * b[j];
    }
  }
  return a.at(n - 1, n - 1) != Real{0};
}

template <typename Real>
void back_substitute(RowMatrix<Real>& a, std::span<Real> b, std::span<Real> x, int n) {
  // Runs upwards because row i needs the unknowns after it: in that example x[1] = 1 first, then
  // x[0] = (12 - 4) / 4 = 2.
  for (int i = n - 1; i >= 0; --i) {
    Real sum = b[i];
    for (int m = i + 1; m < n; ++m) sum -= a.at(i, m) * x[m];
    x[i] = sum / a.at(i, i);
  }
}

template <typename Real>
bool solve(int n, std::span<Real> elements, std::span<Real> b, std::span<Real> x) {
  if (n < 1) return false;
  RowMatrix<Real> a(n, elements);
  if (!eliminate(a, b, n)) return false;
  back_substitute(a, b, x, n);
  return true;
}

}  // namespace

bool solve_linear(int n, std::span<double> a, std::span<double> b, std::span<double> x) { return solve(n, a, b, x); }

bool solve_linear(int n, std::span<float> a, std::span<float> b, std::span<float> x) { return solve(n, a, b, x); }

}  // namespace vlt::toolkit

namespace {

template <typename Real>
int solve_arrays(int n, Real* a, Real* b, Real* x) {
  if (n < 1) return 0;
  const auto size = static_cast<std::size_t>(n);
  const std::span<Real> matrix(a, size * size);
  if (vlt::toolkit::solve_linear(n, matrix, std::span<Real>(b, size), std::span<Real>(x, size))) return 1;
  // A zero pivot stops the elimination before any division by it; the caller
  // learns why from the queue as well as from the result.
  error_printf("singular matrix in linear solve\n");
  return 0;
}

}  // namespace

int solve_linear_double(int n, double* a, double* b, double* x) { return solve_arrays(n, a, b, x); }

int solve_linear_float(int n, float* a, float* b, float* x) { return solve_arrays(n, a, b, x); }
