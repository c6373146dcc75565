#include "engine/dynamics/surface_area.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using ::testing::StartsWith;
using vlt::engine::Engine;
using vlt::engine::Vector3;
using vlt_test::FatalStop;
namespace term_array = vlt::engine::term_array;

constexpr double kPi = std::numbers::pi;

struct Atom {
  Vector3 at{};
  double radius = 0;  // before the probe is added
  double weight = 1;
  bool active = true;
};

class SurfaceAreaTest : public vlt_test::EngineFixture {
 protected:
  void place(const std::vector<Atom>& atoms) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    radius_.assign(atoms.size() + 1, 0.0);
    weight_.assign(atoms.size() + 1, 0.0);
    area_.assign(atoms.size() + 1, -1.0);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      const int atom = static_cast<int>(k + 1);
      vlt_test::placeActiveAtom(e(), atom, atoms[k].at);
      e().active_atoms.flag[k + 1] = atoms[k].active ? 1 : 0;
      radius_[k + 1] = atoms[k].radius;
      weight_[k + 1] = atoms[k].weight;
    }
  }

  // The derivative is copied to the solvation gradient array, where the
  // difference check reads it.
  double run() {
    derivative_.assign(area_.size(), Vector3{9, 9, 9});
    double total = -1.0;
    vlt::engine::surface(e(), total, area_, derivative_, radius_, weight_, probe_);
    auto& g = e().gradient_components.array[term_array::solvation];
    std::copy(derivative_.begin(), derivative_.end(), g.begin());
    return total;
  }
  void expectDerivativeMatchesDifferences(const std::string& what) {
    vlt_test::expectGradientMatchesDifferences(
        e(), term_array::solvation, [this](Engine&) { return run(); }, what);
  }

  std::vector<double> radius_, weight_, area_;
  std::vector<Vector3> derivative_;
  double probe_ = 1.4;
};

// The exposed area of a sphere of radius R cut by one of radius Rk at d:
// 4 pi R^2 minus the cap 2 pi R h, h = R - (d^2 + R^2 - Rk^2) / (2 d).
double capExposed(double big_r, double rk, double d) {
  const double h = big_r - (d * d + big_r * big_r - rk * rk) / (2.0 * d);
  return 4.0 * kPi * big_r * big_r - 2.0 * kPi * big_r * h;
}

TEST_F(SurfaceAreaTest, NoActiveAtomLeavesEverythingZero) {
  place({{{0, 0, 0}, 1.5, 1.0, false}, {{2.0, 0.5, 0}, 1.2, 2.0, false}});
  EXPECT_EQ(run(), 0.0);
  for (std::size_t i = 1; i < area_.size(); ++i) {
    EXPECT_EQ(area_[i], 0.0) << i;
    EXPECT_EQ(derivative_[i], (Vector3{})) << i;
  }
}

TEST_F(SurfaceAreaTest, SingleAtomHasItsWholeGrownSphere) {
  place({{{0.3, -0.2, 0.7}, 1.6, 0.25}});
  const double expected = 0.25 * 4.0 * kPi * 3.0 * 3.0;
  EXPECT_NEAR(run(), expected, 1e-12);
  EXPECT_NEAR(area_[1], expected, 1e-12);
  EXPECT_EQ(derivative_[1], (Vector3{}));
  EXPECT_EQ(log(), "");
}

TEST_F(SurfaceAreaTest, TwoOverlappingSpheresKeepTheirCaps) {
  struct Case {
    std::string what;
    double w1, w2;
  };
  // Grown radii 2 and 1.5 at 2.5 apart: exposed areas 14.4 pi and 7.2 pi;
  // d/dd of them 1.44 pi and 1.92 pi.
  const Vector3 axis = {2.0 / 7.0, 3.0 / 7.0, 6.0 / 7.0};
  const Vector3 second = {2.5 * axis[0] + 0.1, 2.5 * axis[1] - 0.2, 2.5 * axis[2] + 0.3};
  const std::vector<Case> cases = {{"equal weights", 1.0, 1.0}, {"unequal weights", 0.7, -0.3}};
  for (const Case& c : cases) {
    place({{{0.1, -0.2, 0.3}, 0.6, c.w1}, {second, 0.1, c.w2}});
    EXPECT_NEAR(run(), c.w1 * 14.4 * kPi + c.w2 * 7.2 * kPi, 1e-11) << c.what;
    EXPECT_NEAR(area_[1], c.w1 * capExposed(2.0, 1.5, 2.5), 1e-11) << c.what;
    EXPECT_NEAR(area_[2], c.w2 * capExposed(1.5, 2.0, 2.5), 1e-11) << c.what;
    const double along = (c.w1 * 1.44 + c.w2 * 1.92) * kPi;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(derivative_[2][k], along * axis[k], 1e-11) << c.what;
      EXPECT_NEAR(derivative_[1][k], -derivative_[2][k], 1e-13) << c.what;
    }
    expectDerivativeMatchesDifferences(c.what);
  }
}

TEST_F(SurfaceAreaTest, CrossingArcsMatchDifferences) {
  struct Case {
    std::string what;
    std::vector<Atom> atoms;
  };
  // Ring: six spheres around one, each cutting its two neighbours, leaving
  // the middle sphere two polar loops.
  std::vector<Atom> ring = {{{0.05, -0.03, 0.02}, 1.7, 1.0}};
  for (int k = 0; k < 6; ++k) {
    const double phi = k * kPi / 3.0 + 0.05 * k;
    ring.push_back({{3.2 * std::cos(phi), 3.2 * std::sin(phi), 0.15 * (k % 3) - 0.1}, 1.2 + 0.05 * k, 0.4 + 0.1 * k});
  }
  const std::vector<Case> cases = {
      {"three spheres", {{{0, 0, 0}, 0.2, 1.0}, {{2.0, 0.3, -0.2}, 0.05, 0.8}, {{1.1, 1.7, 0.4}, 0.1, 1.3}}},
      {"four spheres",
       {{{0, 0, 0}, 0.2, 1.0},
        {{2.0, 0.3, -0.2}, 0.05, 0.8},
        {{1.1, 1.7, 0.4}, 0.1, 1.3},
        {{1.2, 0.6, 1.6}, 0.3, -0.5}}},
      {"two caps apart on one sphere",
       {{{0, 0, 0}, 0.2, 1.0}, {{2.6, 0.3, -0.2}, 0.05, 1.0}, {{-2.5, -1.1, 0.6}, 0.1, 1.0}}},
      {"a ring around a sphere", ring},
      {"a packed cluster",
       {{{0.0, 0.0, 0.0}, 1.0, 1.2},
        {{2.1, 0.4, -0.3}, 0.5, 0.8},
        {{-0.6, 2.3, 0.5}, 0.7, -0.6},
        {{0.8, -1.2, 2.2}, 0.6, 1.0},
        {{-1.9, -1.0, -0.8}, 0.8, 1.2},
        {{1.4, 1.9, 1.8}, 0.2, 0.5},
        {{0.3, -0.4, -2.4}, 0.5, -0.4},
        {{-1.2, 0.7, 2.6}, 0.1, 0.9}}},
  };
  for (const Case& c : cases) {
    place(c.atoms);
    run();
    for (std::size_t i = 1; i < area_.size(); ++i) EXPECT_NE(area_[i], 0.0) << c.what << ": atom " << i;
    expectDerivativeMatchesDifferences(c.what);
    EXPECT_EQ(log(), "") << c.what;
  }
}

TEST_F(SurfaceAreaTest, BuriedAtomsHaveNoArea) {
  struct Case {
    std::string what;
    std::vector<Atom> atoms;
    std::optional<double> total;
  };
  // Octahedron: six spheres of grown radius 2.8 at 1.9 from the middle;
  // each pair of opposite caps overlaps, so the middle sphere is covered.
  std::vector<Atom> shell = {{{0.02, 0.01, -0.03}, 0.6, 1.0}};
  for (int k = 0; k < 6; ++k) {
    Vector3 p{0.02 * k, -0.01 * k, 0.015 * k};
    p[static_cast<std::size_t>(k / 2)] += k % 2 == 0 ? 1.9 : -1.9;
    shell.push_back({p, 1.4, 0.5 + 0.1 * k});
  }
  const std::vector<Case> cases = {
      {"inside a larger sphere", {{{0, 0, 0}, 0.3, 1.0}, {{0.4, 0.2, -0.1}, 1.6, 0.5}}, 0.5 * 4.0 * kPi * 9.0},
      {"covered by a shell", shell, std::nullopt},
  };
  for (const Case& c : cases) {
    place(c.atoms);
    const double total = run();
    if (c.total) {
      EXPECT_NEAR(total, *c.total, 1e-10) << c.what;
    }
    EXPECT_EQ(area_[1], 0.0) << c.what;
    expectDerivativeMatchesDifferences(c.what);
  }
}

TEST_F(SurfaceAreaTest, InactiveNeighboursCountOnlyNearActiveAtoms) {
  // Atom 1 is active; atom 2 touches it; atom 3 touches atom 2 only and is
  // too far from atom 1 to be computed, though it still cuts atom 2.
  std::vector<Atom> atoms = {{{0, 0, 0}, 0.6, 1.0},
                             {{2.1, 1.2, 0.4}, 0.5, 0.6, false},
                             {{4.9, 1.3, 0.8}, 0.4, 2.0, false}};
  place(atoms);
  const double total = run();
  const std::vector<double> area = area_;
  const std::vector<Vector3> derivative = derivative_;
  EXPECT_NE(area[2], 0.0);
  EXPECT_EQ(area[3], 0.0);
  EXPECT_NEAR(total, area[1] + area[2], 1e-12);
  EXPECT_EQ(derivative[2], (Vector3{}));
  EXPECT_EQ(derivative[3], (Vector3{}));

  // With every atom active and atom 3 weightless, the total is the same
  // function of the positions: atom 1's derivative is unchanged, and now
  // every derivative can be held to differences.
  atoms[1].active = true;
  atoms[2].active = true;
  atoms[2].weight = 0.0;
  place(atoms);
  EXPECT_NEAR(run(), total, 1e-12);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(derivative_[1][k], derivative[1][k], 1e-12);
  expectDerivativeMatchesDifferences("every atom active");
}

TEST_F(SurfaceAreaTest, DebugListingShowsEveryComputedAtom) {
  place({{{0, 0, 0}, 0.6, 1.0}, {{2.5, 0, 0}, 0.1, 0.5}, {{30, 0, 0}, 1.0, 1.0, false}});
  e().output_switches.debug = 1;
  run();
  EXPECT_EQ(log(),
            "\n"
            " Weighted Atomic Surface Areas and Derivatives :\n"
            "\n"
            "    Atom       Area Term          dA/dx       dA/dy       dA/dz      Weight\n"
            "\n"
            "       1         45.2389        -7.5398      0.0000      0.0000      1.0000\n"
            "       2         11.3097         7.5398      0.0000      0.0000      0.5000\n"
            "\n"
            " Total Weighted Surface Area :              56.5487\n");
}

// Without a probe: n small spheres whose caps lie evenly spread over the
// middle sphere, none touching another.
std::vector<Atom> crowded(int n) {
  std::vector<Atom> atoms = {{{0, 0, 0}, 2.0, 1.0}};
  const double golden = kPi * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / n;
    const double r = std::sqrt(1.0 - z * z);
    atoms.push_back({{2.0 * r * std::cos(i * golden), 2.0 * r * std::sin(i * golden), 2.0 * z}, 0.01, 1.0, false});
  }
  return atoms;
}

TEST_F(SurfaceAreaTest, MoreThanThreeHundredNeighboursStopTheRun) {
  probe_ = 0.0;
  place(crowded(300));
  EXPECT_NO_THROW(run());
  EXPECT_EQ(log(), "");

  place(crowded(301));
  EXPECT_THROW(run(), FatalStop);
  EXPECT_THAT(log(), StartsWith("\n SURFACE  --  Increase the Value of MAXARC\n"));
}

}  // namespace
