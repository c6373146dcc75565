/*
 * Checks the point sets made on the unit sphere, the triangles that join them, and the
 * cosine-power and random-fraction helpers. points_of and triangles_of wrap the raw array calls
 * with buffers of the size the level n needs and return plain vectors. Level 1 is compared with
 * listed values, while higher levels are tested by properties such as unit length, spacing,
 * balance and closure. Triangle corners are indices into the "tri2" point set of the same level,
 * so those two have to agree on point order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/sphere_points.h"

namespace {

using surfaces_testing::SurfacesTest;

using Point = std::array<double, 3>;

std::vector<Point> points_of(const char* kind, int n) {
  // The largest set has 4n(n + 1) points and two poles, so level 1 needs room for 10. The filler
  // 99 makes a coordinate that was not written fail the unit-length test.
  const int room = 4 * n * (n + 1) + 2;
  std::vector<float> raw(3 * static_cast<std::size_t>(room), 99.0F);
  int count = -1;
  EXPECT_EQ(make_sphere_points(raw.data(), &count, kind, n), 1);
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) points.push_back({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
  return points;
}

double distance(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The points are stored as floats, so 1e-6 is about as tight as the comparison can be.
void expect_point(const Point& p, double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-6);
  EXPECT_NEAR(p[1], y, 1e-6);
  EXPECT_NEAR(p[2], z, 1e-6);
}

TEST_F(SurfacesTest, TriSetOfLevelOneIsTheEightImagesOfOnePoint) {
  const auto p = points_of("tri", 1);
  ASSERT_EQ(p.size(), 8U);
  // Half the square root of 3: with x = 0.5, 0.25 + 0.75 gives unit length.
  const double s = 0.8660254;
  expect_point(p[0], 0.5, s, 0);
  expect_point(p[1], 0.5, 0, s);
  expect_point(p[2], -0.5, -s, 0);
  expect_point(p[3], -0.5, 0, s);
  expect_point(p[4], 0.5, -s, 0);
  expect_point(p[5], 0.5, 0, -s);
  expect_point(p[6], -0.5, s, 0);
  expect_point(p[7], -0.5, 0, -s);
}

TEST_F(SurfacesTest, Tri2SetOfLevelOneHasPolesAndStaggeredRings) {
  const auto p = points_of("triangle2", 1);
  ASSERT_EQ(p.size(), 10U);
  // The second ring is turned by 45 degrees against the first, so its radius s is shared equally
  // by y and z: d is about 0.6124 and 2 * d * d = 0.75.
  const double s = 0.8660254, d = s / std::sqrt(2.0);
  expect_point(p[0], 1, 0, 0);
  expect_point(p[1], 0.5, s, 0);
  expect_point(p[2], 0.5, 0, s);
  expect_point(p[3], 0.5, -s, 0);
  expect_point(p[4], 0.5, 0, -s);
  expect_point(p[5], -0.5, d, d);
  expect_point(p[6], -0.5, -d, d);
  expect_point(p[7], -0.5, -d, -d);
  expect_point(p[8], -0.5, d, -d);
  expect_point(p[9], -1, 0, 0);
}

// Counts, unit length, distinct points, centroid at the origin, and rings
// of nearly equal area: the share of points beyond a ring follows the cap.
TEST_F(SurfacesTest, RingSetsAreUnitDistinctBalancedAndEvenlySpread) {
  for (const char* kind : {"tri", "triangle", "tri2"}) {
    for (int n : {1, 2, 3, 5, 8, 12}) {
      SCOPED_TRACE(std::string(kind) + " level " + std::to_string(n));
      const auto p = points_of(kind, n);
      const bool tri2 = std::string(kind) == "tri2";
      const int b = n * (n + 1);
      ASSERT_EQ(static_cast<int>(p.size()), 4 * b + (tri2 ? 2 : 0));
      Point sum{0, 0, 0};
      double closest = 10;
      for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(std::hypot(p[i][0], p[i][1], p[i][2]), 1.0, 1e-6);
        for (int axis = 0; axis < 3; ++axis) sum[static_cast<std::size_t>(axis)] += p[i][static_cast<std::size_t>(axis)];
        for (std::size_t j = 0; j < i; ++j) closest = std::min(closest, distance(p[i], p[j]));
      }
      // The number of points grows as n squared over a fixed area, so the spacing shrinks as 1 /
      // n.
      EXPECT_GT(closest, 0.5 / n);
      for (const double s : sum) EXPECT_NEAR(s, 0.0, 1e-4);
      // The cap above the middle ring holds a quarter of the sphere's area.
      const int ring = (n + 1) / 2;
      // The area of a cap is proportional to its height 1 - x, which makes its share (1 - x) / 2.
      // For n = 5, ring is 3 and b is 30, so x = 0.7 and the share is 0.15; for n = 1, x = 0.5 and
      // the share is 0.25.
      const double x = 1.0 - static_cast<double>(ring) * ring / b;
      // The slack of 1e-6 counts the points on the ring itself despite float rounding.
      const auto beyond = std::count_if(p.begin(), p.end(), [&](const Point& q) { return q[0] > x - 1e-6; });
      const double cap_share = (1.0 - x) / 2.0;
      EXPECT_NEAR(static_cast<double>(beyond) / static_cast<double>(p.size()), cap_share, 1.5 / n);
    }
  }
}

TEST_F(SurfacesTest, UnknownKindWritesNothingAndBadLevelIsRefused) {
  float points[3] = {7, 7, 7};
  int count = -7;
  // Kind names are case-sensitive. An unknown one still returns 1, so the untouched count is the
  // only sign of it, and no error is recorded.
  EXPECT_EQ(make_sphere_points(points, &count, "Tri", 1), 1);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(points[0], 7.0F);
  EXPECT_EQ(make_sphere_points(points, &count, "tri", -3), 1);
  EXPECT_EQ(count, 0);
  // The null array shows that the level is refused before a point is written. For this n, 4n(n +
  // 1) is above 2^42, far beyond a 32-bit int.
  EXPECT_EQ(make_sphere_points(nullptr, &count, "tri", 1 << 20), 1);
  EXPECT_EQ(count, 0);
  // Only the two bad levels count as errors.
  EXPECT_EQ(error_count(), 2);
}

std::vector<std::array<int, 3>> triangles_of(int n) {
  // There are 8n(n + 1) triangles of three indices, so level 1 needs 48 ints. A corner left at -1
  // fails the range check in the closure test.
  std::vector<int> raw(24 * static_cast<std::size_t>(n) * (n + 1), -1);
  int count = -1;
  triangulate_rings(raw.data(), &count, n);
  std::vector<std::array<int, 3>> triangles;
  for (int t = 0; t < count; ++t) triangles.push_back({raw[3 * t], raw[3 * t + 1], raw[3 * t + 2]});
  return triangles;
}

TEST_F(SurfacesTest, TriangulationOfLevelOneIsTheListedSixteen) {
  // Point 0 is one pole, 1 to 4 the first ring, 5 to 8 the second and 9 the other pole. Both the
  // order of triangles and the order of corners within each one are fixed by this comparison.
  const std::vector<std::array<int, 3>> expected = {
      {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 1}, {5, 1, 6}, {1, 6, 2}, {6, 2, 7}, {2, 7, 3},
      {7, 3, 8}, {3, 8, 4}, {8, 4, 5}, {4, 5, 1}, {5, 9, 8}, {6, 9, 5}, {7, 9, 6}, {8, 9, 7}};
  EXPECT_EQ(triangles_of(1), expected);
}

// A closed surface: every edge shared by exactly two triangles, edges only
// between neighbouring points, and faces that neither fold nor overlap: seen
// from the centre they tile the sphere, so their cones fill nearly the
// ball's volume and never more.
TEST_F(SurfacesTest, TriangulationIsClosedAndTilesTheSphere) {
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const auto triangles = triangles_of(n);
    ASSERT_EQ(static_cast<int>(triangles.size()), 8 * n * (n + 1));
    const auto p = points_of("tri2", n);
    std::map<std::pair<int, int>, int> edges;
    double volume = 0;
    double longest = 0;
    for (const auto& t : triangles) {
      for (int k = 0; k < 3; ++k) {
        const int a = t[static_cast<std::size_t>(k)], b = t[static_cast<std::size_t>((k + 1) % 3)];
        ASSERT_TRUE(a >= 0 && a < static_cast<int>(p.size()) && a != b);
        // The key is sorted because winding is not uniform: at level 1, triangles 5 1 6 and 1 6 2
        // both run from 1 to 6.
        ++edges[std::minmax(a, b)];
        longest = std::max(longest, distance(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)]));
      }
      const Point& a = p[static_cast<std::size_t>(t[0])];
      const Point& b = p[static_cast<std::size_t>(t[1])];
      const Point& c = p[static_cast<std::size_t>(t[2])];
      // Volume of the tetrahedron from the centre to the face, a sixth of the triple product. Its
      // sign depends on the winding, so the absolute value is summed.
      volume += std::fabs(a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                          a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
    }
    for (const auto& [edge, uses] : edges) EXPECT_EQ(uses, 2) << edge.first << " " << edge.second;
    // Euler: V - E + F = 2 for a closed surface of genus 0.
    EXPECT_EQ(static_cast<int>(p.size()) - static_cast<int>(edges.size()) + static_cast<int>(triangles.size()), 2);
    EXPECT_LT(longest, 3.2 / n);
    const double ball = 4.0 / 3.0 * M_PI;
    EXPECT_LT(volume, ball);
    // The allowed shortfall shrinks with n squared: at n = 3 the volume must exceed 1 - 1.5 / 9,
    // about 0.833, of the ball.
    EXPECT_GT(volume, ball * (1.0 - 1.5 / (n * n)));
  }
  int count = -1;
  triangulate_rings(nullptr, &count, 0);
  EXPECT_EQ(count, 0);
}

TEST_F(SurfacesTest, CosinePowerIntegralsAndQuantiles) {
  const double half_pi = M_PI / 2;
  // The integral of cos^k from 0 to the given angle, against its closed forms. Power 0 returns the
  // angle itself.
  EXPECT_NEAR(cos_power_integral(half_pi, 1), 1.0, 1e-6);
  EXPECT_NEAR(cos_power_integral(half_pi, 2), M_PI / 4, 1e-6);
  EXPECT_NEAR(cos_power_integral(half_pi, 3), 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(cos_power_integral(half_pi, 4), 3 * M_PI / 16, 1e-6);
  EXPECT_NEAR(cos_power_integral(0.3, 1), std::sin(0.3), 1e-6);
  EXPECT_DOUBLE_EQ(cos_power_integral(0.3, 0), 0.3);
  // cos^1 integrates to sin: the quantile of x is asin(x) as a fraction of pi/2.
  for (const float x : {0.0F, 0.1F, 0.5F, 0.9F, 1.0F})
    EXPECT_NEAR(cos_power_quantile(x, 1), std::asin(x) / half_pi, 2e-3) << x;
  // cos^2 integrates to theta/2 + sin(2 theta)/4; its median angle solves
  // theta + sin(2 theta)/2 = pi/4 (0.4158556 rad, a fraction 0.2647419).
  EXPECT_NEAR(cos_power_quantile(0.5F, 2), 0.2647419, 1e-5);
  // Targets the ratio never reaches end at the ends of the range.
  EXPECT_NEAR(cos_power_quantile(1.5F, 3), 1.0, 1e-5);
  EXPECT_NEAR(cos_power_quantile(-0.5F, 3), 0.0, 1e-5);
}

TEST_F(SurfacesTest, RandomFractionsDecreaseWithinTheRange) {
  // A fixed seed makes the rounds repeatable where the values come from std::rand.
  std::srand(11);
  for (int round = 0; round < 20; ++round) {
    // The filler -1 lies below the allowed range, so an entry left unwritten fails.
    std::vector<float> out(6, -1.0F);
    EXPECT_EQ(random_decreasing_fractions(6, 2.5F, out.data()), 1);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_GE(out[i], 0.0F);
      EXPECT_LE(out[i], 2.5F);
      // Equal neighbours are accepted; only a rise is an error.
      if (i > 0) {
        EXPECT_LE(out[i], out[i - 1]);
      }
    }
  }
}

}  // namespace
