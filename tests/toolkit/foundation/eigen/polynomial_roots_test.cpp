/*
 * Checks the real-root solvers for degree one to four, plus cube_root. Most solvers return a count
 * and leave their roots in the shared cubic_roots(), while the into forms write to an array given
 * by the caller. The cubic and quartic cases are mostly built backwards: chosen factors are
 * multiplied out, the coefficients are solved, and the sorted result is compared with the roots
 * that went in. Roots have to be read before the next solve or reset changes the shared store.
 */
#include "toolkit/foundation/eigen/polynomial_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"

namespace {

using vlt::toolkit::cubic_roots;

// Coefficients, highest power first, of the product of the factors.
std::vector<double> product(const std::vector<std::vector<double>>& factors) {
  std::vector<double> result{1.0};
  for (const auto& factor : factors) {
    // Multiplying lengths m and n gives m + n - 1 coefficients. With the highest power first,
    // positions still add: {1, -1} times {1, -2} gives 1, then -2 - 1 = -3, then 2.
    std::vector<double> next(result.size() + factor.size() - 1, 0.0);
    for (std::size_t i = 0; i < result.size(); ++i) {
      for (std::size_t j = 0; j < factor.size(); ++j) next[i + j] += result[i] * factor[j];
    }
    result = next;
  }
  return result;
}

// The lead enters as a constant factor and each root r as (x - r). For lead 2 and roots -2, 0.5, 4
// the result is {2, -5, -14, 8}.
std::vector<double> from_roots(double lead, const std::vector<double>& roots) {
  std::vector<std::vector<double>> factors{{lead}};
  for (double root : roots) factors.push_back({1.0, -root});
  return product(factors);
}

// Sorts a copy, so the order the solver left in cubic_roots() stays available to checks that
// depend on it.
std::vector<double> sorted_roots(int count) {
  std::vector<double> roots(cubic_roots().begin(), cubic_roots().begin() + count);
  std::sort(roots.begin(), roots.end());
  return roots;
}

// Both lists are taken by value because they are sorted here. The size assertion comes before the
// loop so that neither list is indexed past its end; when it fails it leaves this helper, not the
// calling test.
void expect_roots(std::vector<double> actual, std::vector<double> expected, double tolerance) {
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << "root " << k;
}

class PolynomialRoots : public ::testing::Test {
 protected:
  // The roots are shared state, so values left by an earlier test could otherwise satisfy a check
  // here.
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(PolynomialRoots, CubeRootKeepsTheSign) {
  EXPECT_NEAR(cube_root(27.0), 3.0, 1e-12);
  EXPECT_NEAR(cube_root(-8.0), -2.0, 1e-12);
  EXPECT_NEAR(cube_root(2.0), 1.2599210498948732, 1e-12);
  EXPECT_EQ(cube_root(0.0), 0.0);
}

TEST_F(PolynomialRoots, LinearAndQuadraticRules) {
  EXPECT_EQ(solve_linear(2.0, -4.0), 1);
  EXPECT_DOUBLE_EQ(cubic_roots()[0], 2.0);
  // A leading coefficient of 1e-7 counts as zero, so there is no root, although 1e-7 x + 1 has one
  // at -1e7.
  EXPECT_EQ(solve_linear(1e-7, 1.0), 0);
  // The 7 is a marker: with no root to report, the into form must leave the output as it was.
  double out = 7.0;
  EXPECT_EQ(solve_linear_into(5e-7, 1.0, &out), 0);
  EXPECT_EQ(out, 7.0);

  struct Case {
    double a, b, c;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {1, 2, 1, {-1}},                 // D exactly 0: the single root
      {1, 0, 1, {}},                   // D < 0
      {1, -3, 2, {2, 1}},              // root 1 = q / a, root 2 = c / q
      {1, -1e8, 1, {1e8, 1e-8}},       // no cancellation in the small root
      {2, 4, -6, {-3, 1}},
      {1e-7, 2, -4, {2}},              // linear fallback
      {1e-7, 1e-7, 1, {}},             // nothing left to solve
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.a << " " << test.b << " " << test.c);
    const int count = solve_quadratic(test.a, test.b, test.c);
    ASSERT_EQ(count, static_cast<int>(test.roots.size()));
    // Roots are compared in the order the solver leaves them, and the tolerance is relative. For
    // the root 1e-8 it is 1e-20, which a subtraction of two numbers near 1e8 could not meet.
    for (int k = 0; k < count; ++k) EXPECT_NEAR(cubic_roots()[k], test.roots[k], 1e-12 * std::fabs(test.roots[k]));
    double into[2] = {9.0, 9.0};
    EXPECT_EQ(solve_quadratic_into(test.a, test.b, test.c, into), count);
    for (int k = 0; k < count; ++k) EXPECT_DOUBLE_EQ(into[k], cubic_roots()[k]);
    // In the fallback cases the second slot changes from its marker 9 to 0, so {1e-7, 2, -4} ends
    // as {2, 0}. This differs from solve_linear_into, which leaves its output alone.
    if (std::fabs(test.a) < 1e-6) {
      EXPECT_EQ(into[1], 0.0);
    }
  }
}

TEST_F(PolynomialRoots, CubicRootsComeBackFromTheirProduct) {
  struct Case {
    double lead;
    std::vector<double> roots;
    double tolerance;
  };
  // The rows hold distinct, double and triple roots. Near a double root the error grows like the
  // square root of the rounding error, hence 1e-6 instead of 1e-9; triple roots have to come back
  // exactly.
  const Case cases[] = {
      {1, {1, 2, 3}, 1e-9},      {2, {-2, 0.5, 4}, 1e-9},   {-3, {-1e-3, 1, 7}, 1e-9},
      {1, {1, 1, 2}, 1e-6},      {0.5, {2, 2, -1}, 1e-6},   {1, {-3, 5, 5}, 1e-6},
      {1, {1.5, 1.5, 1.5}, 0},   {4, {0, 0, 0}, 0},         {1, {-2, -2, -2}, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.roots[0] << " " << test.roots[1] << " " << test.roots[2]);
    const auto c = from_roots(test.lead, test.roots);
    const int count = solve_cubic(c[0], c[1], c[2], c[3]);
    // Rounding may put a double root on either side of D = 0: 2 (roots 2
    // and 3 equal) or 3; a triple root is always 3.
    ASSERT_TRUE(count == 2 || count == 3);
    if (count == 2) {
      EXPECT_EQ(cubic_roots()[1], cubic_roots()[2]);
    }
    // Three slots are read even when the count is 2, because the double root then fills slots 1
    // and 2.
    expect_roots(sorted_roots(3), test.roots, test.tolerance);
  }
}

TEST_F(PolynomialRoots, CubicOrderFallbackAndSingleRealRoot) {
  // Pins the order 3, 1, 2, which is neither rising nor falling. A caller that needs sorted roots
  // has to sort them.
  EXPECT_EQ(solve_cubic(1, -6, 11, -6), 3);
  EXPECT_NEAR(cubic_roots()[0], 3.0, 1e-9);
  EXPECT_NEAR(cubic_roots()[1], 1.0, 1e-9);
  EXPECT_NEAR(cubic_roots()[2], 2.0, 1e-9);

  // The tiny lead is dropped and x^2 - 3x + 2 is solved instead, so both the count and the order
  // are those of the quadratic.
  EXPECT_EQ(solve_cubic(1e-7, 1, -3, 2), 2);
  EXPECT_NEAR(cubic_roots()[0], 2.0, 1e-12);
  EXPECT_NEAR(cubic_roots()[1], 1.0, 1e-12);

  // x^3 + x + 1 has one real root; root 1 is that root.
  EXPECT_EQ(solve_cubic(1, 0, 1, 1), 2);
  // The count is 2 here as well as for a double root, so the count alone does not give the number
  // of real roots.
  const double root = cubic_roots()[0];
  EXPECT_NEAR(root, -0.6823278038280193, 1e-12);
  EXPECT_NEAR(root * root * root + root + 1.0, 0.0, 1e-12);
}

TEST_F(PolynomialRoots, CubicIntoCaseSplit) {
  double out[3] = {};
  EXPECT_EQ(solve_cubic_into(1, -6, 11, -6, out), 3);
  expect_roots({out[0], out[1], out[2]}, {1, 2, 3}, 1e-9);
  // (x - 2)^3: D = 0 and P = 0.
  EXPECT_EQ(solve_cubic_into(1, -6, 12, -8, out), 1);
  // The count is 1 for a triple root, where solve_cubic returns 3, yet all three slots hold the
  // root.
  expect_roots({out[0], out[1], out[2]}, {2, 2, 2}, 0);
  // (x + 1)^2 (x - 2) = x^3 - 3x - 2: D is exactly 0 with P = -1, a double
  // root beside a single one, not a triple root at -s = 0.
  EXPECT_EQ(solve_cubic_into(1, 0, -3, -2, out), 2);
  // The single root comes first and the double root fills the other two slots.
  EXPECT_DOUBLE_EQ(out[0], 2.0);
  EXPECT_DOUBLE_EQ(out[1], -1.0);
  EXPECT_DOUBLE_EQ(out[2], -1.0);
  // The marker 5 shows that the quadratic fallback sets the unused third slot to 0.
  out[2] = 5.0;
  EXPECT_EQ(solve_cubic_into(1e-7, 1, -3, 2, out), 2);
  EXPECT_NEAR(out[0], 2.0, 1e-12);
  EXPECT_NEAR(out[1], 1.0, 1e-12);
  EXPECT_EQ(out[2], 0.0);
}

TEST_F(PolynomialRoots, QuarticRealRootsComeBack) {
  struct Case {
    std::vector<std::vector<double>> factors;
    std::vector<double> real_roots;
  };
  const Case cases[] = {
      {{{1, -1}, {1, -2}, {1, -3}, {1, -4}}, {1, 2, 3, 4}},
      {{{3}, {1, 3}, {1, 1}, {1, -0.5}, {1, -2}}, {-3, -1, 0.5, 2}},
      {{{1, -1}, {1, 1}, {1, -2}, {1, 2}}, {-2, -1, 1, 2}},  // biquadratic: a resolvent root of 0
      {{{1, 0, 1}, {1, -1}, {1, -3}}, {1, 3}},               // a complex pair
      {{{-2}, {1, 2, 5}, {1, 4}, {1, -0.25}}, {-4, 0.25}},
      {{{1, 0, 1}, {1, 0, 4}}, {}},                           // two complex pairs
      {{{1, -2, 2}, {1, 2, 5}}, {}},
  };
  for (const Case& test : cases) {
    const auto c = product(test.factors);
    ASSERT_EQ(c.size(), 5U);
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << c[4]);
    const int count = solve_quartic(c[0], c[1], c[2], c[3], c[4]);
    // For these quartics the count is exactly the number of real roots: (x^2 + 1)(x - 1)(x - 3)
    // gives 2, and two complex pairs give 0.
    ASSERT_EQ(count, static_cast<int>(test.real_roots.size()));
    expect_roots(sorted_roots(count), test.real_roots, 1e-8);
  }
}

TEST_F(PolynomialRoots, QuarticDoubleRootsAreRoots) {
  // A double root makes the resolvent's discriminant zero up to rounding:
  // either all four roots or the two on one side of it come back, and
  // every root returned solves the equation.
  const std::vector<double> chosen[] = {{1, 1, 2, -4}, {-1, -1, 3, 5}, {2, 2, -2, -2}};
  for (const auto& roots : chosen) {
    const auto c = from_roots(1.0, roots);
    const int count = solve_quartic(c[0], c[1], c[2], c[3], c[4]);
    ASSERT_TRUE(count == 2 || count == 4) << count;
    for (int k = 0; k < count; ++k) {
      const double x = cubic_roots()[k];
      const bool near_chosen =
          std::any_of(roots.begin(), roots.end(), [x](double r) { return std::fabs(x - r) < 1e-5; });
      EXPECT_TRUE(near_chosen) << x;
    }
    // The loop above would accept one root returned four times; the sorted comparison also checks
    // how often each root occurs.
    if (count == 4) expect_roots(sorted_roots(4), roots, 1e-5);
  }
}

TEST_F(PolynomialRoots, QuarticFallsBackToTheCubic) {
  EXPECT_EQ(solve_quartic(1e-7, 1, -6, 11, -6), 3);
  expect_roots(sorted_roots(3), {1, 2, 3}, 1e-9);
}

TEST_F(PolynomialRoots, ResetClearsTheRoots) {
  // The roots are 1, 2, 3 and 4, so none of the four slots is already zero before the reset.
  solve_quartic(1, -10, 35, -50, 24);
  vlt::toolkit::reset_foundation_state();
  for (double root : cubic_roots()) EXPECT_EQ(root, 0.0);
}

}  // namespace
