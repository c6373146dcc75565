/*
 * Checks two energy terms over four-atom dihedrals, one harmonic in the deviation from an ideal
 * angle and one a sum of three cosine folds, against hand-worked energies and numerical
 * derivatives. Most tests place four atoms, mark them active, append terms to the engine's lists
 * and call a wrapper that evaluates a term and reads its energy slot. Results stay in the engine,
 * so tests that loop over cases build a new one each time and set the unit factors again.
 * Degenerate and inactive terms run over stale values, and the last test takes its terms from the
 * full set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/valence_energies.h"
#include "tests/engine/dynamics/dihedral_fixture.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;
using vlt::engine::Engine;
using vlt::engine::Vector3;
using vlt_test::DihedralShape;
using vlt_test::Fold;
using vlt_test::kPi;

// Evaluates the whole term anew and returns its slot, in the form the difference check takes as
// its energy function.
double improperEnergy(Engine& e) {
  vlt::engine::eimprop1(e);
  return e.energy_components.slot[slot::improper];
}

double imptorEnergy(Engine& e) {
  vlt::engine::eimptor1(e);
  return e.energy_components.slot[slot::imptors];
}

class ImproperEnergiesTest : public vlt_test::EngineFixture {
 protected:
  // Unit factors of 1 leave the expected energies free of scaling. They belong to this engine
  // only: a test that replaces engine_ has to set them again.
  void SetUp() override {
    EngineFixture::SetUp();
    e().term_settings.improper_unit = 1.0;
    e().term_settings.imptors_unit = 1.0;
  }

  // Appends one term. The count is raised before it serves as the index, so the first term goes to
  // entry 1 and entry 0 stays unused. The ideal angle is in degrees, while k applies to the
  // deviation in radians.
  void improper(const std::array<int, 4>& atoms, double k, double ideal) {
    auto& list = e().improper_list;
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = atoms;
    list.force_constant[i] = k;
    list.ideal_angle[i] = ideal;
  }

  // folds[f] is the cosine of multiplicity f + 1, so {{}, {1.5, 180.0}, {}} sets the twofold one
  // alone. Phases come in degrees.
  void imptor(const std::array<int, 4>& atoms, const std::array<Fold, 3>& folds) {
    auto& list = e().imptor_list;
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = atoms;
    for (std::size_t f = 0; f < 3; ++f) {
      const double p = vlt_test::toRadians(folds[f].phase);
      // The phase is kept in degrees beside its cosine and sine, which are taken from radians: 180
      // stores -1 and nearly 0.
      list.fold[f][i] = {folds[f].amplitude, folds[f].phase, std::cos(p), std::sin(p)};
    }
  }

  // Both terms over one geometry, checked by differences and invariances.
  void expectSoundGradients(const std::string& what, vlt_test::DifferenceCheck check = {}) {
    vlt_test::expectGradientMatchesDifferences(e(), term_array::improper, improperEnergy, what + " improper", check);
    vlt_test::expectPhysicalGradient(e(), term_array::improper, improperEnergy, what + " improper");
    vlt_test::expectGradientMatchesDifferences(e(), term_array::imptors, imptorEnergy, what + " imptor", check);
    vlt_test::expectPhysicalGradient(e(), term_array::imptors, imptorEnergy, what + " imptor");
  }

  // Exact equality, since a term that is skipped must leave cleared zeros and not small
  // remainders.
  void expectNoGradient(int array) {
    const auto& g = e().gradient_components.array[static_cast<std::size_t>(array)];
    for (int atom = 1; atom <= e().atom_coordinates.count; ++atom) {
      EXPECT_EQ(g[static_cast<std::size_t>(atom)], (Vector3{0.0, 0.0, 0.0})) << "atom " << atom;
    }
  }

  // Stale values the terms must clear before they add anything.
  void soil() {
    e().energy_components.slot[slot::improper] = 99.0;
    e().energy_components.slot[slot::imptors] = 99.0;
    for (int atom = 1; atom <= e().atom_coordinates.count; ++atom) {
      e().gradient_components.array[term_array::improper][static_cast<std::size_t>(atom)] = {7.0, 7.0, 7.0};
      e().gradient_components.array[term_array::imptors][static_cast<std::size_t>(atom)] = {7.0, 7.0, 7.0};
    }
  }
};

// E = v k dt^2 with dt the measured minus the ideal angle, wrapped into
// [-180, 180] degrees and taken in radians.
TEST_F(ImproperEnergiesTest, ImproperDihedralEnergyByHand) {
  struct Case {
    double phi, ideal, k, unit, energy;
  };
  const std::vector<Case> cases = {
      {0.0, 0.0, 20.0, 1.0, 0.0},                                   // cis at its minimum
      {180.0, 0.0, 20.0, 1.0, 20.0 * kPi * kPi},                    // trans
      {30.0, 0.0, 2.0, 0.5, (kPi / 6) * (kPi / 6)},
      {-30.0, 0.0, 2.0, 0.5, (kPi / 6) * (kPi / 6)},
      {-175.0, 170.0, 1.0, 1.0, (kPi / 12) * (kPi / 12)},          // 15 degrees after the wrap
      {175.0, 170.0, 1.0, 1.0, (kPi / 36) * (kPi / 36)},
      {100.0, 620.0, 1.0, 1.0, (8 * kPi / 9) * (8 * kPi / 9)},     // -520 wraps to -160
      {-175.0, 3770.0, 1.0, 1.0, (kPi / 12) * (kPi / 12)},         // ten turns beyond 170
      {-80.0, -2240.0, 3.0, 1.0, 0.0},                              // -2240 is -80 after whole turns
  };
  for (const Case& c : cases) {
    // A new engine starts with an empty term list; otherwise improper would append and the
    // energies of earlier cases would add to this one.
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.improper_unit = c.unit;
    vlt_test::placeDihedral(e(), {.phi = c.phi});
    vlt_test::activateAll(e());
    improper({1, 2, 3, 4}, c.k, c.ideal);
    // The tolerance is relative above 1 and absolute below: trans, at 20 pi^2 or about 197, is
    // allowed 2e-7, a zero energy 1e-9.
    EXPECT_NEAR(improperEnergy(e()), c.energy, 1e-9 * std::max(1.0, c.energy))
        << "phi " << c.phi << " ideal " << c.ideal;
  }
  // An ideal angle too large to be meant still ends in a deviation of at
  // most half a turn.
  for (const double ideal : {1e20, -1e300}) {
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.improper_unit = 1.0;
    vlt_test::placeDihedral(e(), {.phi = 75.0});
    vlt_test::activateAll(e());
    // Near 1e20 neighbouring doubles lie 16384 apart, so the measured 75 degrees vanish in the
    // subtraction and only bounds on the energy can be expected.
    improper({1, 2, 3, 4}, 1.0, ideal);
    const double energy = improperEnergy(e());
    EXPECT_GE(energy, 0.0) << ideal;
    EXPECT_LE(energy, kPi * kPi) << ideal;
  }
}

// E = w sum_n v_n (1 + cos(n phi - phase_n)).
TEST_F(ImproperEnergiesTest, ImproperTorsionEnergyByHand) {
  struct Case {
    std::array<Fold, 3> folds;
    double phi, unit, energy;
  };
  // 1.5 (1 + cos(2 phi - 180)) is 0 at 0 and 180 degrees and 3 at 90 or -90.
  const std::array<Fold, 3> twofold = {{{}, {1.5, 180.0}, {}}};
  const std::array<Fold, 3> mixed = {{{0.5, 30.0}, {0.25, -90.0}, {0.125, 0.0}}};
  const auto mixedAt = [](double phi) {
    const double p = vlt_test::toRadians(phi);
    return 0.5 * (1 + std::cos(p - kPi / 6)) + 0.25 * (1 + std::cos(2 * p + kPi / 2)) + 0.125 * (1 + std::cos(3 * p));
  };
  const std::vector<Case> cases = {
      {twofold, 0.0, 1.0, 0.0},   {twofold, 180.0, 1.0, 0.0}, {twofold, 90.0, 1.0, 3.0},
      {twofold, 90.0, 0.5, 1.5},  {twofold, -90.0, 1.0, 3.0}, {mixed, 47.0, 1.0, mixedAt(47.0)},
      {mixed, -130.0, 2.0, 2.0 * mixedAt(-130.0)},
  };
  for (const Case& c : cases) {
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.imptors_unit = c.unit;
    vlt_test::placeDihedral(e(), {.phi = c.phi});
    vlt_test::activateAll(e());
    imptor({1, 2, 3, 4}, c.folds);
    EXPECT_NEAR(imptorEnergy(e()), c.energy, 1e-12) << "phi " << c.phi << " unit " << c.unit;
  }
}

TEST_F(ImproperEnergiesTest, GradientsMatchDifferences) {
  struct Case {
    DihedralShape shape;
    double ideal;
    std::string what;
    double step = 1e-5;  // near a line the angle curves sharply: a finer step
  };
  // Two deviations need the wrap: 179 against -178 is 357, which becomes -3, and -120 against 170
  // is -290, which becomes 70. The last two shapes bring three atoms close to a line, where the
  // dihedral is nearly undefined.
  const std::vector<Case> cases = {
      {{.phi = 40.0}, 10.0, "plain"},
      {{.phi = 179.0}, -178.0, "deviation across the seam"},
      {{.phi = -120.0}, 170.0, "wrapped deviation"},
      {{.phi = 180.0}, 180.0, "trans at its minimum"},
      {{.phi = 5.0, .bend_b = 179.6}, 0.0, "a nearly on the b-c line", 1e-7},
      {{.phi = -60.0, .bend_c = 0.5}, 20.0, "d folded nearly onto c-b", 1e-7},
  };
  for (const Case& c : cases) {
    engine_ = vlt::engine::makeEngine(host_);
    // Factors other than 1, so a unit applied to the energy but not to the gradient would show in
    // the differences.
    e().term_settings.improper_unit = 0.75;
    e().term_settings.imptors_unit = 1.25;
    vlt_test::placeDihedral(e(), c.shape);
    vlt_test::activateAll(e());
    improper({1, 2, 3, 4}, 30.0, c.ideal);
    imptor({1, 2, 3, 4}, {{{0.5, 30.0}, {0.75, 180.0}, {0.25, -45.0}}});
    expectSoundGradients(c.what, {.step = c.step});
  }
}

// Terms that share atoms add up in the slot, the array and the virial; a
// dihedral read backwards, d-c-b-a, is the same angle.
TEST_F(ImproperEnergiesTest, TermsThatShareAtomsAddUp) {
  vlt_test::placeDihedral(e(), {.phi = 50.0});
  vlt_test::activateAll(e());
  // At 50 degrees the deviations from 20 and 80 are 30 and -30: equal energies with opposite
  // slopes in the angle.
  improper({1, 2, 3, 4}, 10.0, 20.0);
  improper({4, 3, 2, 1}, 10.0, 80.0);
  imptor({1, 2, 3, 4}, {{{1.0, 0.0}, {}, {}}});
  imptor({4, 3, 2, 1}, {{{}, {}, {1.0, 0.0}}});
  EXPECT_NEAR(improperEnergy(e()), 2 * 10.0 * (kPi / 6) * (kPi / 6), 1e-9);
  EXPECT_NEAR(imptorEnergy(e()), 1 + std::cos(kPi * 5 / 18) + 1 + std::cos(kPi * 5 / 6), 1e-12);
  expectSoundGradients("two terms");
}

TEST_F(ImproperEnergiesTest, ThreeAtomsOnALineContributeNothing) {
  // Small whole coordinates keep the bond vectors exact: (1, 1, 1) and (2, 2, 2) have a cross
  // product of exactly 0, so those three atoms define no plane and the dihedral has no value.
  const std::vector<std::array<Vector3, 4>> cases = {
      {{{1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}, {0.0, 1.0, 5.0}}},  // a, b, c
      {{{0.0, 1.0, 5.0}, {1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}}},  // b, c, d
  };
  for (const auto& positions : cases) {
    engine_ = vlt::engine::makeEngine(host_);
    auto& c = e().atom_coordinates;
    c.count = 4;
    for (std::size_t k = 0; k < 4; ++k) {
      c.x[k + 1] = positions[k][0];
      c.y[k + 1] = positions[k][1];
      c.z[k + 1] = positions[k][2];
    }
    vlt_test::activateAll(e());
    improper({1, 2, 3, 4}, 10.0, 30.0);
    imptor({1, 2, 3, 4}, {{{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}}});
    soil();
    EXPECT_EQ(improperEnergy(e()), 0.0);
    EXPECT_EQ(imptorEnergy(e()), 0.0);
    expectNoGradient(term_array::improper);
    expectNoGradient(term_array::imptors);
    EXPECT_EQ(vlt_test::diagonalVirial(e()), (std::array<double, 3>{0.0, 0.0, 0.0}));
  }
}

// One active atom is enough for the whole term, gradient of every atom
// included; the mutated regions do not matter to these terms.
TEST_F(ImproperEnergiesTest, ActiveAtomsAndMutatedRegions) {
  struct Case {
    std::array<int, 4> active;
    bool counts;
  };
  // Flags for a to d: none active, then d alone, then a alone, the two ends of the dihedral.
  const std::vector<Case> cases = {{{0, 0, 0, 0}, false}, {{0, 0, 0, 1}, true}, {{1, 0, 0, 0}, true}};
  for (const Case& c : cases) {
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.improper_unit = 1.0;
    e().term_settings.imptors_unit = 1.0;
    vlt_test::placeDihedral(e(), {.phi = 90.0});
    for (std::size_t k = 0; k < 4; ++k) e().active_atoms.flag[k + 1] = c.active[k];
    // a in the mutate-in region, d in the mutate-out region
    e().mutation_ranges.first_atom = {1, 4, 2};
    e().mutation_ranges.last_atom = {1, 4, 3};
    improper({1, 2, 3, 4}, 4.0, 0.0);
    imptor({1, 2, 3, 4}, {{{}, {2.0, 180.0}, {}}});
    soil();
    const double improper_energy = improperEnergy(e());
    const double imptor_energy = imptorEnergy(e());
    if (!c.counts) {
      EXPECT_EQ(improper_energy, 0.0);
      EXPECT_EQ(imptor_energy, 0.0);
      expectNoGradient(term_array::improper);
      expectNoGradient(term_array::imptors);
      continue;
    }
    // 90 degrees from the ideal 0 is pi/2; the twofold cosine at 90 with phase 180 gives 2 (1 +
    // cos 0) = 4.
    EXPECT_NEAR(improper_energy, 4.0 * (kPi / 2) * (kPi / 2), 1e-9);
    EXPECT_NEAR(imptor_energy, 4.0, 1e-12);
    expectSoundGradients("one active atom");
  }
}

TEST_F(ImproperEnergiesTest, SharedSystemAfterSetUp) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::prepareSharedSystem(e(), "shared.prm");
  vlt::engine::mechanic(e());
  // An empty list would leave the gradient checks nothing to test, so the test stops here.
  ASSERT_GT(e().improper_list.count, 0);
  ASSERT_GT(e().imptor_list.count, 0);
  EXPECT_GT(improperEnergy(e()), 0.0);
  EXPECT_GT(imptorEnergy(e()), 0.0);
  expectSoundGradients("shared system");
}

}  // namespace
