#include "engine/dynamics/born_radii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/born_model_terms.h"
#include "tests/engine/dynamics/solvation_fixture.h"

namespace {

namespace born_terms = vlt::engine::born_terms;
using vlt_test::SolvatedAtom;

constexpr double kPi = std::numbers::pi;
constexpr double kP4 = 15.236;
constexpr double kP5 = 1.254;

// The volume of a sphere of radius 2: ACE's mu is then 2 and its switch
// at the sum 1/4.
const double kVolumeOfRadius2 = 4.0 * kPi / 3.0 * 8.0;

class BornRadiiTest : public vlt_test::SolvationFixture {};

TEST_F(BornRadiiTest, AnIsolatedAtomHasTheRadiusOfItsModelAlone) {
  struct Case {
    const char* model;
    SolvatedAtom atom;
    double ace_self_prefactor;
    double born;
  };
  const std::vector<Case> cases = {
      {"ONION", {{1.0, 2.0, 3.0}, 1.0, 1.992}, 0.0, 1.992 - 0.09},
      {"HCT", {{1.0, 2.0, 3.0}, 1.0, 1.992}, 0.0, 1.992 - 0.09},
      {"STILL", {{1.0, 2.0, 3.0}, 1.0, 1.7, 1, 10.0, 0.8, -100.0}, 0.0, 1.6602691},
      // 1/1.6 + 2 x 0.05 = 0.725, above the switch
      {"ACE", {{1.0, 2.0, 3.0}, 1.0, 1.6, 1, kVolumeOfRadius2}, 0.05, 1.0 / 0.725},
      // 1/1.6 - 2 x 0.25 = 0.125, below it: 4 x 2 x (1 - 2 x 0.125)
      {"ACE", {{1.0, 2.0, 3.0}, 1.0, 1.6, 1, kVolumeOfRadius2}, -0.25, 6.0},
  };
  for (const Case& c : cases) {
    fresh();
    place({c.atom}, c.model);
    aceTable(1, 1, c.ace_self_prefactor, 1.0, 1.0);
    vlt::engine::born(e());
    EXPECT_NEAR(bornRadius(1), c.born, 1e-12) << c.model << " " << c.ace_self_prefactor;
  }
}

TEST_F(BornRadiiTest, AModelWordOfNoBornModelLeavesTheRadiiAsTheyWere) {
  for (const char* model : {"ASP", "SASA", ""}) {
    fresh();
    place({{{0.0, 0.0, 0.0}}, {{2.0, 0.0, 0.0}}}, model);
    e().solvation_arrays.born_radius[1] = 7.0;
    vlt::engine::born(e());
    EXPECT_EQ(bornRadius(1), 7.0) << model;
    EXPECT_EQ(bornRadius(2), 0.0) << model;
  }
}

// Each model's pair term against central differences of its own value:
// the chain rule reads these slopes.
TEST(BornModelTermsTest, SlopesAreTheDerivativesOfTheTerms) {
  struct Case {
    const char* what;
    std::function<born_terms::Term(double)> term;
    double r;
  };
  const double sum2 = 3.4 * 3.4;  // radii 1.9 and 1.5
  const std::vector<Case> cases = {
      {"STILL, damped", [&](double r) { return born_terms::still(r * r, sum2, kP4, kP5, 14.0); }, 2.2},
      {"STILL, damped, nearly touching", [&](double r) { return born_terms::still(r * r, sum2, kP4, kP5, 14.0); }, 0.9},
      {"STILL, undamped", [&](double r) { return born_terms::still(r * r, sum2, kP4, kP5, 14.0); }, 3.5},
      {"HCT, lower end at the atom's radius", [](double r) { return born_terms::hct(r, 1.81, 1.2); }, 2.5},
      {"HCT, lower end moving", [](double r) { return born_terms::hct(r, 1.81, 1.2); }, 3.6},
      {"HCT, inside the partner's sphere", [](double r) { return born_terms::hct(r, 0.51, 3.0); }, 1.5},
      {"ACE", [](double r) { return born_terms::ace(r * r, 0.03, 4.5, 2.1, 17.0); }, 2.7},
      {"ACE, near", [](double r) { return born_terms::ace(r * r, 0.03, 4.5, 2.1, 17.0); }, 1.2},
  };
  constexpr double h = 1e-6;
  for (const Case& c : cases) {
    const born_terms::Term t = c.term(c.r);
    const double numeric = (c.term(c.r + h).value - c.term(c.r - h).value) / (2.0 * h);
    EXPECT_NE(t.value, 0.0) << c.what;
    EXPECT_NEAR(t.slope, numeric, 1e-7 * std::max(1.0, std::fabs(numeric))) << c.what;
  }
  // The damping ends with value and slope continuous.
  const double edge = std::sqrt(sum2 / kP5);
  const auto still = [&](double r) { return born_terms::still(r * r, sum2, kP4, kP5, 14.0); };
  constexpr double d = 1e-9;
  EXPECT_NEAR(still(edge - d).value, still(edge + d).value, 4.0 * d * std::fabs(still(edge).slope));
  EXPECT_NEAR(still(edge - d).slope, still(edge + d).slope, 1e-7);
  // HCT: no term once the partner's sphere lies inside the atom's.
  EXPECT_EQ(born_terms::hct(0.5, 1.81, 1.2).value, 0.0);
  EXPECT_EQ(born_terms::hct(0.5, 1.81, 1.2).slope, 0.0);
}

// Below the switch at S = 1/(2 mu) the radius follows 4 mu (1 - mu S),
// which meets 1/S there with value 2 mu and slope -4 mu^2.
TEST(BornModelTermsTest, AceRadiusMeetsItsSmallSumLineWithValueAndSlope) {
  for (const double mu : {1.6, 2.0, 7.5}) {
    const double s0 = 0.5 / mu;
    constexpr double h = 1e-7;
    EXPECT_NEAR(born_terms::aceRadius(s0, mu), 2.0 * mu, 1e-12 * mu);
    EXPECT_NEAR(born_terms::aceRadius(s0 - h, mu), 2.0 * mu, 1e-5 * mu) << "continuous from below";
    const double below = (born_terms::aceRadius(s0 - h, mu) - born_terms::aceRadius(s0 - 2.0 * h, mu)) / h;
    const double above = (born_terms::aceRadius(s0 + 2.0 * h, mu) - born_terms::aceRadius(s0 + h, mu)) / h;
    EXPECT_NEAR(below, -4.0 * mu * mu, 1e-5 * mu * mu);
    EXPECT_NEAR(above, -4.0 * mu * mu, 1e-4 * mu * mu);
    // The slope the chain rule takes, from the radius on either side.
    EXPECT_NEAR(born_terms::aceSlope(born_terms::aceRadius(s0 + h, mu), mu), -4.0 * mu * mu, 1e-4 * mu * mu);
    EXPECT_EQ(born_terms::aceSlope(born_terms::aceRadius(s0 - h, mu), mu), -4.0 * mu * mu);
    // Far below, the line keeps rising: a radius, never negative.
    EXPECT_NEAR(born_terms::aceRadius(-1.0, mu), 4.0 * mu * (1.0 + mu), 1e-12 * mu * mu);
  }
}

// An atom next to a much larger one, deep inside its scaled sphere, is
// descreened past 1/sum > 0: its radius stays at its offset radius. No
// atom's radius falls below its offset radius.
TEST_F(BornRadiiTest, HctHoldsAnOverDescreenedAtomAtItsOffsetRadius) {
  place({{{0.0, 0.0, 0.0}, 0.4, 0.6},
         {{1.5, 0.0, 0.0}, -0.4, 2.5, 1, 10.0, 1.25},
         {{1.2, 2.6, 0.3}, 0.0, 1.9},
         {{-0.4, 1.1, 2.0}, 0.0, 1.25, 1, 10.0, 0.85}},
        "HCT");
  vlt::engine::born(e());
  EXPECT_EQ(bornRadius(1), 0.6 - 0.09);
  const std::vector<double> radii = {0.6, 2.5, 1.9, 1.25};
  for (int i = 2; i <= 4; ++i) EXPECT_GT(bornRadius(i), radii[static_cast<std::size_t>(i - 1)] - 0.09) << i;
}

TEST_F(BornRadiiTest, StillDampsClosePairsAndSkipsBondedAnd13Partners) {
  const double r1 = 1.9, r2 = 1.5, v2 = 14.0;
  const double self = -120.0;
  const double sum2 = (r1 + r2) * (r1 + r2);
  struct Case {
    const char* what;
    double r;
    int relation;  // 0 none, 1 bonded, 2 1-3, 3 1-4
    double damping;
  };
  const std::vector<Case> cases = {
      // r^2 = (R1 + R2)^2 / (2 P5): the cosine's angle is pi/2, c = 1/4
      {"damped", std::sqrt(sum2 / (2.0 * kP5)), 0, 0.25},
      {"at the end of the damping", std::sqrt(sum2 / kP5), 0, 1.0},
      {"undamped", 4.0, 0, 1.0},
      {"bonded", 2.0, 1, 0.0},
      {"1-3", 2.5, 2, 0.0},
      {"1-4", 4.0, 3, 1.0},
  };
  for (const Case& c : cases) {
    fresh();
    place({{{0.0, 0.0, 0.0}, 0.0, r1, 1, 12.0, 0.8, self}, {{0.0, c.r, 0.0}, 0.0, r2, 1, v2, 0.8, -90.0}}, "STILL");
    if (c.relation == 1) bond(1, 2);
    if (c.relation == 2) partner13(1, 2);
    if (c.relation == 3) partner14(1, 2);
    vlt::engine::born(e());
    const double g = self + c.damping * kP4 * v2 / std::pow(c.r, 4);
    EXPECT_NEAR(bornRadius(1), -166.02691 / g, 1e-12) << c.what;
  }
}

TEST_F(BornRadiiTest, OnionRadiusGrowsAsANeighbourBuriesTheAtom) {
  double previous = 0.0;
  for (const double r : {12.0, 3.0, 2.6, 2.2}) {
    fresh();
    place({{{0.0, 0.0, 0.0}, 1.0, 1.9}, {{r, 0.0, 0.0}, -1.0, 1.7}}, "ONION");
    vlt::engine::born(e());
    if (r == 12.0) {
      // Far apart, each sees only the solvent.
      EXPECT_NEAR(bornRadius(1), 1.9 - 0.09, 1e-12);
      EXPECT_NEAR(bornRadius(2), 1.7 - 0.09, 1e-12);
    } else {
      EXPECT_GT(bornRadius(1), previous) << r;
    }
    previous = bornRadius(1);
  }
}

TEST_F(BornRadiiTest, DebugListsTheRadiiFiveToARecord) {
  openLog();
  e().output_switches.debug = 1;
  std::vector<SolvatedAtom> atoms;
  for (int i = 0; i < 6; ++i) atoms.push_back({{20.0 * i, 0.0, 0.0}, 0.0, 1.0 + 0.5 * i});
  place(atoms, "HCT");
  vlt::engine::born(e());
  EXPECT_EQ(log(),
            "\n Born Radii for Individual Atoms :\n\n"
            "       1   0.910      2   1.410      3   1.910      4   2.410      5   2.910\n"
            "       6   3.410\n");
}

}  // namespace

namespace {

// Enough atoms for the rows to go out in several tasks: every model's radii
// have the same bits on one thread and on four.
class BornRadiiThreadsTest : public vlt_test::SolvationFixture {
 protected:
  std::vector<double> radiiOn(const char* model, int threads) {
    fresh();
    std::vector<SolvatedAtom> atoms;
    for (int i = 0; i < 700; ++i) {
      const double t = 0.61 * i;
      SolvatedAtom a;
      a.r = {1.7 * (i % 9) + 0.3 * std::sin(t), 1.7 * (i / 9 % 9) + 0.3 * std::cos(t), 1.7 * (i / 81) + 0.1 * t / 7.0};
      a.radius = 1.2 + 0.1 * (i % 5);
      a.atom_class = 1 + i % 2;
      a.volume = 8.0 + i % 3;
      a.self_term = -5000.0;  // outweighs the descreening of 700 neighbours
      atoms.push_back(a);
    }
    place(atoms, model);
    for (int ci = 1; ci <= 2; ++ci) {
      for (int ck = 1; ck <= 2; ++ck) aceTable(ci, ck, 0.02 * ci, 1.5, 1.3 + 0.1 * ck);
    }
    for (int i = 1; i + 1 <= 700; i += 2) bond(i, i + 1);
    for (int i = 1; i + 2 <= 700; i += 6) partner13(i, i + 2);
    e().pair_search.threads.requested = threads;
    vlt::engine::born(e());
    std::vector<double> radii;
    for (int i = 1; i <= 700; ++i) radii.push_back(bornRadius(i));
    return radii;
  }
};

TEST_F(BornRadiiThreadsTest, EveryModelGivesTheSameBitsOnOneThreadAndOnFour) {
  for (const char* model : {"STILL", "HCT", "ACE"}) {
    const std::vector<double> one = radiiOn(model, 1);
    EXPECT_EQ(one, radiiOn(model, 4)) << model;
    EXPECT_TRUE(std::all_of(one.begin(), one.end(), [](double b) { return std::isfinite(b) && b > 0.0; })) << model;
  }
}

}  // namespace
