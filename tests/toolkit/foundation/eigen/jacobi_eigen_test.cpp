/*
 * Tests the Jacobi eigenvalue solvers for symmetric matrices in single and double precision, and
 * the sorting of their results. RowMatrix holds the elements and the row pointers the solvers
 * take; expect_eigenpairs checks a result against a copy of the input made beforehand, since the
 * basic solvers overwrite their matrix. The other solvers must give the matrix back unchanged, and
 * the 3 x 3 ones also sort the values in descending order and return right-handed axes.
 */
#include "toolkit/foundation/eigen/jacobi_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

// An n x n matrix with the row pointers the solvers take.
template <typename Real>
class RowMatrix {
 public:
  explicit RowMatrix(int n) : n_(n), elements_(static_cast<std::size_t>(n * n), Real{0}) {
    for (int r = 0; r < n; ++r) rows_.push_back(elements_.data() + static_cast<std::ptrdiff_t>(r) * n);
  }
  // The values are given row by row, and there must be no more than n * n of them, as the copy
  // isn't bounded.
  RowMatrix(int n, std::initializer_list<Real> values) : RowMatrix(n) {
    std::copy(values.begin(), values.end(), elements_.begin());
  }
  // Copying builds fresh row pointers and then copies the elements into storage of the same size.
  // A default copy would leave rows_ pointing into the other matrix, so a solver would overwrite
  // that one; assignment is deleted for the same reason.
  RowMatrix(const RowMatrix& other) : RowMatrix(other.n_) { elements_ = other.elements_; }
  RowMatrix& operator=(const RowMatrix&) = delete;

  Real** rows() { return rows_.data(); }
  Real& at(int r, int c) { return elements_[static_cast<std::size_t>(r * n_ + c)]; }
  Real at(int r, int c) const { return elements_[static_cast<std::size_t>(r * n_ + c)]; }
  const std::vector<Real>& elements() const { return elements_; }

 private:
  int n_;
  std::vector<Real> elements_;
  std::vector<Real*> rows_;
};

template <typename Real>
RowMatrix<Real> random_symmetric(int n, std::mt19937& generator) {
  std::uniform_real_distribution<double> element(-2.0, 2.0);
  RowMatrix<Real> a(n);
  for (int i = 0; i < n; ++i) {
    // Each element is drawn once and written to both triangles, so the matrix is exactly
    // symmetric.
    for (int j = i; j < n; ++j) a.at(i, j) = a.at(j, i) = static_cast<Real>(element(generator));
  }
  return a;
}

// Column k of v is a unit eigenvector of `a` for d[k], the columns are
// orthonormal.
template <typename Real>
void expect_eigenpairs(const RowMatrix<Real>& a, const std::vector<Real>& d, const RowMatrix<Real>& v, int n,
                       double tolerance) {
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) {
      // image is row i of a times column k, which must equal d[k] times that column's element. The
      // sum runs in double so that its own rounding doesn't eat into the tolerance for floats.
      double image = 0.0;
      for (int j = 0; j < n; ++j) image += static_cast<double>(a.at(i, j)) * v.at(j, k);
      EXPECT_NEAR(image, static_cast<double>(d[k]) * v.at(i, k), tolerance) << "pair " << k << " row " << i;
    }
    for (int m = 0; m < n; ++m) {
      double product = 0.0;
      for (int i = 0; i < n; ++i) product += static_cast<double>(v.at(i, k)) * v.at(i, m);
      EXPECT_NEAR(product, k == m ? 1.0 : 0.0, tolerance) << k << " " << m;
    }
  }
}

template <typename Real>
double determinant3(const RowMatrix<Real>& v) {
  // Expands along the first column. For orthonormal columns the result is +1 if they are
  // right-handed and -1 if they are mirrored.
  return static_cast<double>(v.at(0, 0)) * (v.at(1, 1) * v.at(2, 2) - v.at(2, 1) * v.at(1, 2)) -
         static_cast<double>(v.at(1, 0)) * (v.at(0, 1) * v.at(2, 2) - v.at(2, 1) * v.at(0, 2)) +
         static_cast<double>(v.at(2, 0)) * (v.at(0, 1) * v.at(1, 2) - v.at(1, 1) * v.at(0, 2));
}

class JacobiEigen : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(JacobiEigen, RandomMatricesBothPrecisions) {
  std::mt19937 generator(114);
  for (int n : {1, 2, 3, 4, 6, 9}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      const RowMatrix<float> original = random_symmetric<float>(n, generator);
      RowMatrix<float> a = original;
      RowMatrix<float> v(n);
      std::vector<float> d(static_cast<std::size_t>(n));
      int nrot = -1;
      const int blocks = vq_memory_count();
      vf_jacobi(a.rows(), n, d.data(), v.rows(), &nrot);
      EXPECT_EQ(vq_memory_count(), blocks);  // the work arrays went back
      expect_eigenpairs(original, d, v, n, 1e-5 * n);
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          // The lower triangle is kept, the upper one zeroed.
          EXPECT_EQ(a.at(i, j), j > i ? 0.0F : original.at(i, j));
        }
      }

      // The double run takes the same float values, widened exactly, and allows only 1e-12 per
      // row.
      RowMatrix<double> exact(n);
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) exact.at(i, j) = original.at(i, j);
      }
      const RowMatrix<double> exact_original = exact;
      RowMatrix<double> w(n);
      std::vector<double> e(static_cast<std::size_t>(n));
      vf_jacobi_double_precision(exact.rows(), n, e.data(), w.rows(), &nrot);
      expect_eigenpairs(exact_original, e, w, n, 1e-12 * n);
    }
  }
}

TEST_F(JacobiEigen, DiagonalConvergesAtOnce) {
  RowMatrix<float> a(3, {4, 0, 0, 0, -1, 0, 0, 0, 2});
  RowMatrix<float> v(3);
  float d[3];
  int nrot = -1;
  vf_jacobi(a.rows(), 3, d, v.rows(), &nrot);
  // Without off-diagonal elements there is nothing to rotate. The values stay in diagonal order 4,
  // -1, 2, which shows that vf_jacobi doesn't sort.
  EXPECT_EQ(nrot, 0);
  EXPECT_EQ((std::vector<float>{d[0], d[1], d[2]}), (std::vector<float>{4, -1, 2}));
  EXPECT_EQ(v.elements(), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(JacobiEigen, Sym3SortsAndMakesRightHanded) {
  RowMatrix<float> a(3, {2, 1, 0, 1, 2, 0, 0, 0, 5});
  const RowMatrix<float> original = a;
  RowMatrix<float> v(3);
  float d[3];
  jacobi_sym3(a.rows(), d, v.rows());
  // The upper 2 x 2 block has eigenvalues 2 + 1 = 3 and 2 - 1 = 1, and the last diagonal element
  // adds 5, so the sorted order is 5, 3, 1.
  EXPECT_NEAR(d[0], 5.0F, 1e-6);
  EXPECT_NEAR(d[1], 3.0F, 1e-6);
  EXPECT_NEAR(d[2], 1.0F, 1e-6);
  // An eigenvector may come out with either sign, so magnitudes are compared, and the check after
  // next asks only that the two components of the second vector agree in sign.
  EXPECT_NEAR(std::fabs(v.at(2, 0)), 1.0F, 1e-6);
  EXPECT_NEAR(std::fabs(v.at(0, 1)), std::sqrt(0.5F), 1e-6);
  EXPECT_NEAR(v.at(0, 1), v.at(1, 1), 1e-6);
  EXPECT_NEAR(determinant3(v), 1.0, 1e-6);
  EXPECT_EQ(a.elements(), original.elements());

  // Repeated eigenvalues (4, 1, 1) and random matrices in double precision.
  std::mt19937 generator(3);
  // RowMatrix has no move constructor, so growth of this vector copies each matrix and rebuilds
  // its row pointers.
  std::vector<RowMatrix<double>> inputs;
  inputs.emplace_back(3, std::initializer_list<double>{2, 1, 1, 1, 2, 1, 1, 1, 2});
  inputs.emplace_back(3, std::initializer_list<double>{-2, -1, -1, -1, -2, -1, -1, -1, -2});
  inputs.emplace_back(3, std::initializer_list<double>{1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1});
  for (int k = 0; k < 30; ++k) inputs.push_back(random_symmetric<double>(3, generator));
  for (RowMatrix<double>& m : inputs) {
    const RowMatrix<double> before = m;
    RowMatrix<double> w(3);
    std::vector<double> e(3);
    jacobi_sym3_double(m.rows(), 3, e.data(), w.rows());
    EXPECT_EQ(m.elements(), before.elements());
    EXPECT_GE(e[0], e[1]);
    EXPECT_GE(e[1], e[2]);
    expect_eigenpairs(before, e, w, 3, 1e-12);
    EXPECT_NEAR(determinant3(w), 1.0, 1e-12);
  }
}

TEST_F(JacobiEigen, SymmetricRestoresTheCallersMatrix) {
  std::mt19937 generator(5);
  RowMatrix<float> a = random_symmetric<float>(5, generator);
  const RowMatrix<float> original = a;
  RowMatrix<float> v(5);
  std::vector<float> d(5);
  jacobi_symmetric(a.rows(), 5, d.data(), v.rows());
  EXPECT_EQ(a.elements(), original.elements());
  expect_eigenpairs(original, d, v, 5, 1e-5);
}

TEST_F(JacobiEigen, SortTakesTheLastOfEqualValuesFirst) {
  std::vector<float> d{1, 2, 2};
  RowMatrix<float> v(3, {1, 2, 3, 1, 2, 3, 1, 2, 3});  // column k holds k + 1
  // The largest value is swapped to the front, the last one on a tie: column 3 changes places with
  // column 1, and column 2 stays.
  sort_eigen_desc(d.data(), v.rows(), 3);
  EXPECT_EQ(d, (std::vector<float>{2, 2, 1}));
  EXPECT_EQ(v.elements(), (std::vector<float>{3, 2, 1, 3, 2, 1, 3, 2, 1}));

  std::vector<double> e{-1, 5, 0, 5};
  RowMatrix<double> w(4, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
  // Here the 5 at the end swaps with the -1 in front, giving the column order 4, 2, 3, 1.
  sort_eigen_desc_double(e.data(), w.rows(), 4);
  EXPECT_EQ(e, (std::vector<double>{5, 5, 0, -1}));
  EXPECT_EQ(w.elements()[0], 4);
  EXPECT_EQ(w.elements()[1], 2);
  EXPECT_EQ(w.elements()[2], 3);
  EXPECT_EQ(w.elements()[3], 1);
}

TEST_F(JacobiEigen, NonConvergenceIsReportedOnStandardOutput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN off the diagonal never shrinks to zero, so the sweeps run to their limit. The routine
  // then prints its message and returns, and the results aren't looked at.
  RowMatrix<float> a(2, {1, nan, nan, 1});
  RowMatrix<float> v(2);
  float d[2];
  int nrot = -1;
  testing::internal::CaptureStdout();
  vf_jacobi(a.rows(), 2, d, v.rows(), &nrot);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : too many iterations in routine vf_jacobi\n");

  const double nan_double = std::numeric_limits<double>::quiet_NaN();
  RowMatrix<double> b(2, {1, nan_double, nan_double, 1});
  RowMatrix<double> w(2);
  double e[2];
  testing::internal::CaptureStdout();
  vf_jacobi_double_precision(b.rows(), 2, e, w.rows(), &nrot);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error : too many iterations in routine vf_jacobi_double_precision\n");
}

}  // namespace
