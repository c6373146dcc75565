/*
 * Closed formulas for spherical Gaussians, p * exp(-a * r^2), are checked against independent
 * numerical work: pointwise evaluation for products, Simpson quadrature for overlaps and central
 * differences for gradients and Hessians. Conversions between radius, exponent, prefactor and
 * volume are checked by going there and back and against values worked out by hand. Degenerate
 * input such as zero or negative prefactors has its own expectations, which differ between the
 * array function and the single-sphere ones. The overlap and its gradient weigh the prefactors,
 * while the Hessian function weighs the volumes, so its tests must set both.
 */
#include "toolkit/grids/gaussians/gaussian_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Volume, radius and order are not arguments; a test that depends on volume or radius sets it
// afterwards.
gaussian_sphere make_gaussian(float exponent, float x, float y, float z, float prefactor) {
  gaussian_sphere g;
  g.exponent = exponent;
  g.centre[0] = x;
  g.centre[1] = y;
  g.centre[2] = z;
  g.prefactor = prefactor;
  return g;
}

double value_at(const gaussian_sphere& g, const double* x) {
  double r2 = 0.0;
  for (int axis = 0; axis < 3; ++axis) r2 += (x[axis] - g.centre[axis]) * (x[axis] - g.centre[axis]);
  return g.prefactor * std::exp(-g.exponent * r2);
}

// Simpson's rule over [-12, 12] with 2400 intervals: plenty for these widths.
double integrate(const std::function<double(double)>& f) {
  constexpr int kIntervals = 2400;
  constexpr double kLow = -12.0;
  constexpr double kStep = 24.0 / kIntervals;
  // The two end points have weight 1, odd points 4 and inner even points 2. The rule needs an even
  // number of intervals; 2400 gives a step of 0.01.
  double sum = f(kLow) + f(kLow + kIntervals * kStep);
  for (int i = 1; i < kIntervals; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * f(kLow + i * kStep);
  return sum * kStep / 3.0;
}

// The overlap integral by quadrature, one axis at a time (it factorises).
double overlap_by_quadrature(const gaussian_sphere& g1, const gaussian_sphere& g2) {
  // The prefactors do not depend on position and are taken out once; inside the loop they would be
  // applied three times. An exponent of 0 with prefactor 1 makes the second Gaussian the constant
  // 1, and the result is then the plain integral of the first.
  double result = static_cast<double>(g1.prefactor) * g2.prefactor;
  for (int axis = 0; axis < 3; ++axis) {
    result *= integrate([&](double x) {
      const double d1 = x - g1.centre[axis];
      const double d2 = x - g2.centre[axis];
      return std::exp(-g1.exponent * d1 * d1 - g2.exponent * d2 * d2);
    });
  }
  return result;
}

TEST(GaussianMaths, ProductIsThePointwiseProductAndCountsOrders) {
  gaussian_sphere g1 = make_gaussian(0.8F, 0.5F, -1.0F, 2.0F, 2.0F);
  gaussian_sphere g2 = make_gaussian(1.7F, 1.5F, 0.25F, 1.0F, 0.6F);
  gaussian_sphere out = make_gaussian(0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
  // Volume and radius get marker values to show that the product leaves both fields of the output
  // unchanged.
  out.volume = 7.0F;
  out.radius = 3.0F;
  EXPECT_EQ(gaussian_product(&g1, &g2, &out), 1);
  EXPECT_EQ(out.order, 1);
  EXPECT_FLOAT_EQ(out.volume, 7.0F);
  EXPECT_FLOAT_EQ(out.radius, 3.0F);
  EXPECT_FLOAT_EQ(out.exponent, 2.5F);
  const double points[][3] = {{0.0, 0.0, 0.0}, {1.2, -0.3, 1.4}, {-0.7, 0.9, 2.2}, {1.0, 0.0, 1.5}};
  // Comparing values at several points checks prefactor, centre and exponent together. The x
  // centre, for example, is (0.8 * 0.5 + 1.7 * 1.5) / 2.5 = 1.18.
  for (const auto& x : points) {
    const double expected = value_at(g1, x) * value_at(g2, x);
    EXPECT_NEAR(value_at(out, x), expected, 1e-5 * std::fabs(expected));
  }
  gaussian_sphere third = make_gaussian(1.0F, 0.0F, 0.0F, 0.0F, 1.0F);
  gaussian_sphere triple;
  gaussian_product(&out, &third, &triple);
  // Orders add up with one more for the product itself: 1 + 0 + 1 = 2.
  EXPECT_EQ(triple.order, 2);
  // The output may be one of the inputs.
  gaussian_product(&g1, &g2, &g1);
  // This holds only if the function finishes reading an input before it overwrites that input's
  // fields.
  EXPECT_FLOAT_EQ(g1.prefactor, out.prefactor);
  EXPECT_FLOAT_EQ(g1.centre[0], out.centre[0]);
}

TEST(GaussianMaths, RadiusExponentAndVolumeConversions) {
  // The exponent of gaussian_prefactors makes the Gaussian integrate to the
  // atom sphere's volume: p (pi / a)^(3/2) = 4/3 pi r^3.
  const float prefactors[] = {1.0F, 2.7F, 0.0F, 1.0F, -1.0F};
  // Only the first two entries are regular. The others pair a zero prefactor, a zero radius and a
  // negative prefactor with the exponent 0, and the starting value 9 shows that the zeros are
  // really written.
  const float radii[] = {1.5F, 1.8F, 1.6F, 0.0F, 1.0F};
  float exponents[] = {9.0F, 9.0F, 9.0F, 9.0F, 9.0F};
  gaussian_prefactors(prefactors, radii, exponents, 5);
  for (int i = 0; i < 2; ++i) {
    gaussian_sphere g = make_gaussian(exponents[i], 0.0F, 0.0F, 0.0F, prefactors[i]);
    gaussian_sphere_volume(&g);
    const double sphere = 4.0 / 3.0 * M_PI * std::pow(radii[i], 3.0);
    EXPECT_NEAR(g.volume, sphere, 1e-5 * sphere) << i;
  }
  EXPECT_FLOAT_EQ(exponents[2], 0.0F);
  EXPECT_FLOAT_EQ(exponents[3], 0.0F);
  EXPECT_FLOAT_EQ(exponents[4], 0.0F);  // no real power of a negative prefactor
  float untouched = 5.0F;
  gaussian_prefactors(prefactors, radii, &untouched, 0);
  EXPECT_FLOAT_EQ(untouched, 5.0F);

  gaussian_sphere sphere = make_gaussian(3.0F, 0.0F, 0.0F, 0.0F, 9.0F);
  // A radius that is set takes precedence: the volume is 4/3 * pi, and the exponent 3 and
  // prefactor 9 play no part.
  sphere.radius = 1.0F;
  gaussian_sphere_volume(&sphere);
  EXPECT_FLOAT_EQ(sphere.volume, 4.1887903F);

  // exponent = 1.3293405 p^0.666666 / r^2, by hand for p = 8, r = 2.
  gaussian_sphere atom = make_gaussian(0.0F, 0.0F, 0.0F, 0.0F, 8.0F);
  atom.radius = 2.0F;
  gaussian_exponent_from_radius(&atom);
  // The tolerance is narrow enough to tell the exponent 0.666666 from 2/3, which would give
  // 1.3293405 here.
  EXPECT_NEAR(atom.exponent, 1.3293387, 4e-7);
  // The radius is cleared so that the inverse has to recover it from the exponent.
  atom.radius = 0.0F;
  gaussian_radius_from_exponent(&atom);
  EXPECT_NEAR(atom.radius, 2.0F, 1e-6);
  // The single-sphere conversions leave their field unchanged for such prefactors, where the array
  // function writes 0.
  for (const float prefactor : {0.0F, -1.0F}) {
    gaussian_sphere flat = make_gaussian(0.5F, 0.0F, 0.0F, 0.0F, prefactor);
    flat.radius = 1.0F;
    gaussian_exponent_from_radius(&flat);
    EXPECT_FLOAT_EQ(flat.exponent, 0.5F);
    gaussian_radius_from_exponent(&flat);
    EXPECT_FLOAT_EQ(flat.radius, 1.0F);
  }

  // A prefactor from a volume integrates back to that volume.
  gaussian_sphere from_volume = make_gaussian(0.9F, 0.0F, 0.0F, 0.0F, 0.0F);
  from_volume.volume = 12.5F;
  // The prefactor is V * (a / pi)^(3/2), here about 1.917.
  gaussian_prefactor_from_volume(&from_volume);
  const double integral = overlap_by_quadrature(from_volume, make_gaussian(0.0F, 0.0F, 0.0F, 0.0F, 1.0F));
  EXPECT_NEAR(integral, 12.5, 1e-4);
  // The volume is cleared so that the check below cannot pass on the value stored earlier.
  from_volume.volume = 0.0F;
  gaussian_sphere_volume(&from_volume);
  EXPECT_NEAR(from_volume.volume, 12.5F, 1e-4);
}

TEST(GaussianMaths, WidthAtWhichAGaussianFallsToAValue) {
  // The width is sqrt(ln(|a| / c) / b): the third row gives sqrt(ln 100) = 2.146 and the last
  // sqrt(4 / 4) = 1. The sign of a does not matter. The result is 0 when c is not below |a|, or
  // when a or c is 0 or b is not positive.
  struct row {
    float a, b, c, expected;
  };
  const row rows[] = {
      {2.7F, 1.0F, 2.7F, 0.0F},        {2.7F, 1.0F, 5.4F, 0.0F},   {2.7F, 1.0F, 0.027F, 2.1459660F},
      {-2.7F, 1.0F, 0.027F, 2.1459660F}, {2.7F, 0.0F, 0.027F, 0.0F}, {2.7F, -1.0F, 0.027F, 0.0F},
      {0.0F, 1.0F, 0.027F, 0.0F},      {2.7F, 1.0F, 0.0F, 0.0F},   {1.0F, 4.0F, 0.01831564F, 1.0F},
  };
  for (const row& r : rows) {
    EXPECT_NEAR(gaussian_width_from_ratio(r.a, r.b, r.c), r.expected, 2e-6) << r.a << " " << r.b << " " << r.c;
  }
}

TEST(GaussianMaths, OverlapMatchesQuadratureAndCutsOff) {
  const gaussian_sphere g1 = make_gaussian(0.9F, 0.3F, -0.4F, 0.5F, 2.2F);
  const gaussian_sphere g2 = make_gaussian(1.4F, 1.1F, 0.2F, -0.6F, 0.7F);
  double overlap = -1.0;
  EXPECT_EQ(gaussian_overlap(&overlap, &g1, &g2), 1);
  const double expected = overlap_by_quadrature(g1, g2);
  EXPECT_NEAR(overlap, expected, 1e-6 * expected);

  // mu = 0.5 for two unit exponents; mu d^2 = 23.1 lies beyond the cut-off.
  gaussian_sphere far1 = make_gaussian(1.0F, 0.0F, 0.0F, 0.0F, 1.0F);
  gaussian_sphere far2 = make_gaussian(1.0F, static_cast<float>(std::sqrt(46.2)), 0.0F, 0.0F, 1.0F);
  // The Hessian function below scales its overlap by the volumes, so they are set to 1 to match
  // the unit prefactors.
  far1.volume = far2.volume = 1.0F;
  gaussian_overlap(&overlap, &far1, &far2);
  EXPECT_EQ(overlap, 0.0);
  // The nines show that the gradient is cleared beyond the cut-off, along with the status 0.
  double gradient[3] = {9.0, 9.0, 9.0};
  EXPECT_EQ(gaussian_overlap_gradient(&overlap, gradient, &far1, &far2), 0);
  EXPECT_EQ(overlap, 0.0);
  EXPECT_EQ(gradient[0], 0.0);
  EXPECT_EQ(gradient[2], 0.0);
  double hessian[6];
  gaussian_overlap_hessian(&overlap, gradient, hessian, &far1, &far2);
  // The Hessian function applies no cut-off at this distance and returns the small true value,
  // about 1.8e-10.
  EXPECT_GT(overlap, 0.0);
  EXPECT_NEAR(overlap, std::pow(M_PI / 2.0, 1.5) * std::exp(-23.1), 1e-5 * overlap);
}

// Central differences in g1's centre of a function of the pair.
double central_difference(const std::function<double(const gaussian_sphere&)>& f, gaussian_sphere g, int axis,
                          float h) {
  // The sphere is a copy, so the caller's stays as it is. Both shifts start from the saved
  // coordinate, not from each other.
  const float original = g.centre[axis];
  g.centre[axis] = original + h;
  const double plus = f(g);
  g.centre[axis] = original - h;
  const double minus = f(g);
  return (plus - minus) / (2.0 * static_cast<double>(h));
}

TEST(GaussianMaths, GradientAndHessianMatchCentralDifferences) {
  gaussian_sphere g1 = make_gaussian(0.9F, 0.3F, -0.4F, 0.5F, 2.2F);
  gaussian_sphere g2 = make_gaussian(1.4F, 1.1F, 0.2F, -0.6F, 0.7F);
  g1.volume = 3.0F;
  g2.volume = 1.5F;
  // Because the shifts are exact, the two centres lie exactly 2h apart and the division by 2h adds
  // no error from rounded coordinates.
  constexpr float kStep = 1.0F / 256.0F;  // exact in the float centres
  double overlap = 0.0;
  double gradient[3];
  EXPECT_EQ(gaussian_overlap_gradient(&overlap, gradient, &g1, &g2), 1);
  for (int axis = 0; axis < 3; ++axis) {
    const double numeric = central_difference(
        [&](const gaussian_sphere& g) {
          double o = 0.0;
          gaussian_overlap(&o, &g, &g2);
          return o;
        },
        g1, axis, kStep);
    // Along x the gradient is positive, about 0.877 times the overlap, because moving g1 that way
    // brings it closer to g2.
    EXPECT_NEAR(gradient[axis], numeric, 1e-4 * overlap) << axis;
  }

  double hessian[6];
  double hessian_gradient[3];
  EXPECT_EQ(gaussian_overlap_hessian(&overlap, hessian_gradient, hessian, &g1, &g2), 1);
  // The Hessian's overlap weighs the volumes instead of the prefactors.
  gaussian_sphere v1 = g1;
  // The copies carry the volumes as prefactors, a weight of 3 * 1.5 = 4.5 in place of 2.2 * 0.7 =
  // 1.54, so the quadrature can check the scaling.
  gaussian_sphere v2 = g2;
  v1.prefactor = v1.volume;
  v2.prefactor = v2.volume;
  EXPECT_NEAR(overlap, overlap_by_quadrature(v1, v2), 1e-6 * overlap);
  // The symmetric Hessian is stored as its upper triangle, in the order xx, xy, xz, yy, yz, zz.
  // The table maps a row and a column to that place, so (1, 2) and (2, 1) both give 4.
  const int entry[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      const double numeric = central_difference(
          [&](const gaussian_sphere& g) {
            double o = 0.0;
            double d[3];
            double h[6];
            // The differences are taken of the gradient returned by this same function, since that
            // of gaussian_overlap_gradient is weighted by prefactors and would not match. Each
            // mixed entry is checked twice, once from either side.
            gaussian_overlap_hessian(&o, d, h, &g, &g2);
            return d[j];
          },
          g1, k, kStep);
      EXPECT_NEAR(hessian[entry[j][k]], numeric, 1e-4 * overlap) << j << k;
    }
  }
}

}  // namespace
