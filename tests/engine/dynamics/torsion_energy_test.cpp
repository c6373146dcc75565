/*
 * Checks the torsion energy, gradient and virial that etors1 writes into the engine. A test makes
 * a fresh engine, places four atoms, marks them active, appends torsions and then evaluates.
 * Energies are compared with a closed-form Fourier series, and gradients with finite differences
 * of the same energy routine. Terms that must not count are evaluated over stale values, which
 * shows that the routine clears its outputs even when it adds nothing.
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
using Folds = std::array<Fold, 6>;

// A series with every fold and phases off the axes.
const Folds kSixFolds = {{{0.8, 0.0}, {-0.35, 180.0}, {0.5, 30.0}, {0.2, -75.0}, {0.15, 120.0}, {0.1, 45.0}}};

// The series in closed form: sum_n v_n (1 + cos(n phi - phase_n)).
double closedForm(const Folds& folds, double phi_degrees) {
  // Entry f holds the fold n = f + 1, and both angles are in degrees. The torsion unit is left
  // out, so callers multiply by it: a threefold term of amplitude 1 at 60 degrees gives 1 +
  // cos(180) = 0.
  double sum = 0.0;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const double n = static_cast<double>(f + 1);
    sum += folds[f].amplitude *
           (1.0 + std::cos(n * vlt_test::toRadians(phi_degrees) - vlt_test::toRadians(folds[f].phase)));
  }
  return sum;
}

// Each call runs the whole term, so it refreshes the gradient array too. The signature lets the
// difference checks call it again after they move an atom.
double torsionEnergy(Engine& e) {
  vlt::engine::etors1(e);
  return e.energy_components.slot[slot::torsion];
}

class TorsionEnergyTest : public vlt_test::EngineFixture {
 protected:
  // The engine starts without torsions or atoms, so the unit is set here and the rest must be
  // added again after each call.
  void fresh(double unit = 1.0) {
    engine_ = vlt::engine::makeEngine(host_);
    e().term_settings.torsion_unit = unit;
  }

  void torsion(const std::array<int, 4>& atoms, const Folds& folds) {
    auto& list = e().torsion_list;
    // The count is raised before use because terms are numbered from 1; slot 0 is not filled.
    const auto i = static_cast<std::size_t>(++list.count);
    list.atoms[i] = atoms;
    for (std::size_t f = 0; f < folds.size(); ++f) {
      const double p = vlt_test::toRadians(folds[f].phase);
      // A fold is stored as amplitude, phase in degrees, cosine and sine of the phase. The last
      // two must agree with the phase, so they are derived here from the same number.
      list.fold[f][i] = {folds[f].amplitude, folds[f].phase, std::cos(p), std::sin(p)};
    }
  }

  void expectSoundGradient(const std::string& what, vlt_test::DifferenceCheck check = {}) {
    vlt_test::expectGradientMatchesDifferences(e(), term_array::torsion, torsionEnergy, what, check);
    vlt_test::expectPhysicalGradient(e(), term_array::torsion, torsionEnergy, what);
  }

  // Evaluates over stale values and expects nothing at all from the term.
  void expectNothing(const std::string& what) {
    // The energy slot and the gradient array get values that cannot pass for a result, so an early
    // return that skips the clearing would show.
    e().energy_components.slot[slot::torsion] = 99.0;
    auto& g = e().gradient_components.array[term_array::torsion];
    for (int atom = 1; atom <= e().atom_coordinates.count; ++atom) g[static_cast<std::size_t>(atom)] = {7.0, 7.0, 7.0};
    // The virial starts at zero instead, because a term adds to it; the check below then sees just
    // what this term added.
    e().virial_tensor = {};
    EXPECT_EQ(torsionEnergy(e()), 0.0) << what;
    for (int atom = 1; atom <= e().atom_coordinates.count; ++atom) {
      EXPECT_EQ(g[static_cast<std::size_t>(atom)], (Vector3{0.0, 0.0, 0.0})) << what << ": atom " << atom;
    }
    EXPECT_EQ(vlt_test::diagonalVirial(e()), (std::array<double, 3>{0.0, 0.0, 0.0})) << what;
  }
};

TEST_F(TorsionEnergyTest, FourierSeriesByHand) {
  struct Case {
    Folds folds;
    double phi, unit, energy;
  };
  // The amplitude sits in the third entry, so the energy is 1 + cos(3 phi): 2 at 0 and 120
  // degrees, 0 at 60 and 180.
  const Folds threefold = {{{}, {}, {1.0, 0.0}, {}, {}, {}}};
  // A phase of 180 turns the onefold term into 1 - cos(phi), which is 0 at cis and 2 at trans;
  // with a unit of 0.5 the trans value becomes 1.
  const Folds onefold_trans = {{{1.0, 180.0}, {}, {}, {}, {}, {}}};
  const std::vector<Case> cases = {
      {threefold, 0.0, 1.0, 2.0},
      {threefold, 60.0, 1.0, 0.0},
      {threefold, 120.0, 1.0, 2.0},
      {threefold, 180.0, 1.0, 0.0},
      {threefold, -60.0, 1.0, 0.0},
      {onefold_trans, 0.0, 1.0, 0.0},
      {onefold_trans, 180.0, 1.0, 2.0},
      {onefold_trans, 180.0, 0.5, 1.0},
      {kSixFolds, 37.0, 1.0, closedForm(kSixFolds, 37.0)},
      {kSixFolds, -150.0, 1.0, closedForm(kSixFolds, -150.0)},
      {kSixFolds, 180.0, 2.0, 2.0 * closedForm(kSixFolds, 180.0)},
      {Folds{}, 70.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    fresh(c.unit);
    vlt_test::placeDihedral(e(), {.phi = c.phi});
    vlt_test::activateAll(e());
    torsion({1, 2, 3, 4}, c.folds);
    EXPECT_NEAR(torsionEnergy(e()), c.energy, 1e-12) << "phi " << c.phi << " unit " << c.unit;
  }
}

TEST_F(TorsionEnergyTest, GradientMatchesDifferences) {
  struct Case {
    DihedralShape shape;
    std::string what;
    double step = 1e-5;  // near a line the angle curves sharply: a finer step
  };
  // The shapes gather where a dihedral gradient is most delicate: around 180 degrees, where the
  // angle changes sign, at 0, where its sine vanishes, and with an outer atom close to the central
  // axis, where its distance from that axis is small.
  const std::vector<Case> cases = {
      {{.phi = 180.0}, "trans, 180 degrees"},
      {{.phi = 179.9}, "just short of 180"},
      {{.phi = -179.9}, "just past 180"},
      {{.phi = 0.0}, "cis"},
      {{.phi = 72.0, .bend_b = 95.0, .bend_c = 140.0}, "plain"},
      {{.phi = -110.0, .bend_b = 179.7}, "a nearly on the b-c line", 1e-7},
      {{.phi = 35.0, .bend_c = 179.5}, "d nearly on the b-c line", 1e-7},
      {{.phi = 150.0, .bend_b = 0.4}, "a folded nearly onto b-c", 1e-7},
  };
  for (const Case& c : cases) {
    // A unit other than 1 makes a gradient that lacks this factor disagree with the differences.
    fresh(1.5);
    vlt_test::placeDihedral(e(), c.shape);
    vlt_test::activateAll(e());
    torsion({1, 2, 3, 4}, kSixFolds);
    expectSoundGradient(c.what, {.step = c.step});
  }
}

// Terms that share atoms add up; a torsion read backwards, d-c-b-a, has
// the same angle.
TEST_F(TorsionEnergyTest, TorsionsThatShareAtomsAddUp) {
  fresh();
  vlt_test::placeDihedral(e(), {.phi = -65.0});
  vlt_test::activateAll(e());
  torsion({1, 2, 3, 4}, kSixFolds);
  torsion({4, 3, 2, 1}, {{{}, {}, {1.0, 0.0}, {}, {}, {}}});
  // The second torsion contributes 1 + cos(3 * -65 degrees); -195 degrees is -13/12 of pi.
  EXPECT_NEAR(torsionEnergy(e()), closedForm(kSixFolds, -65.0) + 1.0 + std::cos(-kPi * 13 / 12), 1e-12);
  expectSoundGradient("two torsions");
}

TEST_F(TorsionEnergyTest, NothingFromZeroAmplitudesOrThreeAtomsOnALine) {
  fresh();
  vlt_test::placeDihedral(e(), {.phi = 40.0});
  vlt_test::activateAll(e());
  torsion({1, 2, 3, 4}, Folds{});
  expectNothing("zero amplitudes");

  // The three atoms lie along the direction (1, 1, 1), so the plane they should span has no normal
  // and the angle is undefined. The amplitudes below are non-zero, so it is the geometry alone
  // that must silence the term.
  const std::vector<std::array<Vector3, 4>> lines = {
      {{{1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}, {0.0, 1.0, 5.0}}},  // a, b, c
      {{{0.0, 1.0, 5.0}, {1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}}},  // b, c, d
  };
  for (const auto& positions : lines) {
    fresh();
    auto& c = e().atom_coordinates;
    c.count = 4;
    for (std::size_t k = 0; k < 4; ++k) {
      c.x[k + 1] = positions[k][0];
      c.y[k + 1] = positions[k][1];
      c.z[k + 1] = positions[k][2];
    }
    vlt_test::activateAll(e());
    torsion({1, 2, 3, 4}, kSixFolds);
    expectNothing("three atoms on a line");
  }
}

// A torsion counts when one of its atoms is active and no two of its atoms
// lie one in the mutate-in and one in the mutate-out region.
TEST_F(TorsionEnergyTest, ActiveAtomsAndMutatedRegions) {
  struct Range {
    int first, last;
  };
  struct Case {
    std::array<int, 4> active;
    std::array<Range, 3> regions;  // mutate-in, mutate-out, the rest
    bool counts;
    std::string what;
  };
  // Atoms are numbered from 1, so a range of {0, 0} covers none. Where ranges overlap the later
  // one decides: with mutate-in 1 to 4 and mutate-out 2 to 4, atom 1 is in and the others are out,
  // so the torsion is skipped.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, {{{0, 0}, {0, 0}, {1, 4}}}, false, "all inactive"},
      {{0, 0, 1, 0}, {{{0, 0}, {0, 0}, {1, 4}}}, true, "one active atom"},
      {{1, 1, 1, 1}, {{{1, 1}, {4, 4}, {2, 3}}}, false, "first mutate-in, last mutate-out"},
      {{1, 1, 1, 1}, {{{2, 2}, {3, 3}, {0, 0}}}, false, "middle atoms in and out"},
      {{1, 1, 1, 1}, {{{1, 1}, {0, 0}, {2, 4}}}, true, "mutate-in and the rest"},
      {{1, 1, 1, 1}, {{{1, 4}, {2, 4}, {0, 0}}}, false, "mutate-out wins where it overlaps mutate-in"},
      {{1, 1, 1, 1}, {{{1, 1}, {4, 4}, {4, 4}}}, true, "the rest wins where it overlaps mutate-out"},
  };
  for (const Case& c : cases) {
    fresh();
    vlt_test::placeDihedral(e(), {.phi = 60.0});
    // The flags are set one by one in place of activateAll, since which atoms are active is part
    // of the case.
    for (std::size_t k = 0; k < 4; ++k) e().active_atoms.flag[k + 1] = c.active[k];
    for (std::size_t r = 0; r < 3; ++r) {
      e().mutation_ranges.first_atom[r] = c.regions[r].first;
      e().mutation_ranges.last_atom[r] = c.regions[r].last;
    }
    torsion({1, 2, 3, 4}, {{{1.0, 180.0}, {}, {}, {}, {}, {}}});
    if (!c.counts) {
      expectNothing(c.what);
      continue;
    }
    EXPECT_NEAR(torsionEnergy(e()), 0.5, 1e-12) << c.what;  // 1 - cos 60
    expectSoundGradient(c.what);
  }
}

TEST_F(TorsionEnergyTest, SharedSystemAfterSetUp) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::prepareSharedSystem(e(), "shared.prm");
  vlt::engine::mechanic(e());
  // Without this check an empty torsion list would leave the gradient comparison with nothing to
  // test.
  ASSERT_GT(e().torsion_list.count, 0);
  EXPECT_NE(torsionEnergy(e()), 0.0);
  expectSoundGradient("shared system");
}

}  // namespace
