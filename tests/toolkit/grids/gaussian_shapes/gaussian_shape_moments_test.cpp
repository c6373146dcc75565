/*
 * Hand-made lists of Gaussian spheres go into the moment functions, and the results are compared
 * with values that can be worked out on paper or with a second run on changed input. Most tests
 * pass through one fixture helper that bundles the status, the moment record, the centroid and the
 * axes; the last two call the smaller entry points directly. The octupole switch is state shared
 * between calls, so a test whose record depends on it sets or clears it first, and the fixture
 * resets the grids state around each test.
 */
#include "toolkit/grids/gaussian_shapes/gaussian_shape_moments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "toolkit/grids/gaussian_shapes/grids_state.h"

namespace {

using Record = std::array<float, kShapeMomentCount>;

class ShapeMomentsTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_grids_state(); }
  void TearDown() override { vlt::toolkit::reset_grids_state(); }

  struct Result {
    int status = 0;
    Record moments{};
    std::array<float, 3> centroid{};
    std::array<float, 9> axes{};
  };
  // An empty vector arrives as a count of 0 with a data pointer that may be null.
  static Result moments_of(const std::vector<gaussian_sphere>& spheres) {
    Result r;
    r.status = gaussian_shape_moments(static_cast<int>(spheres.size()), spheres.data(), r.moments.data(),
                                      r.centroid.data(), r.axes.data());
    return r;
  }
};

// Prefactor and radius are not filled in, so the expectations rest on centre, exponent, volume and
// order. An odd order marks a sphere that is subtracted.
gaussian_sphere sphere(float x, float y, float z, float exponent, float volume, int order = 0) {
  gaussian_sphere g;
  g.centre[0] = x;
  g.centre[1] = y;
  g.centre[2] = z;
  g.exponent = exponent;
  g.volume = volume;
  g.order = order;
  return g;
}

// An uneven cloud: no two principal values and no third moment alike.
std::vector<gaussian_sphere> uneven_cloud() {
  // The last sphere has order 1 and is subtracted, so the total volume is 10 + 8 + 6 + 7 + 5 - 1 =
  // 35.
  return {sphere(0, 0, 0, 1.0F, 10), sphere(3, 0.5F, 0, 0.8F, 8), sphere(1, 2, 0.3F, 1.2F, 6),
          sphere(-1, 0.2F, 1.1F, 0.9F, 7), sphere(4.5F, 1, -0.4F, 1.1F, 5), sphere(1.5F, 0.8F, 0.6F, 2.0F, 1, 1)};
}

TEST_F(ShapeMomentsTest, SingleSphereHasItsCentreAndIsotropicVariance) {
  for (const int combinations : {0, 1}) {
    if (combinations == 0) clear_octupole_combinations();
    else set_octupole_combinations();
    const Result r = moments_of({sphere(1, 2, 3, 0.25F, 12)});
    EXPECT_EQ(r.status, 1);
    EXPECT_FLOAT_EQ(r.moments[0], 12.0F);
    EXPECT_NEAR(r.centroid[0], 1.0F, 1e-5);
    EXPECT_NEAR(r.centroid[1], 2.0F, 1e-5);
    EXPECT_NEAR(r.centroid[2], 3.0F, 1e-5);
    // A Gaussian exp(-a r^2) has the variance 0.5 / a along every axis.
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(r.moments[k], 2.0F, 1e-4);
    // From index 4 on the record holds third moments, which vanish by symmetry about a single
    // centre, with or without the combinations.
    for (int k = 4; k < kShapeMomentCount; ++k) EXPECT_NEAR(r.moments[k], 0.0F, 1e-3) << k;
  }
}

TEST_F(ShapeMomentsTest, PairOnAnAxisAddsTheSquaredOffset) {
  // The centroid is 0, so the mean squared offset along x is 4 and the width adds 0.5 / 1, giving
  // 4.5. Across the axis only the width 0.5 is left.
  const Result r = moments_of({sphere(-2, 0, 0, 1.0F, 5), sphere(2, 0, 0, 1.0F, 5)});
  EXPECT_FLOAT_EQ(r.moments[0], 10.0F);
  EXPECT_NEAR(r.moments[1], 4.5F, 1e-5);  // values come largest first
  EXPECT_NEAR(r.moments[2], 0.5F, 1e-5);
  EXPECT_NEAR(r.moments[3], 0.5F, 1e-5);
  // With a zero third moment nothing fixes the direction of the axis, so only its magnitude is
  // compared.
  EXPECT_NEAR(std::fabs(r.axes[0]), 1.0F, 1e-5);
  for (int k = 4; k < kShapeMomentCount; ++k) EXPECT_NEAR(r.moments[k], 0.0F, 1e-4) << k;
}

TEST_F(ShapeMomentsTest, RodAlongADiagonalHasItAsFirstAxis) {
  const float u[3] = {2.0F / 3.0F, -1.0F / 3.0F, 2.0F / 3.0F};
  std::vector<gaussian_sphere> rod;
  // The vector u has unit length, so the centres lie 1.5 apart starting from (1, 0, -2), and the
  // sphere at i = 3 is the centroid.
  for (int i = 0; i < 7; ++i) rod.push_back(sphere(1 + i * 1.5F * u[0], i * 1.5F * u[1], -2 + i * 1.5F * u[2], 1, 4));
  const Result r = moments_of(rod);
  const float dot = r.axes[0] * u[0] + r.axes[1] * u[1] + r.axes[2] * u[2];
  EXPECT_NEAR(std::fabs(dot), 1.0F, 1e-4);
  // Spacing 1.5 over 7 spheres: 1.5^2 * (0+1+4+9)*2/7 = 9 besides the width.
  EXPECT_NEAR(r.moments[1], 9.0F + 0.5F, 1e-3);
}

TEST_F(ShapeMomentsTest, AxesPointToThePositiveThirdMomentInARightHandedFrame) {
  clear_octupole_combinations();
  // Deviations from the centroid 4/3: -4/3, -1/3, 5/3; their mean cube is 20/27.
  const std::vector<gaussian_sphere> three = {sphere(0, 0, 0, 1, 1), sphere(1, 0, 0, 1, 1), sphere(3, 0, 0, 1, 1)};
  // The widths do not enter the third moment here: each adds 3 * 0.5 times its deviation, and the
  // deviations sum to zero. The cubes sum to 60/27, a mean of 20/27.
  const Result plain = moments_of(three);
  EXPECT_NEAR(plain.axes[0], 1.0F, 1e-5);
  EXPECT_NEAR(plain.moments[4], 20.0F / 27.0F, 1e-4);
  const Result cloud = moments_of(uneven_cloud());
  const auto& a = cloud.axes;
  // An orthonormal frame has determinant +1 or -1, and -1 would be a mirror image. The signs of
  // the first two axes follow their third moments, which leaves the third axis to the handedness;
  // its own third moment may have either sign and is not checked.
  const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                    a[2] * (a[3] * a[7] - a[4] * a[6]);
  EXPECT_NEAR(det, 1.0F, 1e-4);
  EXPECT_GT(cloud.moments[4], 0.0F);
  EXPECT_GT(cloud.moments[5], 0.0F);

  set_octupole_combinations();
  const Result combined = moments_of(uneven_cloud());
  const Record& t = cloud.moments;  // 111 222 333 112 113 221 223 331 332 123 from index 4
  // The combination sums x * r^2 from its parts 111, 221 and 331; the next line does the same for
  // y with 112, 222 and 332. This needs the plain record taken before the switch was set.
  EXPECT_NEAR(combined.moments[4], t[4] + t[9] + t[11], 1e-4);
  EXPECT_NEAR(combined.moments[5], t[7] + t[5] + t[12], 1e-4);
  EXPECT_NEAR(combined.moments[11], t[13] * 3.8729832F, 1e-4);
  EXPECT_NEAR(combined.moments[12], (t[4] - 3 * t[9]) * 0.7905649F, 1e-4);
}

TEST_F(ShapeMomentsTest, MomentsDoNotDependOnPlacement) {
  // A rotation by 40 degrees about (1, 2, 2) / 3, then a shift.
  const double angle = 40.0 * 3.14159265358979 / 180.0;
  const double n[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double c = std::cos(angle), s = std::sin(angle);
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j];
  // These terms add the sine part of the axis-angle rotation, the cross-product matrix of n; the
  // loop above has filled in the cosine and outer-product parts. The axis n already has unit
  // length.
  m[0][1] -= s * n[2], m[0][2] += s * n[1], m[1][0] += s * n[2];
  m[1][2] -= s * n[0], m[2][0] -= s * n[1], m[2][1] += s * n[0];
  std::vector<gaussian_sphere> moved = uneven_cloud();
  for (gaussian_sphere& g : moved) {
    // The old centre is copied first, because each row of the product reads all three coordinates
    // while the loop overwrites them.
    const double p[3] = {g.centre[0], g.centre[1], g.centre[2]};
    for (int i = 0; i < 3; ++i)
      g.centre[i] = static_cast<float>(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + (i + 1) * 3.5);
  }
  for (const int combinations : {0, 1}) {
    if (combinations == 0) clear_octupole_combinations();
    else set_octupole_combinations();
    const Result before = moments_of(uneven_cloud());
    const Result after = moments_of(moved);
    for (int k = 0; k < kShapeMomentCount; ++k) EXPECT_NEAR(after.moments[k], before.moments[k], 2e-3) << k;
  }
}

TEST_F(ShapeMomentsTest, OddOrdersAreSubtractedWhateverTheSignOfTheirVolume) {
  // Both signs subtract 2 from 10, leaving 8, and the centroid is (0 * 10 - 1 * 2) / 8 = -0.25, on
  // the far side of the origin.
  for (const float stored : {2.0F, -2.0F}) {
    const Result r = moments_of({sphere(0, 0, 0, 1, 10), sphere(1, 0, 0, 1, stored, 1)});
    EXPECT_FLOAT_EQ(r.moments[0], 8.0F);
    EXPECT_NEAR(r.centroid[0], -0.25F, 1e-6);
  }
}

TEST_F(ShapeMomentsTest, NoVolumeGivesAnEmptyRecordNotNonFiniteValues) {
  // The second set has spheres, but its signed total is 3 - 3 = 0, which would otherwise be the
  // divisor of the centroid.
  for (const auto& set : {std::vector<gaussian_sphere>{},
                          std::vector<gaussian_sphere>{sphere(0, 0, 0, 1, 3), sphere(1, 0, 0, 1, 3, 1)}}) {
    const Result r = moments_of(set);
    EXPECT_EQ(r.status, 0);
    for (float v : r.moments) EXPECT_EQ(v, 0.0F);
    for (float v : r.centroid) EXPECT_EQ(v, 0.0F);
    EXPECT_EQ(r.axes[0], 1.0F);
    EXPECT_EQ(r.axes[4], 1.0F);
  }
}

TEST_F(ShapeMomentsTest, CentroidAndAxes) {
  float axes[9];
  float centroid[3];
  const std::vector<gaussian_sphere> aligned = {sphere(-2, 0, 0, 1, 5), sphere(2, 0, 0, 1, 5)};
  EXPECT_EQ(gaussian_centroid_and_axes(2, aligned.data(), axes, centroid), 1);
  // Indices 0, 4 and 8 form the diagonal. The comparison is exact, so spheres already along x must
  // give the identity without rounding. This function takes the axes before the centroid, the
  // reverse of gaussian_shape_moments.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(axes[k], k % 4 == 0 ? 1.0F : 0.0F);
  const std::vector<gaussian_sphere> diagonal = {sphere(-2, -2, 0, 1, 5), sphere(2, 2, 0, 1, 5)};
  EXPECT_EQ(gaussian_centroid_and_axes(2, diagonal.data(), axes, centroid), 1);
  EXPECT_NEAR(std::fabs(axes[0]), std::sqrt(0.5F), 1e-4);
  EXPECT_NEAR(std::fabs(axes[1]), std::sqrt(0.5F), 1e-4);
  EXPECT_NEAR(axes[2], 0.0F, 1e-4);
  const std::vector<gaussian_sphere> cancelling = {sphere(0, 0, 0, 1, 5), sphere(0, 0, 0, 1, 5, 1)};
  EXPECT_EQ(gaussian_centroid_and_axes(2, cancelling.data(), axes, centroid), 0);
}

TEST_F(ShapeMomentsTest, MomentsAtGivenPositions) {
  // The sphere's own centre is far from the given position, so a result that used it would not
  // match. The volume 2 divides out, since the values are means.
  const std::vector<gaussian_sphere> one = {sphere(9, 9, 9, 0.5F, 2)};
  const float position[3] = {1, 0, 0};
  float v[3];
  EXPECT_EQ(gaussian_r2_first_moment(1, position, one.data(), v), 1);
  EXPECT_NEAR(v[0], 6.0F, 1e-5);  // (2.5 / 0.5 + 1) * 1
  EXPECT_NEAR(v[1], 0.0F, 1e-6);
  EXPECT_EQ(gaussian_axis_second_moments(1, position, one.data(), v), 1);
  EXPECT_NEAR(v[0], 2.0F, 1e-5);
  EXPECT_NEAR(v[1], 1.0F, 1e-5);
  // A count of zero still writes the output, replacing the 2 left by the call before.
  EXPECT_EQ(gaussian_axis_second_moments(0, position, one.data(), v), 0);
  EXPECT_EQ(v[0], 0.0F);
}

}  // namespace
