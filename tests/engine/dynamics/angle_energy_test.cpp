/*
 * Checks the angle-bending energy, its gradient and its virial, for the harmonic and the Fourier
 * form. Most tests place a few atoms by hand, append angles to the engine's list, run eangle1
 * through angleEnergy and then read the gradient that the same run left in the engine. Expected
 * values come from hand-worked formulas, finite differences or balance rules. Settings and atoms
 * live in the engine, so a test that needs a clean start replaces it before placing anything. The
 * last test lets the full set-up build the list instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/valence_energies.h"
#include "engine/setup/geometry.h"
#include "tests/engine/dynamics/balanced_gradient.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::Vector3;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;
using vlt_test::FatalStop;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
// Differences are taken in degrees, so this factor turns their square into square radians: a force
// constant of 50 and a difference of 10 degrees give 50 * 100 * (pi/180)^2, about 1.5231.
constexpr double kDefaultUnit = kDegree * kDegree;

// An orthonormal pair off every axis: the plane of the test angles.
constexpr Vector3 kE1 = {2.0 / 7.0, 3.0 / 7.0, 6.0 / 7.0};
// Over 7, the pair is (2, 3, 6) and (3, -6, 2): both squares sum to 49 and the product is 6 - 18 +
// 12 = 0. The hand-worked gradients rely on both facts.
constexpr Vector3 kE2 = {3.0 / 7.0, -6.0 / 7.0, 2.0 / 7.0};
constexpr Vector3 kCentre = {0.4, -0.3, 0.2};

Vector3 inPlane(double along1, double along2) {
  return {kCentre[0] + along1 * kE1[0] + along2 * kE2[0], kCentre[1] + along1 * kE1[1] + along2 * kE2[1],
          kCentre[2] + along1 * kE1[2] + along2 * kE2[2]};
}

// A plain function, so that it can also be handed to the finite-difference check, which needs to
// evaluate the energy again at shifted positions.
double angleEnergy(Engine& e) {
  vlt::engine::eangle1(e);
  return e.energy_components.slot[slot::angle];
}

// One row of angle parameters. The ideal value is in degrees and serves the Fourier form as its
// phase; the fold has no effect on the harmonic form.
struct Form {
  const char* type;
  double k, ideal, fold;
};
constexpr Form kHarmonic = {"HARMONIC", 50.0, 109.5, 0.0};
constexpr Form kFourier3 = {"FOURIER", 20.0, 0.0, 3.0};

class AngleEnergyTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    e().term_settings.angle_unit = kDefaultUnit;
  }
  // Drops the atoms, angles and settings of the previous case. The unit must be set again, and
  // references taken from e() before the call belong to the replaced engine.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.angle_unit = kDefaultUnit;
  }

  void place(int atom, const Vector3& p) { vlt_test::placeActiveAtom(e(), atom, p); }
  void addAngle(int a, int b, int c, const Form& form) {
    auto& list = e().angle_list;
    // Entries count from 1, so the count is raised first and then used as the index. The middle
    // atom is the centre of the angle.
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = {a, b, c, 0};
    list.force_constant[i] = form.k;
    list.ideal_angle[i] = form.ideal;
    list.fourier_fold[i] = form.fold;
    list.type[i].assign(form.type);
  }
  // Atom 1 on the first axis at 1.2 Angstrom from the centre atom 2, atom 3
  // at 0.9 Angstrom and theta degrees from it.
  void singleAngle(double theta, const Form& form) {
    place(1, inPlane(1.2, 0.0));
    place(2, kCentre);
    place(3, inPlane(0.9 * std::cos(theta * kDegree), 0.9 * std::sin(theta * kDegree)));
    addAngle(1, 2, 3, form);
  }
  const Vector3& gradient(int atom) const {
    // Holds the result of the latest evaluation, so angleEnergy or eangle1 must have run on the
    // current engine first.
    return engine_->gradient_components.array[term_array::angle][static_cast<std::size_t>(atom)];
  }
  void expectNoGradient(const std::string& what) const {
    for (int atom = 1; atom <= engine_->atom_coordinates.count; ++atom) {
      EXPECT_EQ(gradient(atom), (Vector3{0.0, 0.0, 0.0})) << what << ": atom " << atom;
    }
  }
};

// The gradient of a single angle follows from dE/dtheta alone: moving an end
// atom toward the other end closes the angle, so the end atoms get
// -slope/r along their in-plane normals and the centre the rest.
TEST_F(AngleEnergyTest, SingleAngleHandValues) {
  struct Case {
    Form form;
    double unit, theta;
    std::array<double, 4> coefficients;  // cubic to sextic
    double energy, slope;                // slope per radian
  };
  const std::array<double, 4> none = {0.0, 0.0, 0.0, 0.0};
  const std::array<double, 4> mm3 = {-0.014, 5.6e-5, -7.0e-7, 2.2e-8};
  // Fourier rows follow 2 k / n^2 * (1 + cos(n theta - ideal)), scaled by the unit over the
  // default one. Fold 3 at 90 degrees has cos 270 = 0, which leaves 40/9, and the slope is -40/9 *
  // 3 * sin 270 = 40/3. In the last row the doubled unit gives 2 * 40 * (1 + 0.5) = 120.
  const std::vector<Case> cases = {
      {kHarmonic, kDefaultUnit, 109.5, none, 0.0, 0.0},
      // 50 (pi/180)^2 100, about 1.5231, and 50 (pi/180)^2 10 2 (180/pi)
      {kHarmonic, kDefaultUnit, 119.5, none, 5000.0 * kDefaultUnit, 1000.0 * kDegree},
      {kHarmonic, kDefaultUnit, 99.5, none, 5000.0 * kDefaultUnit, -1000.0 * kDegree},
      // 1 - 0.14 + 0.0056 - 0.0007 + 0.00022 and 2 - 0.42 + 0.0224 - 0.0035 + 0.00132
      {kHarmonic, kDefaultUnit, 119.5, mm3, 5000.0 * kDefaultUnit * 0.86512, 500.0 * kDegree * 1.60022},
      {{"HARMONIC", 0.01, 30.0, 0.0}, 1.0, 40.0, none, 1.0, 0.2 / kDegree},
      // With the default unit the Fourier prefactor is 2 k / n^2.
      {kFourier3, kDefaultUnit, 120.0, none, 80.0 / 9.0, 0.0},
      {kFourier3, kDefaultUnit, 60.0, none, 0.0, 0.0},
      {kFourier3, kDefaultUnit, 90.0, none, 40.0 / 9.0, 40.0 / 3.0},
      {kFourier3, kDefaultUnit, 90.0, mm3, 40.0 / 9.0, 40.0 / 3.0},  // no polynomial here
      {{"FOURIER", 20.0, 180.0, 2.0}, kDefaultUnit, 45.0, none, 10.0, 20.0},
      {{"FOURIER", 20.0, 0.0, 1.0}, kDefaultUnit, 90.0, none, 40.0, -40.0},
      {{"FOURIER", 20.0, 0.0, 1.0}, 2.0 * kDefaultUnit, 60.0, none, 120.0, -80.0 * std::sin(60.0 * kDegree)},
  };
  for (const Case& c : cases) {
    fresh();
    auto& t = e().term_settings;
    t.angle_unit = c.unit;
    t.angle_cubic = c.coefficients[0];
    t.angle_quartic = c.coefficients[1];
    t.angle_pentic = c.coefficients[2];
    t.angle_sextic = c.coefficients[3];
    singleAngle(c.theta, c.form);
    // Stale values from an earlier evaluation must not survive.
    e().energy_components.slot[slot::angle] = 7.0;
    // Covers the unused entry 0 and the three atoms.
    std::fill_n(e().gradient_components.array[term_array::angle].begin(), 4, Vector3{7.0, 7.0, 7.0});
    const std::string what = std::string(c.form.type) + " theta " + std::to_string(c.theta);
    EXPECT_NEAR(angleEnergy(e()), c.energy, 1e-9) << what;
    const double sine = std::sin(c.theta * kDegree);
    const double cosine = std::cos(c.theta * kDegree);
    for (std::size_t k = 0; k < 3; ++k) {
      const double ga = -c.slope / 1.2 * kE2[k];
      // The bracket is the unit normal of the second arm, pointing to the side where the angle
      // closes. At 90 degrees it is just kE1, the direction of atom 1.
      const double gc = -c.slope / 0.9 * (sine * kE1[k] - cosine * kE2[k]);
      EXPECT_NEAR(gradient(1)[k], ga, 1e-9) << what;
      EXPECT_NEAR(gradient(3)[k], gc, 1e-9) << what;
      EXPECT_NEAR(gradient(2)[k], -ga - gc, 1e-9) << what;
    }
  }
}

// Collinear or coincident atoms leave no plane to bend in. The arms are
// exact multiples of each other, so their cross product is exactly 0.
TEST_F(AngleEnergyTest, CollinearAtomsContributeNothing) {
  struct Case {
    Vector3 end;
    const char* what;
  };
  // Atom 1 lies (1, 2, 2) from this centre. The ends below lie -1/2 times that, +1/2 times that
  // and 0 from it, and these fractions are exact in binary.
  const Vector3 centre = {0.5, 0.25, -1.0};
  const std::vector<Case> cases = {
      {{0.0, -0.75, -2.0}, "straight"}, {{1.0, 1.25, 0.0}, "folded back"}, {centre, "end on the centre"}};
  for (const Form& form : {kHarmonic, kFourier3}) {
    for (const Case& c : cases) {
      fresh();
      place(1, {1.5, 2.25, 1.0});
      place(2, centre);
      place(3, c.end);
      addAngle(1, 2, 3, form);
      // The harmonic form would give about 75.7 for a straight angle of 180 degrees, so a plain 0
      // shows that the term was left out and not just evaluated.
      EXPECT_EQ(angleEnergy(e()), 0.0) << form.type << " " << c.what;
      expectNoGradient(std::string(form.type) + " " + c.what);
      EXPECT_EQ(e().virial_tensor.component[1], 0.0) << form.type << " " << c.what;
    }
  }
}

// Nearly parallel arms whose cosine rounds to just above 1: the angle is
// taken as 0 rather than the NaN of acos.
TEST_F(AngleEnergyTest, RoundedCosineIsClamped) {
  const Vector3 ab = {0.7, 0.9, 2.3};
  // The tiny offset keeps the cross product from being exactly 0, so this angle isn't left out as
  // a collinear one and does reach the arc cosine.
  const Vector3 cb = {0.7 * 0.7, 0.9 * 0.7, 2.3 * 0.7 + 1.0e-12};
  const double dot = ab[0] * cb[0] + ab[1] * cb[1] + ab[2] * cb[2];
  const double rab2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  const double rcb2 = cb[0] * cb[0] + cb[1] * cb[1] + cb[2] * cb[2];
  // Guards the set-up: if the rounding came out at 1 or below, the case would no longer exercise
  // the clamp.
  ASSERT_GT(dot / std::sqrt(rab2 * rcb2), 1.0);
  place(1, ab);
  place(2, {0.0, 0.0, 0.0});
  place(3, cb);
  addAngle(1, 2, 3, kHarmonic);
  // With the angle taken as 0, the difference from the ideal is the full 109.5 degrees.
  EXPECT_DOUBLE_EQ(angleEnergy(e()), 50.0 * kDefaultUnit * 109.5 * 109.5);
  for (int atom = 1; atom <= 3; ++atom) {
    for (double g : gradient(atom)) EXPECT_TRUE(std::isfinite(g)) << "atom " << atom;
  }
}

// A branched centre (three angles sharing atom 2) and a chain angle, from
// nearly straight to sharp, in every form.
TEST_F(AngleEnergyTest, GradientsMatchFiniteDifferences) {
  struct Case {
    double unit;
    std::array<double, 4> coefficients;
    const char* what;
  };
  const std::vector<Case> cases = {{kDefaultUnit, {0.0, 0.0, 0.0, 0.0}, "harmonic"},
                                   {kDefaultUnit, {-0.014, 5.6e-5, -7.0e-7, 2.2e-8}, "sextic"},
                                   {1.0, {0.0, 0.0, 0.0, 0.0}, "unit 1"}};
  place(1, {1.1, 0.2, -0.3});
  place(2, {0.0, 0.0, 0.0});
  place(3, {-0.4, 1.05, 0.2});
  place(4, {-0.35, -0.5, 0.95});
  place(5, {-1.9, 1.1, 0.25});   // 2-3-5 about 113 degrees
  place(6, {-3.35, 1.16, 0.3});  // 3-5-6 about 179.5 degrees
  place(7, {-2.9, 0.45, 0.1});   // 5-6-7 about 56 degrees
  addAngle(1, 2, 3, kHarmonic);
  addAngle(1, 2, 4, {"FOURIER", 20.0, 180.0, 2.0});
  addAngle(3, 2, 4, {"HARMONIC", 40.0, 120.0, 0.0});
  addAngle(2, 3, 5, {"FOURIER", 15.0, 30.0, 3.0});
  addAngle(3, 5, 6, {"HARMONIC", 30.0, 180.0, 0.0});
  addAngle(5, 6, 7, {"FOURIER", 10.0, 0.0, 1.0});
  // Atoms and angles stay the same through these cases; just the unit and the coefficients change,
  // and each case sets them all.
  for (const Case& c : cases) {
    auto& t = e().term_settings;
    t.angle_unit = c.unit;
    t.angle_cubic = c.coefficients[0];
    t.angle_quartic = c.coefficients[1];
    t.angle_pentic = c.coefficients[2];
    t.angle_sextic = c.coefficients[3];
    // A clearly non-zero energy is required first, since two gradients of zero would agree without
    // proving anything.
    ASSERT_GT(angleEnergy(e()), 0.1) << c.what;
    vlt_test::expectGradientMatchesDifferences(e(), term_array::angle, angleEnergy, c.what);
  }
  // Near 0 and 180 degrees theta bends sharply with the atoms' sideways
  // position, so the differences need a shorter step there.
  const vlt_test::DifferenceCheck fine{1.0e-6, 1.0e-6};
  for (double theta : {1.0, 30.0, 100.0, 150.0, 179.5}) {
    for (const Form& form : {kHarmonic, kFourier3}) {
      // The new engine also sheds the coefficients of the loop above, so just the cubic one set
      // next is in force.
      fresh();
      e().term_settings.angle_cubic = -0.014;
      singleAngle(theta, form);
      vlt_test::expectGradientMatchesDifferences(e(), term_array::angle, angleEnergy,
                                                 std::string(form.type) + " theta " + std::to_string(theta), fine);
    }
  }
}

// The energy depends on the shape only: no net force, no net torque, and
// the virial components are the sums of r times gradient, added to what
// they held.
TEST_F(AngleEnergyTest, GradientIsBalancedAndGivesTheVirial) {
  place(1, {1.1, 0.2, -0.3});
  place(2, {0.0, 0.0, 0.0});
  place(3, {-0.4, 1.05, 0.2});
  place(4, {-0.35, -0.5, 0.95});
  addAngle(1, 2, 3, kHarmonic);
  addAngle(1, 2, 4, {"FOURIER", 20.0, 180.0, 2.0});
  addAngle(4, 3, 1, {"HARMONIC", 40.0, 20.0, 0.0});
  e().term_settings.angle_cubic = -0.014;
  // Entry 0 is unused. The other six start from distinct non-zero values, so a component that is
  // overwritten, or added to the wrong place, shows up.
  const std::array<double, 7> before = {0.0, 1.0, -2.0, 4.0, 8.0, 16.0, 32.0};
  e().virial_tensor.component = before;
  // Called exactly once: the energy starts over at each evaluation, but the virial is added to,
  // and a second call would count it twice.
  vlt::engine::eangle1(e());
  vlt_test::expectBalancedGradientAndVirial(e(), term_array::angle, before, "angles");
}

TEST_F(AngleEnergyTest, AnAngleCountsWhenOneOfItsAtomsIsActive) {
  singleAngle(119.5, kHarmonic);
  const double full = 5000.0 * kDefaultUnit;
  const std::vector<std::array<int, 3>> cases = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (const auto& flags : cases) {
    // Overrides the flags for atoms 1 to 3, which sit at entries 1 to 3. The geometry stays, so
    // the full energy is the same whichever atom is active.
    for (std::size_t k = 0; k < 3; ++k) e().active_atoms.flag[k + 1] = flags[k];
    const bool any = flags[0] + flags[1] + flags[2] > 0;
    const std::string what = "active " + std::to_string(flags[0]) + std::to_string(flags[1]) + std::to_string(flags[2]);
    EXPECT_NEAR(angleEnergy(e()), any ? full : 0.0, 1e-12) << what;
    // All three atoms move, the inactive ones too.
    for (int atom = 1; atom <= 3; ++atom) {
      const Vector3& g = gradient(atom);
      // The bound of 1 lies far below a real gradient: the slope is about 17.45, which gives atom
      // 1 a sum of about 14.54 * 11/7 = 22.9.
      EXPECT_EQ(std::abs(g[0]) + std::abs(g[1]) + std::abs(g[2]) > 1.0, any) << what << ": atom " << atom;
    }
  }
}

TEST_F(AngleEnergyTest, RegionRuleSkipsAnglesAcrossTheMutatedRegions) {
  // An angle is dropped when it holds both a mutate-in and a mutate-out atom; atoms of the rest
  // mix with either. The regions decide this alone, not which atom is the centre.
  singleAngle(119.5, kHarmonic);
  const double full = 5000.0 * kDefaultUnit;
  struct Case {
    std::array<int, 3> first, last;
    bool counted;
    const char* what;
  };
  // Each row lists the first and then the last atoms of mutate-in, mutate-out and the rest, ends
  // included. In the fifth row mutate-in spans 1 to 3 and mutate-out is atom 3, while the rest, 1
  // to 0, is empty. Atom 3 then counts as mutate-out and the angle is dropped. In the sixth the
  // rest spans 1 to 3 and claims them all, so the angle counts.
  const std::vector<Case> cases = {
      {{1, 3, 2}, {1, 3, 2}, false, "ends in mutate-in and mutate-out"},
      {{1, 2, 3}, {1, 2, 3}, false, "end in mutate-in, centre in mutate-out"},
      {{2, 3, 1}, {2, 3, 1}, false, "centre in mutate-in, end in mutate-out"},
      {{1, 0, 2}, {1, 0, 3}, true, "mutate-in with the rest"},
      {{1, 3, 1}, {3, 3, 0}, false, "mutate-out wins on the overlap"},
      {{1, 3, 1}, {2, 3, 3}, true, "the rest wins everywhere"},
      {{4, 1, 0}, {5, 3, 0}, true, "all in mutate-out"},
  };
  for (const Case& c : cases) {
    e().mutation_ranges.first_atom = c.first;
    e().mutation_ranges.last_atom = c.last;
    EXPECT_NEAR(angleEnergy(e()), c.counted ? full : 0.0, 1e-12) << c.what;
    EXPECT_EQ(gradient(1)[0] != 0.0, c.counted) << c.what;
  }
}

TEST_F(AngleEnergyTest, UnknownFormsStop) {
  struct Case {
    Form form;
    std::string message;
  };
  // The names are matched by case, so "fourier" is refused. A fold of 0 gets a message of its own,
  // as the Fourier prefactor divides by the fold squared.
  const std::string unknown = " EANGLE1  --  Unknown Angle Type ";
  const std::string advice = " at Atoms 1 2 3; Use HARMONIC or FOURIER";
  const std::vector<Case> cases = {
      {{"QUARTIC", 50.0, 109.5, 0.0}, unknown + "QUARTIC" + advice},
      {{"fourier", 20.0, 0.0, 3.0}, unknown + "fourier" + advice},
      {{"", 50.0, 109.5, 0.0}, unknown + advice},
      {{"FOURIER", 20.0, 0.0, 0.0}, " EANGLE1  --  Fourier Angle of Fold 0 at Atoms 1 2 3"},
  };
  for (const Case& c : cases) {
    fresh();
    // The log is opened on the new engine before the call, because the message is looked up in it
    // after the stop.
    openLog();
    singleAngle(100.0, c.form);
    EXPECT_THROW(vlt::engine::eangle1(e()), FatalStop) << c.message;
    // The newlines on both sides demand that the message fills a whole line, with nothing before
    // or after it.
    EXPECT_NE(log().find("\n" + c.message + "\n"), std::string::npos) << c.message;
  }
}

// The whole set-up feeds the term: every angle of the shared system, the
// harmonic ones and the Fourier ones, with the shared force field's values.
TEST_F(AngleEnergyTest, SharedSystemAfterSetUp) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  vlt_test::spreadSharedAlongALine(e());
  vlt_test::setSharedKeys(e(), {});
  openLog();
  // Builds the angle list from the parameters, bonds, types and keys prepared above, so those must
  // come first.
  vlt::engine::mechanic(e());

  const auto& list = e().angle_list;
  // Summed again from the finished list with the measured angles. Both formulas hold for the
  // default unit and without cubic or higher terms; the harmonic one works in radians, which is
  // the same as degrees with that unit.
  double expected = 0.0;
  int fourier = 0;
  for (int i = 1; i <= list.count; ++i) {
    const auto s = static_cast<std::size_t>(i);
    const double theta = vlt::engine::geometry(e(), list.atoms[s][0], list.atoms[s][1], list.atoms[s][2], 0);
    const double k = list.force_constant[s];
    if (list.type[s].str() == "FOURIER") {
      ++fourier;
      const double n = list.fourier_fold[s];
      expected += 2.0 * k / (n * n) * (1.0 + std::cos((n * theta - list.ideal_angle[s]) * kDegree));
    } else {
      const double dt = (theta - list.ideal_angle[s]) * kDegree;
      expected += k * dt * dt;
    }
  }
  // Both forms must occur, or the sum would leave one of the two branches untested.
  ASSERT_GT(fourier, 0);
  ASSERT_GT(list.count, fourier);
  EXPECT_NEAR(angleEnergy(e()), expected, 1e-9 * expected);
  vlt_test::expectGradientMatchesDifferences(e(), term_array::angle, angleEnergy, "shared angles");
}

}  // namespace
