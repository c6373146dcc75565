/*
 * Checks the toolkit's conversions between quaternions and 3x3 rotation matrices, in both
 * directions, against hand-worked values and against arithmetic built on the Hamilton product.
 * Small wrappers narrow the double-precision test values to the float interfaces and return plain
 * arrays, so one conversion's result can be fed straight into the next. Matrices are nine floats
 * stored row by row. Quaternions that come back are compared component by component, sign
 * included, because q and -q give the same matrix and the converter has to settle on one of them.
 */
#include "toolkit/foundation/rotations/quaternion_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

#include "tests/toolkit/foundation/rotations/rotation_reference.h"

namespace {

using vlt::toolkit::testing::canonical;
using vlt::toolkit::testing::hamilton;
using vlt::toolkit::testing::moved;
using vlt::toolkit::testing::Quat;
using vlt::toolkit::testing::unit_random_quaternion;
using vlt::toolkit::testing::Vec3;

using Matrix = std::array<float, 9>;

// Expects the conversion to succeed, so it suits only non-zero quaternions; the zero case calls
// the converter directly.
Matrix matrix_of(const Quat& q) {
  const float qf[4] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                       static_cast<float>(q[3])};
  Matrix m{};
  EXPECT_EQ(quaternion_to_matrix(qf, m.data()), 1);
  return m;
}

Quat quaternion_of(const Matrix& m) {
  float q[4];
  matrix_to_quaternion(m.data(), q);
  return {q[0], q[1], q[2], q[3]};
}

Vec3 times(const Matrix& m, const Vec3& p) {
  return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2], m[3] * p[0] + m[4] * p[1] + m[5] * p[2],
          m[6] * p[0] + m[7] * p[1] + m[8] * p[2]};
}

// Orthonormal rows alone would also let a reflection through, so the determinant must be +1 as
// well.
void expect_rotation(const Matrix& m, double tolerance) {
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      double row_dot = 0;
      for (int c = 0; c < 3; ++c) row_dot += double(m[3 * a + c]) * m[3 * b + c];
      EXPECT_NEAR(row_dot, a == b ? 1.0 : 0.0, tolerance) << "rows " << a << ", " << b;
    }
  }
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  EXPECT_NEAR(det, 1.0, tolerance);
}

void expect_quaternion(const Quat& actual, const Quat& expected, double tolerance) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

TEST(QuaternionToMatrix, ScaledQuaternionGivesItsUnitMatrix) {
  const Matrix m = matrix_of({2, 0, 0, 0});
  const Matrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(m, identity);

  const Quat q{0.3, -0.5, 0.7, 0.1};
  // Three times q has nine times its squared length, 7.56 against 0.84, and the matrix must not
  // show that factor.
  const Matrix scaled = matrix_of({3 * q[0], 3 * q[1], 3 * q[2], 3 * q[3]});
  const Matrix plain = matrix_of(q);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(scaled[i], plain[i], 1e-6);
}

TEST(QuaternionToMatrix, ZeroQuaternionIsRefusedWithZeroMatrix) {
  const float zero[4] = {0, 0, 0, 0};
  Matrix m;
  // Filled with 7 first, so the zeros compared below must have been written by the refused call
  // itself.
  m.fill(7.0f);
  EXPECT_EQ(quaternion_to_matrix(zero, m.data()), 0);
  EXPECT_EQ(m, Matrix{});
}

// A quarter turn about z: the toolkit's matrix is the transpose of the
// active rotation, so it carries x onto -y.
TEST(QuaternionToMatrix, QuarterTurnAboutZ) {
  // A turn by t about z has w = cos(t/2) and z = sin(t/2); for 90 degrees both are sqrt(0.5).
  const double h = std::sqrt(0.5);
  const Matrix m = matrix_of({h, 0, 0, h});
  const Vec3 image = times(m, {1, 0, 0});
  EXPECT_NEAR(image[0], 0.0, 1e-6);
  EXPECT_NEAR(image[1], -1.0, 1e-6);
  EXPECT_NEAR(image[2], 0.0, 1e-6);
}

TEST(QuaternionToMatrix, AgreesWithHamiltonProductAndComposes) {
  std::mt19937 engine(11);
  for (int trial = 0; trial < 50; ++trial) {
    const Quat a = unit_random_quaternion(engine), b = unit_random_quaternion(engine);
    const Matrix ma = matrix_of(a), mb = matrix_of(b), mab = matrix_of(hamilton(a, b));
    expect_rotation(ma, 1e-6);
    const Vec3 p{0.4, -1.3, 2.2};
    const Vec3 by_matrix = times(ma, p), by_product = moved(a, p);
    // M(a b) = M(b) M(a): the matrices compose in the reverse order.
    const Vec3 composed = times(mb, times(ma, p)), direct = times(mab, p);
    for (int c = 0; c < 3; ++c) {
      // The tolerance is wider than for single matrix elements, since float rounding grows with
      // the components of p and with the sums over them.
      EXPECT_NEAR(by_matrix[c], by_product[c], 1e-5);
      EXPECT_NEAR(composed[c], direct[c], 1e-5);
    }
  }
}

struct MatrixCase {
  const char* name;
  Matrix matrix;
  // Given in the sign the converter reports, with the first non-zero component positive: the
  // matrix of (-0.5, 0.5, -0.5, 0.5) is expected back as (0.5, -0.5, 0.5, -0.5).
  Quat expected;
};

// The square root of one half, which is both the sine and the cosine of 45 degrees, half the angle
// of a quarter turn.
constexpr float kHalf = 0.70710678f;

TEST(MatrixToQuaternion, HandCases) {
  const MatrixCase cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
      {"half turn about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},
      {"half turn about y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},
      {"half turn about z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},
      {"quarter turn about z", {0, 1, 0, -1, 0, 0, 0, 0, 1}, {kHalf, 0, 0, kHalf}},
      {"quarter turn about x, other way", {1, 0, 0, 0, 0, -1, 0, 1, 0}, {kHalf, -kHalf, 0, 0}},
      {"matrix of (-0.5, 0.5, -0.5, 0.5)", matrix_of({-0.5, 0.5, -0.5, 0.5}), {0.5, -0.5, 0.5, -0.5}},
      {"matrix of (0, -0.6, 0, 0.8)", matrix_of({0, -0.6, 0, 0.8}), {0, 0.6, 0, -0.8}},
      {"matrix of (0, 0, 0.6, -0.8)", matrix_of({0, 0, 0.6, -0.8}), {0, 0, 0.6, -0.8}},
      {"matrix of (0, 0.48, -0.6, 0.64)", matrix_of({0, 0.48, -0.6, 0.64}), {0, 0.48, -0.6, 0.64}},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_quaternion(quaternion_of(c.matrix), c.expected, 2e-6);
  }
}

TEST(MatrixToQuaternion, SecondEntryAgrees) {
  const Matrix m = matrix_of({0.2, -0.4, 0.8, 0.4});
  float a[4], b[4];
  matrix_to_quaternion(m.data(), a);
  quaternion_from_matrix(m.data(), b);
  // Compared exactly: the two entries must agree to the last bit, not just within rounding.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(a[c], b[c]);
}

// Every pattern of zero components reaches one of the three paths (one,
// two or more non-zero components); each must return q with its sign fixed.
TEST(MatrixToQuaternion, RoundTripsEveryZeroPattern) {
  std::mt19937 engine(5);
  // Bit c of the pattern keeps component c, so pattern 5 keeps w and y. Pattern 0 is left out
  // because a quaternion of zeros has no length to divide by.
  for (int pattern = 1; pattern < 16; ++pattern) {
    for (int trial = 0; trial < 20; ++trial) {
      Quat q = unit_random_quaternion(engine);
      double length = 0;
      for (int c = 0; c < 4; ++c) {
        if (!(pattern & (1 << c))) q[c] = 0;
        length += q[c] * q[c];
      }
      // Clearing components shortened q, so it is brought back to unit length; the variable length
      // holds the sum of squares, hence the root.
      for (double& c : q) c /= std::sqrt(length);
      SCOPED_TRACE(::testing::Message() << "pattern " << pattern << " trial " << trial);
      const Quat back = quaternion_of(matrix_of(q));
      expect_quaternion(back, canonical(q), 1e-4);
      const Matrix again = matrix_of(back), first = matrix_of(q);
      // A small second component of a pair comes from sqrt(L - first^2) and
      // carries the cancellation of that difference.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(again[i], first[i], 1e-4);
    }
  }
}

TEST(MatrixToQuaternion, NonRotationGivesSomeQuaternion) {
  const Matrix zero{};
  // A tolerance of 0 demands exact zeros, and a NaN from dividing by a zero length would fail too.
  expect_quaternion(quaternion_of(zero), {0, 0, 0, 0}, 0.0);
}

TEST(RandomRotationMatrix, SameRotationOnEveryCall) {
  Matrix first{}, second{};
  EXPECT_EQ(random_rotation_matrix(first.data()), 1);
  // Reseeding and advancing the C generator between the calls shows that the result does not hang
  // on the state rand() happens to be in.
  std::srand(99);
  (void)std::rand();
  EXPECT_EQ(random_rotation_matrix(second.data()), 1);
  EXPECT_EQ(first, second);
  expect_rotation(first, 1e-6);
}

using Rows = std::array<std::array<float, 3>, 3>;

// The rows start as 7, so an element the call leaves unwritten shows up in the comparison. The
// copy into std::array is what lets callers compare whole matrices with ==.
Rows rows_of(int normalise, const std::array<float, 4>& q, int expected_result = 1) {
  float rows[3][3];
  for (auto& row : rows) {
    for (float& e : row) e = 7.0f;
  }
  EXPECT_EQ(quaternion_to_rows(normalise, q.data(), rows), expected_result);
  Rows out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r][c] = rows[r][c];
  }
  return out;
}

TEST(QuaternionToRows, HandValuesUnscaledAndNormalised) {
  // (1, 2, 3, 4): |q|^2 = 30.
  const Rows plain = rows_of(0, {1, 2, 3, 4});
  // With w, x, y, z = 1, 2, 3, 4 the first row is 1+4-9-16 = -20, 2(2*3+1*4) = 20 and 2(2*4-1*3) =
  // 10. Its length is 30, the squared length of q, as for the other rows.
  EXPECT_EQ(plain, (Rows{{{-20, 20, 10}, {4, -10, 28}, {22, 20, 4}}}));
  const Rows unit = rows_of(1, {1, 2, 3, 4});
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(unit[r][c], plain[r][c] / 30.0f) << r << ", " << c;
  }
}

TEST(QuaternionToRows, RowsAreTheTransformMatrix) {
  const float h = std::sqrt(0.5f);
  const Rows quarter = rows_of(1, {h, 0, 0, h});
  const float expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(quarter[r][c], expected[r][c], 1e-6) << r << ", " << c;
  }
  const Quat q{0.3, -0.5, 0.7, 0.1};
  const Matrix m = matrix_of(q);
  const Rows rows = rows_of(1, {0.3f, -0.5f, 0.7f, 0.1f});
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[r][c], m[3 * r + c], 1e-6) << r << ", " << c;
  }
}

TEST(QuaternionToRows, ZeroQuaternion) {
  EXPECT_EQ(rows_of(0, {0, 0, 0, 0}), Rows{});
  // Without scaling, zeros are an ordinary result and the call returns 1; normalising has no
  // length to divide by, so it returns 0 but still clears the rows.
  EXPECT_EQ(rows_of(1, {0, 0, 0, 0}, 0), Rows{});
}

}  // namespace
