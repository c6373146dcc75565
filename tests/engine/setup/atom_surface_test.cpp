#include "engine/setup/atom_surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using ::testing::StartsWith;
using vlt::engine::surfatom;
using vlt_test::FatalStop;

constexpr double kPi = std::numbers::pi;

struct Sphere {
  double x = 0, y = 0, z = 0;
  double r = 0;
};

struct Direction {
  double x = 0, y = 0, z = 0;
};

// A neighbour whose centre lies on the unit sphere at the origin and whose
// cap there has angular radius theta.
Sphere capOf(Direction n, double theta) {
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return {n.x / length, n.y / length, n.z / length, 2.0 * std::sin(theta / 2.0)};
}

// Exposed area of spheres[0]: the angular length of the exposed part of
// each latitude circle is exact (a union of intervals), integrated over
// u = cos(polar angle) by the midpoint rule.
double referenceArea(const std::vector<Sphere>& spheres, int samples) {
  const Sphere& c = spheres[0];
  const double big_r = c.r;
  double sum = 0.0;
  std::vector<std::pair<double, double>> covered;
  for (int step = 0; step < samples; ++step) {
    const double u = -1.0 + (step + 0.5) * 2.0 / samples;
    const double sine = std::sqrt(1.0 - u * u);
    covered.clear();
    bool all = false;
    for (std::size_t k = 1; k < spheres.size() && !all; ++k) {
      const Sphere& o = spheres[k];
      if (o.r == 0.0) continue;
      const double vx = o.x - c.x, vy = o.y - c.y, vz = o.z - c.z;
      // Inside sphere k: sine * rho * cos(phi - phi_k) > a.
      const double a = (big_r * big_r + vx * vx + vy * vy + vz * vz - o.r * o.r - 2.0 * big_r * vz * u) / (2.0 * big_r);
      const double rho = std::hypot(vx, vy) * sine;
      if (rho == 0.0) {
        all = a < 0.0;
        continue;
      }
      const double ratio = a / rho;
      if (ratio >= 1.0) continue;
      if (ratio < -1.0) {
        all = true;
        continue;
      }
      const double half = std::acos(ratio);
      double from = std::fmod(std::atan2(vy, vx) - half + 4.0 * kPi, 2.0 * kPi);
      const double to = from + 2.0 * half;
      if (to > 2.0 * kPi) {
        covered.emplace_back(from, 2.0 * kPi);
        covered.emplace_back(0.0, to - 2.0 * kPi);
      } else {
        covered.emplace_back(from, to);
      }
    }
    if (all) continue;
    std::sort(covered.begin(), covered.end());
    double exposed = 2.0 * kPi;
    double reach = 0.0;
    for (const auto& [from, to] : covered) {
      const double start = std::max(from, reach);
      if (to > start) exposed -= to - start;
      reach = std::max(reach, to);
    }
    sum += exposed;
  }
  return sum * (2.0 / samples) * big_r * big_r;
}

class AtomSurfaceTest : public vlt_test::EngineFixture {
 protected:
  // Atom k + 1 is spheres[k]; returns the radius array.
  std::vector<double> place(const std::vector<Sphere>& spheres) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    auto& c = e().atom_coordinates;
    c.count = static_cast<int>(spheres.size());
    std::vector<double> radius(spheres.size() + 1, 0.0);
    for (std::size_t k = 0; k < spheres.size(); ++k) {
      c.x[k + 1] = spheres[k].x;
      c.y[k + 1] = spheres[k].y;
      c.z[k + 1] = spheres[k].z;
      radius[k + 1] = spheres[k].r;
    }
    return radius;
  }

  double areaOf(const std::vector<Sphere>& spheres, int atom = 1) {
    const std::vector<double> radius = place(spheres);
    double area = -1.0;
    surfatom(e(), atom, area, radius);
    return area;
  }
};

TEST_F(AtomSurfaceTest, ClosedFormAreas) {
  struct Case {
    std::string label;
    std::vector<Sphere> spheres;
    int atom;
    double expected;
  };
  // Cap heights h from the plane where the spheres meet; the exposed area
  // is 4 pi R^2 - 2 pi R h.
  const std::vector<Case> cases = {
      {"isolated atom", {{0, 0, 0, 1.5}}, 1, 9.0 * kPi},
      {"atom without a sphere", {{0, 0, 0, 0.0}, {0.5, 0, 0, 1.0}}, 1, 0.0},
      {"equal spheres 1.5 apart (h = 0.25)", {{0, 0, 0, 1}, {1.5, 0, 0, 1}}, 1, 3.5 * kPi},
      {"the same pair seen from the other atom", {{0, 0, 0, 1}, {1.5, 0, 0, 1}}, 2, 3.5 * kPi},
      {"R 2 and 1 at 2.5 (h = 0.15)", {{0, 0, 0, 2}, {0, -2.5, 0, 1}}, 1, 16.0 * kPi - 0.6 * kPi},
      {"neighbour straight above", {{1, 1, 1, 2}, {1, 1, 3.5, 1}}, 1, 16.0 * kPi - 0.6 * kPi},
      {"neighbour without a sphere", {{0, 0, 0, 1}, {0.5, 0, 0, 0.0}}, 1, 4.0 * kPi},
      {"spheres short of touching by 1e-9", {{0, 0, 0, 1}, {2.0 - 1e-9, 0, 0, 1}}, 1, 4.0 * kPi},
      {"far neighbour", {{0, 0, 0, 1}, {5, 5, 5, 1}}, 1, 4.0 * kPi},
      {"inside a larger sphere", {{0, 0, 0, 1}, {0.5, 0.5, 0, 3}}, 1, 0.0},
      {"around a smaller sphere", {{0, 0, 0, 3}, {0.5, 0.5, 0, 1}}, 1, 36.0 * kPi},
      {"coincident equal spheres", {{0, 0, 0, 1}, {0, 0, 0, 1}}, 1, 0.0},
      {"two neighbours at the same place", {{0, 0, 0, 1}, {1.5, 0, 0, 1}, {1.5, 0, 0, 1}}, 1, 3.5 * kPi},
      {"two caps that cover the sphere", {{0, 0, 0, 1}, {0.9, 0, 0, 1.5}, {-0.9, 0, 0, 1.5}}, 1, 0.0},
      {"cap inside a larger cap", {{0, 0, 0, 1}, {1.5, 0, 0, 1}, {0.95, 0.05, 0, 0.1}}, 1, 3.5 * kPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(areaOf(c.spheres, c.atom), c.expected, 1e-9) << c.label;
    EXPECT_EQ(log(), "") << c.label;
  }
}

TEST_F(AtomSurfaceTest, ArrangementsMatchANumericalQuadrature) {
  struct Case {
    std::string label;
    std::vector<Sphere> spheres;
  };
  std::vector<Sphere> ring = {{0, 0, 0, 1}};
  for (int k = 0; k < 8; ++k) ring.push_back(capOf({std::cos(k * kPi / 4), std::sin(k * kPi / 4), 0.1}, 0.5));
  const std::vector<Case> cases = {
      {"equal spheres 1.5 apart", {{0, 0, 0, 1}, {1.5, 0, 0, 1}}},
      {"two caps apart", {{0, 0, 0, 1.6}, {2.0, 0.3, -0.2, 1.2}, {-1.5, -1.1, 0.6, 1.3}}},
      {"two crossing caps", {{0, 0, 0, 1.6}, {2.0, 0.3, -0.2, 1.2}, {1.1, 1.7, 0.4, 1.3}}},
      {"three crossing caps", {{0, 0, 0, 1.6}, {2.0, 0.3, -0.2, 1.2}, {1.1, 1.7, 0.4, 1.3}, {1.2, 0.6, 1.6, 1.0}}},
      {"crossing caps of an off-centre atom",
       {{0.3, -0.2, 0.5, 1.5}, {0.3, -0.2, 2.5, 1.1}, {1.5, 0.1, 1.6, 1.2}, {-1.3, -0.9, 0.2, 1.4}}},
      {"a ring of caps leaving two polar loops", ring},
      {"a small cap inside a crossing pair",
       {{0, 0, 0, 1}, capOf({1, 0, 0}, 0.6), capOf({1, 0.8, 0}, 0.6), capOf({1, 0.05, 0.02}, 0.2)}},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(areaOf(c.spheres), referenceArea(c.spheres, 20000), 1e-5 * 4.0 * kPi * c.spheres[0].r * c.spheres[0].r)
        << c.label;
    EXPECT_EQ(log(), "") << c.label;
  }
}

// n small caps spread evenly over the unit sphere, none touching another.
std::vector<Sphere> scatteredCaps(int n, double theta) {
  std::vector<Sphere> spheres = {{0, 0, 0, 1}};
  const double golden = kPi * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / n;
    const double r = std::sqrt(1.0 - z * z);
    spheres.push_back(capOf({r * std::cos(i * golden), r * std::sin(i * golden), z}, theta));
  }
  return spheres;
}

TEST_F(AtomSurfaceTest, ThreeHundredNeighboursAreTheLimit) {
  const double theta = 0.02;
  EXPECT_NEAR(areaOf(scatteredCaps(300, theta)), 4.0 * kPi - 300 * 2.0 * kPi * (1.0 - std::cos(theta)), 1e-9);

  EXPECT_THROW(areaOf(scatteredCaps(301, theta)), FatalStop);
  EXPECT_THAT(log(), StartsWith("\n SURFATOM  --  Increase the Value of MAXARC\n"));
}

// Two large caps K and M, both centred on the equator, overlap in a thin
// lens; 298 small caps straddle the lens, inside K and M together. Circle K
// is then covered by M's arc and by one arc of each small cap: 299 arcs.
// Angles around a circle start at its northern point, so with M moved north
// of K instead, the arc of M on circle K (and of K on M) is split in two: 300.
std::vector<Sphere> lens(bool north) {
  const Direction toward = north ? Direction{0, 0, 1} : Direction{0, 1, 0};
  const Direction across = north ? Direction{0, 1, 0} : Direction{0, 0, 1};
  const auto on = [&](double angle) {
    return Direction{std::cos(angle), std::sin(angle) * toward.y, std::sin(angle) * toward.z};
  };
  std::vector<Sphere> spheres = {{0, 0, 0, 1}, capOf({1, 0, 0}, 1.5), capOf(on(2.98), 1.5)};
  const Direction middle = on(1.49);
  for (int j = 0; j < 149; ++j) {
    for (double sign : {-1.0, 1.0}) {
      const double s = sign * (0.05 + 0.40 * j / 148.0);
      spheres.push_back(capOf({std::cos(s) * middle.x + std::sin(s) * across.x,
                               std::cos(s) * middle.y + std::sin(s) * across.y,
                               std::cos(s) * middle.z + std::sin(s) * across.z},
                              0.015));
    }
  }
  return spheres;
}

TEST_F(AtomSurfaceTest, CoveredArcsOnOneCircleStopShortOfThreeHundred) {
  const std::vector<Sphere> spheres = lens(false);
  ASSERT_EQ(spheres.size(), 301u);
  EXPECT_NEAR(areaOf(spheres), referenceArea(spheres, 20000), 1e-5 * 4.0 * kPi);
  EXPECT_EQ(log(), "");

  EXPECT_THROW(areaOf(lens(true)), FatalStop);
  EXPECT_THAT(log(), StartsWith("\n SURFATOM  --  Increase the Value of MAXARC\n"));
}

// Caps along the equator, each crossing its two neighbours: every circle
// keeps a northern and a southern exposed arc.
std::vector<Sphere> equatorRing(int n) {
  std::vector<Sphere> spheres = {{0, 0, 0, 1}};
  for (int k = 0; k < n; ++k) {
    const double phi = 2.0 * kPi * k / n;
    spheres.push_back(capOf({std::cos(phi), std::sin(phi), 0}, 0.03));
  }
  return spheres;
}

TEST_F(AtomSurfaceTest, ExposedArcsStopShortOfThreeHundred) {
  const std::vector<Sphere> spheres = equatorRing(149);  // 298 exposed arcs
  EXPECT_NEAR(areaOf(spheres), referenceArea(spheres, 20000), 1e-5 * 4.0 * kPi);
  EXPECT_EQ(log(), "");

  EXPECT_THROW(areaOf(equatorRing(150)), FatalStop);
  EXPECT_THAT(log(), StartsWith("\n SURFATOM  --  Increase the Value of MAXARC\n"));
}

}  // namespace
