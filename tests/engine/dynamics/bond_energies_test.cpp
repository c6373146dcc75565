/*
 * Checks the bond and Urey-Bradley energies of ebond1() and eurey1(), with their gradients and
 * virial. Both terms walk a list of atom pairs and depend only on the distance within each pair:
 * the energy goes to the term's own slot, the gradient to its own array, and the virial is added
 * to what is there. A test places atoms, appends pairs, sets units and coefficients and evaluates,
 * then compares with hand values, finite differences or its own sum over the pairs. The last test
 * fills the same lists through mechanic() from a parameter file.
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

// A unit vector off every axis, so no component of a gradient is trivially 0.
constexpr Vector3 kTilted = {2.0 / 7.0, 3.0 / 7.0, 6.0 / 7.0};

Vector3 along(const Vector3& origin, const Vector3& direction, double length) {
  return {origin[0] + length * direction[0], origin[1] + length * direction[1], origin[2] + length * direction[2]};
}

// Evaluates the term and returns its energy in one call, the form in which the finite-difference
// check takes it.
double bondEnergy(Engine& e) {
  vlt::engine::ebond1(e);
  return e.energy_components.slot[slot::bond];
}

double ureyEnergy(Engine& e) {
  vlt::engine::eurey1(e);
  return e.energy_components.slot[slot::urey];
}

class BondEnergiesTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    defaults();
  }
  // The force-field defaults of the settings these terms read.
  void defaults() {
    auto& t = e().term_settings;
    t.bond_unit = 1.0;
    t.urey_unit = 1.0;
    t.bond_type.assign("HARMONIC");
  }
  // Needed between cases that add bonds, because addBond() appends to the list and never clears
  // it.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    defaults();
  }

  void place(int atom, const Vector3& p) { vlt_test::placeActiveAtom(e(), atom, p); }
  void addBond(int a, int b, double k, double r0) {
    auto& list = e().bond_list;
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = {a, b};
    list.force_constant[i] = k;
    list.ideal_length[i] = r0;
  }
  void addUrey(int a, int c, double k, double d0) {
    auto& list = e().urey_list;
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = {a, c};
    list.force_constant[i] = k;
    list.ideal_distance[i] = d0;
  }
  // Four atoms in a bent, twisted chain with bonds 1-2, 2-3, 3-4 and
  // Urey-Bradley pairs 1-3, 2-4, each away from its ideal length.
  void chain() {
    // The bonds measure about 1.51, 1.56 and 1.75 against ideals of 1.5, 1.4 and 1.9, so two are
    // stretched and one is compressed; the Urey-Bradley pairs measure 2.69 and 2.95 against 2.3
    // and 2.6.
    place(1, {0.1, -0.2, 0.3});
    place(2, {1.45, 0.35, -0.1});
    place(3, {2.0, 1.7, 0.45});
    place(4, {3.3, 1.9, 1.6});
    addBond(1, 2, 300.0, 1.5);
    addBond(2, 3, 250.0, 1.4);
    addBond(3, 4, 340.0, 1.9);
    addUrey(1, 3, 40.0, 2.3);
    addUrey(2, 4, 25.0, 2.6);
  }
  const Vector3& gradient(int array, int atom) const {
    return engine_->gradient_components.array[static_cast<std::size_t>(array)][static_cast<std::size_t>(atom)];
  }
};

// With d = r - 1.5, HARMONIC is unit k d^2 (1 + cubic d + quartic d^2) and its slope unit k d (2 +
// 3 cubic d + 4 quartic d^2): at d = 0.1, 300 x 0.01 = 3 and 600 x 0.1 = 60. MORSE is unit k/4 (1
// - exp(-2 d))^2, which has the same curvature at the minimum, hence the factor 75.
TEST_F(BondEnergiesTest, SingleBondHandValues) {
  const double x = std::exp(-0.2);
  const double y = std::exp(0.2);
  struct Case {
    const char* type;
    double unit, cubic, quartic;
    double r;  // ideal length 1.5, k = 300
    double energy, slope;
  };
  const std::vector<Case> cases = {
      {"HARMONIC", 1.0, 0.0, 0.0, 1.5, 0.0, 0.0},
      {"HARMONIC", 1.0, 0.0, 0.0, 1.6, 3.0, 60.0},
      {"HARMONIC", 1.0, 0.0, 0.0, 1.4, 3.0, -60.0},
      // 2 * 300 * 0.01 * (1 - 0.2 + 0.05) and 2 * 2 * 300 * 0.1 * (1 - 0.3 + 0.1)
      {"HARMONIC", 2.0, -2.0, 5.0, 1.6, 5.1, 96.0},
      {"MORSE", 1.0, 0.0, 0.0, 1.5, 0.0, 0.0},
      {"MORSE", 1.0, 0.0, 0.0, 1.6, 75.0 * (1.0 - x) * (1.0 - x), 300.0 * (1.0 - x) * x},
      {"MORSE", 1.0, 0.0, 0.0, 1.4, 75.0 * (1.0 - y) * (1.0 - y), 300.0 * (1.0 - y) * y},
      // Morse ignores the polynomial coefficients.
      {"MORSE", 2.0, -2.0, 5.0, 1.6, 150.0 * (1.0 - x) * (1.0 - x), 600.0 * (1.0 - x) * x},
  };
  const Vector3 b = {0.3, -0.2, 0.1};
  for (const Case& c : cases) {
    fresh();
    auto& t = e().term_settings;
    t.bond_type.assign(c.type);
    t.bond_unit = c.unit;
    t.bond_cubic = c.cubic;
    t.bond_quartic = c.quartic;
    // Atom 1 sits at distance r from atom 2 along kTilted, so its gradient is the slope times that
    // unit vector and atom 2 gets the opposite.
    place(1, along(b, kTilted, c.r));
    place(2, b);
    addBond(1, 2, 300.0, 1.5);
    const std::string what = std::string(c.type) + " r " + std::to_string(c.r) + " unit " + std::to_string(c.unit);
    EXPECT_NEAR(bondEnergy(e()), c.energy, 1e-9) << what;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(gradient(term_array::bond, 1)[axis], c.slope * kTilted[axis], 1e-9) << what;
      EXPECT_NEAR(gradient(term_array::bond, 2)[axis], -c.slope * kTilted[axis], 1e-9) << what;
    }
  }
}

TEST_F(BondEnergiesTest, UreyBradleyHandValues) {
  struct Case {
    double unit, cubic, quartic;
    double r;  // ideal distance 2.0, k = 40
    double energy, slope;
  };
  const std::vector<Case> cases = {
      {1.0, 0.0, 0.0, 2.0, 0.0, 0.0},
      {1.0, 0.0, 0.0, 2.2, 1.6, 16.0},
      {1.0, 0.0, 0.0, 1.8, 1.6, -16.0},
      // 3 * 40 * 0.04 * (1 + 0.2 + 0.04) and 2 * 3 * 40 * 0.2 * (1 + 0.3 + 0.08)
      {3.0, 1.0, 1.0, 2.2, 5.952, 66.24},
  };
  // The bond settings must not leak into this term.
  e().term_settings.bond_type.assign("MORSE");
  e().term_settings.bond_cubic = 7.0;
  const Vector3 c3 = {-0.4, 1.1, 0.6};
  for (const Case& c : cases) {
    auto& t = e().term_settings;
    t.urey_unit = c.unit;
    t.urey_cubic = c.cubic;
    t.urey_quartic = c.quartic;
    // The engine is kept between cases, so the pair of the last case has to go; otherwise the
    // energies would add up.
    e().urey_list.count = 0;
    place(1, along(c3, kTilted, c.r));
    place(2, c3);
    addUrey(1, 2, 40.0, 2.0);
    const std::string what = "r " + std::to_string(c.r) + " unit " + std::to_string(c.unit);
    EXPECT_NEAR(ureyEnergy(e()), c.energy, 1e-9) << what;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(gradient(term_array::urey, 1)[axis], c.slope * kTilted[axis], 1e-9) << what;
      EXPECT_NEAR(gradient(term_array::urey, 2)[axis], -c.slope * kTilted[axis], 1e-9) << what;
    }
  }
}

// Coincident atoms have no direction: they keep the energy of r = 0 and get
// no gradient (and nothing is divided by the zero distance).
TEST_F(BondEnergiesTest, CoincidentAtomsKeepTheirEnergyWithoutGradient) {
  auto& t = e().term_settings;
  t.bond_cubic = -2.0;
  t.bond_quartic = 5.0;
  t.urey_cubic = -1.0;
  place(1, {0.5, 0.5, 0.5});
  place(2, {0.5, 0.5, 0.5});
  addBond(1, 2, 100.0, 1.5);
  addUrey(1, 2, 40.0, 2.0);
  // Here d = -1.5, so the bracket is 1 + (-2)(-1.5) + 5 x 2.25 = 15.25; for the Urey-Bradley pair
  // d = -2 and the bracket is 1 + 2 = 3, giving 480.
  EXPECT_DOUBLE_EQ(bondEnergy(e()), 100.0 * 2.25 * (1.0 + 3.0 + 11.25));
  EXPECT_DOUBLE_EQ(ureyEnergy(e()), 40.0 * 4.0 * (1.0 + 2.0));
  t.bond_type.assign("MORSE");
  // MORSE at d = -1.5: the exponent -2 d is 3, and the 25 below is k/4.
  const double x = std::exp(3.0);
  EXPECT_DOUBLE_EQ(bondEnergy(e()), 25.0 * (1.0 - x) * (1.0 - x));
  for (int array : {term_array::bond, term_array::urey}) {
    for (int atom : {1, 2}) EXPECT_EQ(gradient(array, atom), (Vector3{0.0, 0.0, 0.0}));
  }
  for (std::size_t k = 1; k <= 6; ++k) EXPECT_EQ(e().virial_tensor.component[k], 0.0);
}

TEST_F(BondEnergiesTest, GradientsMatchFiniteDifferences) {
  struct Case {
    const char* type;
    double unit, cubic, quartic;
  };
  const std::vector<Case> cases = {{"HARMONIC", 1.0, 0.0, 0.0},
                                   {"HARMONIC", 0.5, -2.55, 3.793125},
                                   {"MORSE", 1.0, 0.0, 0.0},
                                   {"MORSE", 2.0, 0.0, 0.0}};
  // The cases change only settings, so one chain serves them all. bond_type reaches the bond term
  // alone; in the MORSE rows the Urey-Bradley term is harmonic with the row's unit.
  chain();
  for (const Case& c : cases) {
    auto& t = e().term_settings;
    t.bond_type.assign(c.type);
    t.bond_unit = t.urey_unit = c.unit;
    t.bond_cubic = t.urey_cubic = c.cubic;
    t.bond_quartic = t.urey_quartic = c.quartic;
    const std::string what = std::string(c.type) + " unit " + std::to_string(c.unit) + " cubic " +
                             std::to_string(c.cubic);
    vlt_test::expectGradientMatchesDifferences(e(), term_array::bond, bondEnergy, "bond " + what);
    vlt_test::expectGradientMatchesDifferences(e(), term_array::urey, ureyEnergy, "urey " + what);
  }
}

// Both terms depend on distances only: the gradient has no net force and no
// net torque, and the virial components are the sums of r times gradient,
// added to what the components held before.
TEST_F(BondEnergiesTest, GradientIsBalancedAndGivesTheVirial) {
  chain();
  // These coefficients take both terms off the plain quadratic form; the balance has to hold for
  // any energy that depends on distances alone.
  e().term_settings.bond_cubic = -2.0;
  e().term_settings.urey_quartic = 3.0;
  struct Term {
    void (*evaluate)(Engine&);
    int array;
  };
  for (const Term& term : {Term{vlt::engine::ebond1, term_array::bond}, Term{vlt::engine::eurey1, term_array::urey}}) {
    // Nonzero and different in each used slot, so a term that overwrites the virial or adds to the
    // wrong component shows up. Slot 0 is not compared.
    const std::array<double, 7> before = {0.0, 1.0, -2.0, 4.0, 8.0, 16.0, 32.0};
    e().virial_tensor.component = before;
    term.evaluate(e());
    vlt_test::expectBalancedGradientAndVirial(e(), term.array, before, "array " + std::to_string(term.array));
  }
}

// Only the term's own slot and array are cleared, for atoms 1 to n.
TEST_F(BondEnergiesTest, EachTermStartsFromItsOwnClearedSlotAndArray) {
  place(1, along({0.0, 0.0, 0.0}, kTilted, 1.6));
  place(2, {0.0, 0.0, 0.0});
  place(3, {5.0, 5.0, 5.0});
  addBond(1, 2, 300.0, 1.5);
  auto& energy = e().energy_components.slot;
  auto& arrays = e().gradient_components.array;
  for (std::size_t s = 1; s < energy.size(); ++s) energy[s] = 9.0;
  // Slots 0 to 4 get the marker. Atom 4 lies past the three placed atoms and must still hold it
  // after the call, while atom 3, which has no bond, must be cleared to zero.
  for (std::size_t a = 1; a < arrays.size(); ++a) std::fill_n(arrays[a].begin(), 5, Vector3{9.0, 9.0, 9.0});
  EXPECT_NEAR(bondEnergy(e()), 3.0, 1e-9);
  EXPECT_EQ(gradient(term_array::bond, 3), (Vector3{0.0, 0.0, 0.0}));
  EXPECT_EQ(gradient(term_array::bond, 4), (Vector3{9.0, 9.0, 9.0}));
  EXPECT_EQ(ureyEnergy(e()), 0.0);  // no Urey-Bradley terms
  for (int atom = 1; atom <= 3; ++atom) EXPECT_EQ(gradient(term_array::urey, atom), (Vector3{0.0, 0.0, 0.0}));
  EXPECT_EQ(energy[slot::angle], 9.0);
  EXPECT_NEAR(energy[slot::bond], 3.0, 1e-9);
  EXPECT_EQ(gradient(term_array::angle, 1), (Vector3{9.0, 9.0, 9.0}));
}

TEST_F(BondEnergiesTest, ATermCountsWhenOneOfItsAtomsIsActive) {
  place(1, along({0.0, 0.0, 0.0}, kTilted, 1.6));
  place(2, {0.0, 0.0, 0.0});
  addBond(1, 2, 300.0, 1.5);
  addUrey(1, 2, 40.0, 1.4);  // 40 * 0.2^2, slope 16
  struct Case {
    int active1, active2;
    double bond, urey;
  };
  // A pair of inactive atoms is skipped, and one active atom is enough for the full energy of 3.0
  // or 1.6, not for half of it.
  const std::vector<Case> cases = {{0, 0, 0.0, 0.0}, {1, 0, 3.0, 1.6}, {0, 1, 3.0, 1.6}, {1, 1, 3.0, 1.6}};
  for (const Case& c : cases) {
    e().active_atoms.flag[1] = c.active1;
    e().active_atoms.flag[2] = c.active2;
    const std::string what = "active " + std::to_string(c.active1) + std::to_string(c.active2);
    EXPECT_NEAR(bondEnergy(e()), c.bond, 1e-9) << what;
    EXPECT_NEAR(ureyEnergy(e()), c.urey, 1e-9) << what;
    // Both atoms get their gradient, the inactive one too.
    const double on = c.active1 + c.active2 > 0 ? 1.0 : 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(gradient(term_array::bond, 1)[axis], on * 60.0 * kTilted[axis], 1e-9) << what;
      EXPECT_NEAR(gradient(term_array::bond, 2)[axis], -on * 60.0 * kTilted[axis], 1e-9) << what;
      EXPECT_NEAR(gradient(term_array::urey, 1)[axis], on * 16.0 * kTilted[axis], 1e-9) << what;
      EXPECT_NEAR(gradient(term_array::urey, 2)[axis], -on * 16.0 * kTilted[axis], 1e-9) << what;
    }
  }
}

// The Urey-Bradley term skips a pair across the mutate-in and mutate-out
// regions; the bond term has no such rule.
TEST_F(BondEnergiesTest, RegionRuleSkipsUreyBradleyButNotBonds) {
  place(1, along({0.0, 0.0, 0.0}, kTilted, 1.6));
  place(2, {0.0, 0.0, 0.0});
  addBond(1, 2, 300.0, 1.5);
  addUrey(1, 2, 40.0, 1.4);
  struct Case {
    // One range of atom numbers for each region: mutate-in, mutate-out and the rest, in that
    // order. A range whose last atom is below its first, such as 1 to 0, is empty. Where ranges
    // overlap, the rest wins over mutate-out, and mutate-out over mutate-in.
    std::array<int, 3> first, last;
    double urey;
    const char* what;
  };
  // In the fifth case mutate-in covers 1 to 2 and mutate-out covers 2: atom 2 counts as
  // mutate-out, so the pair spans both regions and is skipped. Were mutate-in to win, both atoms
  // would share a region and the energy would be 1.6.
  const std::vector<Case> cases = {
      {{1, 2, 1}, {1, 2, 0}, 0.0, "one atom in each mutated region"},
      {{2, 1, 1}, {2, 1, 0}, 0.0, "the regions the other way round"},
      {{1, 2, 1}, {1, 2, 2}, 1.6, "the rest covers both and wins"},
      {{1, 0, 2}, {2, 0, 2}, 1.6, "a mutate-in atom and one of the rest"},
      {{1, 2, 1}, {2, 2, 0}, 0.0, "the mutate-out range wins on the overlap"},
      {{1, 1, 1}, {1, 2, 0}, 1.6, "both atoms in the mutate-out region"},
  };
  for (const Case& c : cases) {
    e().mutation_ranges.first_atom = c.first;
    e().mutation_ranges.last_atom = c.last;
    EXPECT_NEAR(bondEnergy(e()), 3.0, 1e-9) << c.what;
    EXPECT_NEAR(ureyEnergy(e()), c.urey, 1e-9) << c.what;
    // A skipped pair must add no gradient either; kTilted has no zero component, so x alone tells.
    EXPECT_EQ(gradient(term_array::urey, 1)[0] != 0.0, c.urey != 0.0) << c.what;
  }
}

TEST_F(BondEnergiesTest, UnknownBondTypeStops) {
  // The name has to match in full and in capitals: neither morse nor the cut-off HARMONI is
  // accepted.
  for (const char* type : {"QUARTIC", "morse", "HARMONI"}) {
    fresh();
    openLog();
    e().term_settings.bond_type.assign(type);
    place(1, {0.0, 0.0, 0.0});
    place(2, {1.0, 0.0, 0.0});
    addBond(1, 2, 300.0, 1.5);
    EXPECT_THROW(vlt::engine::ebond1(e()), FatalStop) << type;
    EXPECT_NE(log().find("\n EBOND1  --  Unknown Bond Type " + std::string(type) + "; Use HARMONIC or MORSE\n"),
              std::string::npos)
        << type;
  }
}

// The whole set-up feeds both terms: every bond and the two water
// Urey-Bradley pairs, with the shared force field's constants.
TEST_F(BondEnergiesTest, SharedSystemAfterSetUp) {
  // The parameter file, topology, atom types, coordinates and keywords are all put in place before
  // mechanic() builds the term lists from them.
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  vlt_test::spreadSharedAlongALine(e());
  vlt_test::setSharedKeys(e(), {});
  openLog();
  vlt::engine::mechanic(e());
  // One pair for each of the two waters; the loop over the pairs below relies on it.
  ASSERT_EQ(e().urey_list.count, 2);

  double expected = 0.0;
  // Plain k d^2 with the constants that the set-up put in the list, so this part checks the
  // evaluation and not the assigned values.
  for (int i = 1; i <= e().bond_list.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const auto [a, b] = e().bond_list.atoms[slot];
    const double dt = vlt::engine::geometry(e(), a, b, 0, 0) - e().bond_list.ideal_length[slot];
    expected += e().bond_list.force_constant[slot] * dt * dt;
  }
  // A sum near zero would leave the relative tolerance below with nothing to measure.
  ASSERT_GT(expected, 1.0);
  EXPECT_NEAR(bondEnergy(e()), expected, 1e-9 * expected);
  vlt_test::expectGradientMatchesDifferences(e(), term_array::bond, bondEnergy, "shared bonds");

  double urey = 0.0;
  for (int i = 1; i <= 2; ++i) {
    const auto [a, b] = e().urey_list.atoms[static_cast<std::size_t>(i)];
    // The constants 1.5139 and 38.25 are written out here and not read from the list, so a wrong
    // assignment by the set-up shows as well.
    const double dt = vlt::engine::geometry(e(), a, b, 0, 0) - 1.5139;
    urey += 38.25 * dt * dt;
  }
  ASSERT_GT(urey, 0.1);
  EXPECT_NEAR(ureyEnergy(e()), urey, 1e-9 * urey);
  vlt_test::expectGradientMatchesDifferences(e(), term_array::urey, ureyEnergy, "shared Urey-Bradley");
}

}  // namespace
