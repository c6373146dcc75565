/*
 * Checks the symmetric 3x3 eigen solvers, the 2D principal axes and the printing self-tests.
 * Random and degenerate matrices go through a solver, and the result is judged by its properties:
 * A v = lambda v, orthonormal rows, determinant 1 and falling eigenvalues. Hand-worked matrices
 * pin the status codes, signs and row or column layout. The eigen_sym3 family leaves its
 * eigenvalues in the shared cubic_roots(), so they are copied out before another solver runs.
 */
#include "toolkit/foundation/eigen/symmetric_eigen3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/eigen/polynomial_roots.h"

namespace {

using vlt::toolkit::cubic_roots;
using Matrix = std::array<float, 9>;
using Values = std::array<double, 3>;

// One factor is widened before the multiplication, so the products are formed in double and float
// rounding in the check itself does not use up the tolerance.
double row_dot(const Matrix& rows, int r, int c) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += static_cast<double>(rows[3 * r + k]) * rows[3 * c + k];
  return sum;
}

// Expands along the first row. An orthonormal frame gives 1 when it is right-handed and -1 when it
// is mirrored.
double determinant(const Matrix& m) {
  const auto at = [&m](int k) { return static_cast<double>(m[k]); };
  return at(0) * (at(4) * at(8) - at(5) * at(7)) - at(1) * (at(3) * at(8) - at(5) * at(6)) +
         at(2) * (at(3) * at(7) - at(4) * at(6));
}

// Row k of `rows` is an eigenvector of `a` for values[k]; the rows form an
// orthonormal right-handed frame.
void expect_eigen_frame(const Matrix& a, const Matrix& rows, const Values& values, double tolerance) {
  // Expects values in falling order, so the largest magnitude sits at one end: {-1, -1, -4} gives
  // a scale of 4. The floor of 1 keeps the tolerance from shrinking for small matrices.
  const double scale = std::fmax(1.0, std::fmax(std::fabs(values[0]), std::fabs(values[2])));
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) {
      double image = 0.0;
      for (int j = 0; j < 3; ++j) image += static_cast<double>(a[3 * i + j]) * rows[3 * k + j];
      EXPECT_NEAR(image, values[k] * rows[3 * k + i], tolerance * scale) << "vector " << k << " component " << i;
    }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(row_dot(rows, k, c), k == c ? 1.0 : 0.0, 1e-5) << k << " " << c;
  }
  EXPECT_NEAR(determinant(rows), 1.0, 1e-5);
}

void expect_decreasing(const Values& values) {
  EXPECT_GE(values[0], values[1]);
  EXPECT_GE(values[1], values[2]);
}

// Copies the three eigenvalues out of the shared roots, in double precision. Call it straight
// after the solve it belongs to.
Values roots_left() { return {cubic_roots()[0], cubic_roots()[1], cubic_roots()[2]}; }

// Draws the upper triangle and mirrors it, so the matrix is symmetric bit for bit. The generator
// is taken by reference, so each call continues the sequence instead of repeating the same matrix.
Matrix random_symmetric(std::mt19937& generator) {
  std::uniform_real_distribution<float> element(-1.0F, 1.0F);
  Matrix a{};
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) a[3 * i + j] = a[3 * j + i] = element(generator);
  }
  return a;
}

// R diag(values) R^T for the rotation by `angle` about the unit axis.
Matrix with_spectrum(const Values& values, std::array<double, 3> axis, double angle) {
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // The axis is a by-value copy, so scaling it does not affect the caller. It must not be the zero
  // vector, since its length is the divisor.
  for (double& c : axis) c /= length;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    // This is the symmetric part of Rodrigues' formula, c I + (1 - c) u u^T. The six updates below
    // add s times the cross-product matrix of u; for the axis (0, 0, 1) they give r[0][1] = -s and
    // r[1][0] = s.
    for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? c : 0.0) + (1.0 - c) * axis[i] * axis[j];
  }
  r[0][1] -= s * axis[2];
  r[0][2] += s * axis[1];
  r[1][0] += s * axis[2];
  r[1][2] -= s * axis[0];
  r[2][0] -= s * axis[1];
  r[2][1] += s * axis[0];
  Matrix a{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      // Column k of r is the unit eigenvector for values[k], so the result has the given spectrum
      // up to rounding.
      for (int k = 0; k < 3; ++k) sum += r[i][k] * values[k] * r[j][k];
      a[3 * i + j] = static_cast<float>(sum);
    }
  }
  // Exactly symmetric as a float matrix.
  for (int i = 0; i < 3; ++i) {
    // The upper triangle is copied down because the two products for a pair of mirrored elements
    // are grouped differently and may round differently.
    for (int j = 0; j < i; ++j) a[3 * i + j] = a[3 * j + i];
  }
  return a;
}

using Solver = int (*)(const float*, float*, int);

struct NamedMatrix {
  const char* name;
  Matrix a;
};

// Degenerate inputs: repeated eigenvalues, equal diagonals, a diagonal
// element equal to an eigenvalue whose vector is not that axis.
std::vector<NamedMatrix> degenerate_matrices() {
  // The first matrix has eigenvalues 4, 1, 1 and the second -1, -1, -4. The fourth has 0 and plus
  // or minus sqrt(2), and its vector for 0 is along (1, 0, -1), not along an axis, although every
  // diagonal element is 0.
  return {
      {"repeated smallest", {2, 1, 1, 1, 2, 1, 1, 1, 2}},
      {"repeated largest", {-2, -1, -1, -1, -2, -1, -1, -1, -2}},
      {"equal diagonal", {1, 0.5F, 0.2F, 0.5F, 1, 0.3F, 0.2F, 0.3F, 1}},
      {"diagonal meets eigenvalue", {0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {"rotated double", with_spectrum({3, 3, 1}, {1, 2, 3}, 0.7)},
      {"rotated double low", with_spectrum({5, -2, -2}, {-1, 0.5, 2}, 1.9)},
      {"close pair", with_spectrum({1, 1.0001, -0.5}, {0.3, -1, 0.2}, 2.4)},
      {"block", {2, 1, 0, 1, 2, 0, 0, 0, 5}},
  };
}

class SymmetricEigen3 : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(SymmetricEigen3, FramesOfRandomAndDegenerateMatrices) {
  struct Variant {
    const char* name;
    Solver solve;
    double tolerance;
  };
  // Single precision loses half its digits at a double root of the cubic.
  const Variant variants[] = {{"eigen_sym3", eigen_sym3, 1e-5}, {"eigen_sym3_single", eigen_sym3_single, 1e-3}};
  std::mt19937 generator(26);
  std::vector<NamedMatrix> matrices = degenerate_matrices();
  // The list is built once, before the loop over variants, so both solvers see the same 300 random
  // matrices.
  for (int k = 0; k < 300; ++k) matrices.push_back({"random", random_symmetric(generator)});
  for (const Variant& variant : variants) {
    for (const NamedMatrix& input : matrices) {
      SCOPED_TRACE(testing::Message() << variant.name << " " << input.name << " " << input.a[0] << " " << input.a[1]);
      Matrix rows{};
      // The last argument 0 asks for vectors as well as eigenvalues. Status 0 is expected for all
      // of these; HandValues covers the statuses 4 and 2.
      const int status = variant.solve(input.a.data(), rows.data(), 0);
      EXPECT_EQ(status, 0);
      const Values values = roots_left();
      expect_decreasing(values);
      expect_eigen_frame(input.a, rows, values, variant.tolerance);
      // An eigenvector's sign is free, so the solver's choice is pinned: the first component of
      // row 0 and the second of row 1 are not negative. Determinant 1 then settles the sign of row
      // 2.
      EXPECT_GE(rows[0], 0.0F);
      EXPECT_GE(rows[4], 0.0F);
    }
  }
}

TEST_F(SymmetricEigen3, HandValues) {
  Matrix rows{};
  const Matrix diagonal{1, 0, 0, 0, 2, 0, 0, 0, 3};
  // A diagonal matrix gives status 4. The diagonal is sorted to 3, 2, 1 and the unit axes are
  // reordered with it, so row 0 is the z axis, which belongs to 3.
  EXPECT_EQ(eigen_sym3(diagonal.data(), rows.data(), 0), 4);
  EXPECT_EQ(roots_left(), (Values{3, 2, 1}));
  EXPECT_EQ(rows, (Matrix{0, 0, 1, 0, 1, 0, 1, 0, 0}));  // determinant -1: no handedness step here

  const Matrix block{2, 1, 0, 1, 2, 0, 0, 0, 5};
  EXPECT_EQ(eigen_sym3(block.data(), rows.data(), 0), 0);
  const Values values = roots_left();
  // The upper-left 2x2 block has eigenvalues 3 and 1, and 5 stands alone on the z axis.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[k], (Values{5, 3, 1})[k], 1e-9);
  const float h = std::sqrt(0.5F);
  // Row 2 is the cross product of the first two: (0, 0, 1) x (h, h, 0) = (-h, h, 0).
  const Matrix expected{0, 0, 1, h, h, 0, -h, h, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(rows[k], expected[k], 1e-6) << k;

  // Off-diagonals above the threshold that barely move the eigenvalues.
  const Matrix nearly{3, 1e-5F, 0, 1e-5F, 2, 0, 0, 0, 1};
  // The coupling shifts the eigenvalues by only about (1e-5)^2 / (3 - 2) = 1e-10. Status 2 goes
  // with exact unit axes in place of the slightly tilted vectors.
  EXPECT_EQ(eigen_sym3(nearly.data(), rows.data(), 0), 2);
  EXPECT_EQ(rows, (Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(eigen_sym3_single(nearly.data(), rows.data(), 0), 2);
  EXPECT_EQ(eigen_sym3_single(diagonal.data(), rows.data(), 0), 4);
  EXPECT_EQ(rows, (Matrix{0, 0, 1, 0, 1, 0, 1, 0, 0}));
}

TEST_F(SymmetricEigen3, OtherKindsComputeOnlyTheEigenvalues) {
  const Matrix inputs[] = {{2, 1, 0, 1, 2, 0, 0, 0, 5}, {1, 0, 0, 0, 2, 0, 0, 0, 3}};
  for (Solver solve : {eigen_sym3, eigen_sym3_single, eigen_sym3_copy}) {
    for (const Matrix& a : inputs) {
      Matrix rows;
      // Filling with 7 makes any write to the output visible, including a write of zeros.
      rows.fill(7.0F);
      solve(a.data(), rows.data(), 1);
      Matrix untouched;
      untouched.fill(7.0F);
      EXPECT_EQ(rows, untouched);
      // The last diagonal element tells the two inputs apart: the largest eigenvalue is 5 for the
      // block matrix and 3 for the diagonal one.
      EXPECT_NEAR(cubic_roots()[0], a[8] == 5 ? 5.0 : 3.0, 1e-6);
    }
  }
  Matrix rows;
  EXPECT_EQ(eigen_sym3(inputs[0].data(), rows.data(), 1), 0);
}

TEST_F(SymmetricEigen3, InPlaceFormsWriteColumns) {
  Matrix a{2, 1, 0, 1, 2, 0, 0, 0, 5};
  float values[3];
  // The input is overwritten by the vectors, so each call needs a fresh matrix. Success is 1 here,
  // where eigen_sym3 returns 0 for the same matrix.
  EXPECT_EQ(eigen_sym3_inplace_f(a.data(), values), 1);
  const float h = std::sqrt(0.5F);
  // Columns (0, 0, 1), (h, h, 0), (-h, h, 0).
  const Matrix expected{0, h, -h, 0, h, h, 1, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], expected[k], 1e-6) << k;
  EXPECT_NEAR(values[0], 5.0F, 1e-6);
  EXPECT_NEAR(values[1], 3.0F, 1e-6);
  EXPECT_NEAR(values[2], 1.0F, 1e-6);

  // The same matrix as a two-dimensional array; element [r][c] has to match flat index 3 * r + c.
  float rows[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
  EXPECT_EQ(eigen_sym3_inplace(rows, values), 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[r][c], expected[3 * r + c], 1e-6);
  }
}

TEST_F(SymmetricEigen3, CubicProjectionSolver) {
  std::mt19937 generator(2026);
  std::vector<NamedMatrix> matrices = degenerate_matrices();
  for (int k = 0; k < 300; ++k) matrices.push_back({"random", random_symmetric(generator)});
  for (const NamedMatrix& input : matrices) {
    SCOPED_TRACE(testing::Message() << input.name << " " << input.a[0] << " " << input.a[1]);
    Matrix rows{};
    float out[3];
    // This solver hands its eigenvalues back through out as floats, so the checks do not read the
    // shared roots.
    const int result = eigen_sym3_cubic(input.a.data(), rows.data(), out);
    const Values values{out[0], out[1], out[2]};
    expect_decreasing(values);
    if (result == -1) {
      // A repeated largest eigenvalue: the true eigenvalues, the unit axes.
      EXPECT_EQ(values[0], values[1]);
      EXPECT_EQ(rows, (Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}));
      // The unit axes are generally not eigenvectors of the input, so the frame check does not
      // apply to this result.
      continue;
    }
    EXPECT_EQ(result, 1);
    expect_eigen_frame(input.a, rows, values, 2e-4);
  }
  const Matrix repeated_largest{-2, -1, -1, -1, -2, -1, -1, -1, -2};
  Matrix rows{};
  float out[3];
  // The loop accepts either result, so this fixed matrix makes sure that -1 does occur. It is -(I
  // + J) with J all ones, which gives -1, -1 and -4.
  EXPECT_EQ(eigen_sym3_cubic(repeated_largest.data(), rows.data(), out), -1);
  EXPECT_FLOAT_EQ(out[0], -1.0F);
  EXPECT_FLOAT_EQ(out[1], -1.0F);
  EXPECT_FLOAT_EQ(out[2], -4.0F);
  const Matrix block{2, 1, 0, 1, 2, 0, 0, 0, 5};
  EXPECT_EQ(eigen_sym3_cubic_vectors(block.data(), rows.data()), 1);
  // The vector for 5 is the z axis, but its sign is left open here, hence the absolute value.
  EXPECT_NEAR(std::fabs(rows[2]), 1.0F, 1e-6);
}

TEST_F(SymmetricEigen3, EigenvaluesOnly) {
  float values[3];
  const Matrix diagonal{1, 0, 0, 0, 2, 0, 0, 0, 3};
  // This form sorts: the diagonal 1, 2, 3 comes back as 3, 2, 1.
  EXPECT_EQ(eigenvalues_sym3(diagonal.data(), values), 1);
  EXPECT_EQ((std::array<float, 3>{values[0], values[1], values[2]}), (std::array<float, 3>{3, 2, 1}));
  // Nearly diagonal relative to its diagonal: the diagonal, unsorted.
  const Matrix relative{100, 0.001F, 0, 0.001F, 200, 0, 0, 0, 300};
  EXPECT_EQ(eigenvalues_sym3_relative(relative.data(), values), 1);
  EXPECT_EQ((std::array<float, 3>{values[0], values[1], values[2]}), (std::array<float, 3>{100, 200, 300}));

  std::mt19937 generator(7);
  for (int k = 0; k < 50; ++k) {
    const Matrix a = random_symmetric(generator);
    Matrix rows{};
    eigen_sym3(a.data(), rows.data(), 1);
    // The reference values are copied before the next solver runs, because the roots they come
    // from are shared.
    const Values expected = roots_left();
    EXPECT_EQ(eigenvalues_sym3(a.data(), values), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[i], expected[i], 1e-6);
    EXPECT_EQ(eigenvalues_sym3_relative(a.data(), values), 1);
    std::array<float, 3> unsorted{values[0], values[1], values[2]};
    // The relative form may leave its values unsorted, so they are put in falling order before the
    // comparison.
    std::sort(unsorted.begin(), unsorted.end(), [](float x, float y) { return x > y; });
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(unsorted[i], expected[i], 1e-6);
  }
}

TEST_F(SymmetricEigen3, PrincipalAxes2d) {
  const float h = std::sqrt(0.5F);
  struct Case {
    std::array<float, 4> matrix;
    std::array<float, 4> expected;
  };
  // The first pair is the axis of the larger eigenvalue and the second pair is that axis turned by
  // 90 degrees, (x, y) to (-y, x). In the last case (0.447, -0.894) is followed by (0.894, 0.447).
  const Case cases[] = {
      {{2, 1, 1, 2}, {h, h, -h, h}},
      {{1, 0, 0, 3}, {0, 1, -1, 0}},  // the larger eigenvalue on the second axis
      {{3, 0, 0, 1}, {1, 0, 0, 1}},
      {{2, 0, 0, 2}, {1, 0, 0, 1}},   // no distinct axis
      {{0, -2, -2, 3}, {0.4472136F, -0.8944272F, 0.8944272F, 0.4472136F}},  // eigenvalue 4 along (1, -2)
  };
  for (const Case& test : cases) {
    float out[4];
    EXPECT_EQ(principal_axes_2d(test.matrix.data(), out), 1);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], test.expected[k], 1e-6) << test.matrix[0] << " " << k;
  }
}

TEST_F(SymmetricEigen3, SelfTestsPrint) {
  const Matrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_rotation_matrix(identity.data()), 1);
  std::string expected;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // For the identity both printed numbers agree: 1 where row and column match and 0 elsewhere.
      const char* values = r == c ? "= 1.000000 1.000000\n" : "= 0.000000 0.000000\n";
      expected += std::to_string(r) + " " + std::to_string(c) + values;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "tested rmat\n");

  const Matrix stretched{2, 0, 0, 0, 1, 0, 0, 0, 1.01F};
  testing::internal::CaptureStdout();
  // The failing entries are squared lengths: 2 * 2 = 4 and 1.01 * 1.01 = 1.0201. The middle one is
  // exactly 1 and must not be reported.
  check_rotation_matrix(stretched.data());
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("failed at 0,0, 4.000000\n"), std::string::npos);
  EXPECT_EQ(text.find("failed at 1,1"), std::string::npos);
  EXPECT_NE(text.find("failed at 2,2, 1.020100\n"), std::string::npos);

  const Matrix block{2, 1, 0, 1, 2, 0, 0, 0, 5};
  Matrix rows{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(compare_eigen_sym3(block.data(), rows.data(), 0), 1);
  const std::string compared = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this tests the prefix of the output:
  // both statuses, then the first compared element.
  EXPECT_EQ(compared.rfind("status: 0 0\nmat1, mat2 0 0, ", 0), 0U) << compared;
  EXPECT_NE(compared.find("mat1, mat2 0 2, 1.000000 1.000000, 0.000000\n"), std::string::npos) << compared;
  EXPECT_NE(compared.find("mat1, mat2 2 1, 0.707107 0.707107, 0.000000\n"), std::string::npos) << compared;
  EXPECT_NEAR(rows[8], 0.0F, 1e-6);
}

}  // namespace
