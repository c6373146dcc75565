#include "engine/dynamics/implicit_solvation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/born_radii.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/dynamics/balanced_gradient.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/dynamics/solvation_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::SolvatedAtom;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

constexpr double kElectric = 332.05382;

class ImplicitSolvationTest : public vlt_test::SolvationFixture {
 protected:
  // A charged four-atom chain (bonds 1-2, 2-3, 3-4: every kind of pair), an
  // ion with a small charged atom bonded to it, deep inside the ion's
  // sphere, and a counter-ion that reaches the others through the taper
  // zone (cutoff 8, taper from 5) or not at all.
  void sevenAtoms(const std::string& model) { copiesOfSevenAtoms(model, 1); }

  // Copies of the seven atoms 10 Angstrom apart along a line of 10 by 10,
  // each copy three molecules of its own.
  void copiesOfSevenAtoms(const std::string& model, int copies) {
    const std::vector<SolvatedAtom> seven = {
        {{0.0, 0.0, 0.0}, 0.40, 1.9, 1, 12.0},
        {{1.5, 0.1, 0.0}, -0.30, 1.875, 2, 9.0},
        {{2.1, 1.4, 0.2}, 0.25, 1.535, 3, 11.0},
        {{3.5, 1.6, -0.4}, -0.35, 1.25, 1, 4.0},
        {{0.3, 3.3, 1.2}, 1.0, 2.5, 2, 20.0, 1.25, -95.0, 2},
        {{-4.5, 1.0, 2.0}, -1.0, 1.7, 3, 16.0, 0.8, -110.0, 3},
        {{0.9, 4.6, 1.5}, 0.3, 0.6, 4, 2.0, 0.85, -190.0, 2},
    };
    std::vector<SolvatedAtom> atoms;
    for (int copy = 0; copy < copies; ++copy) {
      for (SolvatedAtom a : seven) {
        a.r[0] += 10.0 * (copy % 10);
        a.r[1] += 10.0 * (copy / 10);
        a.molecule += 3 * copy;
        atoms.push_back(a);
      }
    }
    place(atoms, model);
    for (int copy = 0; copy < copies; ++copy) {
      const int o = 7 * copy;
      bond(o + 1, o + 2);
      bond(o + 2, o + 3);
      bond(o + 3, o + 4);
      bond(o + 5, o + 7);
      partner13(o + 1, o + 3);
      partner13(o + 2, o + 4);
      partner14(o + 1, o + 4);
    }
    const std::array<double, 5> half{0.0, 1.9, 1.95, 1.7, 0.0};
    const std::array<double, 5> depth{0.0, 0.15, 0.09, 0.2, 0.0};
    for (int a = 1; a <= 4; ++a) {
      for (int b = a; b <= 4; ++b) {
        const double rv = half[at(a)] + half[at(b)];
        const double eps = std::sqrt(depth[at(a)] * depth[at(b)]);
        pairTable(a, b, rv, eps, 0.9 * rv, 0.5 * eps);
      }
    }
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) aceTable(a, b, a == b ? 0.05 : 0.02, 4.0, 2.0 + 0.1 * b);
    }
    // Atom 7 so descreened by the ion that its sum falls below ACE's switch.
    aceTable(4, 2, 1.5, 4.0, 2.2);
  }

  // The pair loop alone with the Born radii as born left them.
  double pairsWithFrozenRadii() {
    clearDriverSums();
    for (int s : {slot::vdw, slot::vdw14, slot::charge, slot::solvation}) e().energy_components.slot[at(s)] = 0.0;
    auto& g = e().gradient_components.array[term_array::nonbonded];
    for (int i = 1; i <= e().atom_coordinates.count; ++i) g[at(i)] = {};
    vlt::engine::esolv1_pairs(e());
    return energyOf(slot::vdw) + energyOf(slot::vdw14) + energyOf(slot::charge) + energyOf(slot::solvation);
  }

  void expectExactGradient(const std::string& what) {
    vlt_test::expectGradientMatchesDifferences(
        e(), term_array::extra, [this](vlt::engine::Engine&) { return esolv1Energy(); }, what);
    esolv1Energy();
    vlt_test::expectBalancedGradientAndVirial(e(), term_array::extra, {}, what);
  }

  double aceMu() {
    double volume = 0.0;
    for (int i = 1; i <= e().atom_coordinates.count; ++i) volume += e().solvation_arrays.volume[at(i)];
    return std::cbrt(0.75 * volume / std::numbers::pi);
  }

  void cell(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::unitcell(e());
    vlt::engine::lattice(e());
  }
};

TEST_F(ImplicitSolvationTest, GradientIsTheDerivativeOfTheEnergyForEveryDifferentiableModel) {
  for (const char* model : {"STILL", "HCT", "ACE"}) {
    fresh();
    sevenAtoms(model);
    esolv1Energy();
    if (std::string(model) == "HCT") {
      ASSERT_EQ(bornRadius(7), 0.6 - 0.09) << "atom 7 held at its offset radius";
      ASSERT_NE(chainSum(7), 0.0);
    }
    if (std::string(model) == "ACE") {
      const double mu = aceMu();
      ASSERT_GT(bornRadius(7), 2.0 * mu) << "atom 7 on the small-sum line";
      for (int i = 1; i <= 6; ++i) ASSERT_LT(bornRadius(i), 2.0 * mu) << "atom " << i << " on 1/sum";
    }
    for (int i = 1; i <= 7; ++i) ASSERT_GT(bornRadius(i), 0.0) << model << " atom " << i;
    // Every kind of pair took part: excluded, 1-4, plain, tapered.
    EXPECT_NE(energyOf(slot::vdw), 0.0);
    EXPECT_NE(energyOf(slot::vdw14), 0.0);
    EXPECT_NE(energyOf(slot::charge), 0.0);
    expectExactGradient(model);
  }
}

// Seven hundred atoms, so that the pairs go out on several lanes: the
// same bits on one thread and on four, and the gradient still the
// derivative of the energy at atoms on different lanes.
TEST_F(ImplicitSolvationTest, OnThreadsEveryModelGivesTheSameBitsAndItsDerivative) {
  for (const char* model : {"STILL", "HCT", "ACE"}) {
    std::vector<std::vector<double>> results;
    for (int threads : {1, 4}) {
      fresh();
      copiesOfSevenAtoms(model, 100);
      e().pair_search.threads.requested = threads;
      std::vector<double> result{esolv1Energy()};
      for (int s : {slot::vdw, slot::vdw14, slot::charge, slot::solvation}) result.push_back(energyOf(s));
      for (double v : e().virial_tensor.component) result.push_back(v);
      for (int i = 1; i <= 700; ++i) {
        for (int a : {term_array::nonbonded, term_array::solvation}) {
          for (double g : gradientOf(a, i)) result.push_back(g);
        }
      }
      results.push_back(result);
    }
    EXPECT_EQ(results[0], results[1]) << model;
    // The energy of 700 atoms rounds at about 1e-9: a wider step and
    // tolerance, still far below what a lane added twice or lost would do.
    for (int atom : {3, 352, 698}) {
      const auto i = at(atom);
      const Vector3 analytic = gradientOf(term_array::extra, atom);
      for (std::size_t axis = 0; axis < 3; ++axis) {
        auto& c = e().atom_coordinates;
        double& coordinate = axis == 0 ? c.x[i] : axis == 1 ? c.y[i] : c.z[i];
        const double saved = coordinate;
        coordinate = saved + 1e-4;
        const double up = esolv1Energy();
        coordinate = saved - 1e-4;
        const double down = esolv1Energy();
        coordinate = saved;
        const double numeric = (up - down) / 2e-4;
        EXPECT_NEAR(analytic[axis], numeric, 1e-5 * std::max(1.0, std::fabs(numeric)))
            << model << " atom " << atom << " axis " << axis;
      }
    }
  }
}

// ONION's radii come from discrete shells: the energy uses them, the
// gradient is that of the pair loop at fixed radii, with no chain rule.
TEST_F(ImplicitSolvationTest, OnionGradientHasNoChainRulePart) {
  sevenAtoms("ONION");
  const double energy = esolv1Energy();
  EXPECT_LT(energyOf(slot::solvation), 0.0);
  EXPECT_TRUE(std::isfinite(energy));
  bool chained = false;
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(gradientOf(term_array::solvation, i), Vector3{}) << i;
    chained = chained || chainSum(i) != 0.0;
  }
  EXPECT_TRUE(chained);
  vlt_test::expectGradientMatchesDifferences(
      e(), term_array::nonbonded, [this](vlt::engine::Engine&) { return pairsWithFrozenRadii(); }, "ONION pairs");
}

TEST_F(ImplicitSolvationTest, AnIsolatedIonHasItsSelfEnergyLessTheShiftAndItsNonpolarTerm) {
  struct Case {
    const char* model;
    SolvatedAtom atom;
    double ace_self_prefactor;
    double born;
    double coefficient;
  };
  const std::vector<Case> cases = {
      {"ONION", {{1.0, 2.0, 3.0}, -1.0, 1.992}, 0.0, 1.992 - 0.09, 0.0072},
      {"HCT", {{1.0, 2.0, 3.0}, -1.0, 1.992}, 0.0, 1.992 - 0.09, 0.0054},
      {"STILL", {{1.0, 2.0, 3.0}, 0.5, 1.7, 1, 10.0, 0.8, -100.0}, 0.0, 166.02691 / 100.0, 0.0049},
      {"ACE", {{1.0, 2.0, 3.0}, 1.0, 1.6, 1, 10.0}, 0.05, 1.0 / 0.725, 0.003},
  };
  const double rm = 0.5 * (8.0 + 5.0);
  for (const Case& c : cases) {
    fresh();
    place({c.atom}, c.model);
    aceTable(1, 1, c.ace_self_prefactor, 1.0, 1.0);
    esolv1Energy();
    ASSERT_NEAR(bornRadius(1), c.born, 1e-12) << c.model;
    const double expected = vlt_test::SolvationFixture::selfEnergy(c.atom.charge, c.born, rm) +
                            vlt_test::SolvationFixture::nonpolarEnergy(c.coefficient, c.atom.radius, c.born);
    EXPECT_NEAR(energyOf(slot::solvation), expected, 1e-12 * std::fabs(expected)) << c.model;
    EXPECT_EQ(energyOf(slot::vdw) + energyOf(slot::vdw14) + energyOf(slot::charge), 0.0) << c.model;
    EXPECT_EQ(gradientOf(term_array::nonbonded, 1), Vector3{}) << c.model;
  }
}

// One pair 3.2 apart, of each kind the partner lists make: the
// generalized-Born energy is that of any pair, Coulomb and van der Waals
// go to bonded and 1-3 pairs not at all and to 1-4 pairs scaled (charge
// over 2, the 1-4 well depth over 1.25) and in slot 14.
TEST_F(ImplicitSolvationTest, BondedPairsHaveOnlyTheirPolarizationAnd14PairsAreScaled) {
  enum class Relation { none, bond, one_three, one_four };
  struct Case {
    const char* what;
    Relation relation;
    double coulomb, vdw, vdw14;
  };
  const double r = 3.2, rm = 6.5, q1 = 0.5, q2 = -0.25;
  const double coulomb = kElectric * q1 * q2 * (1.0 / r - 1.0 / rm);
  const auto lennardJones = [r](double rv, double eps) {
    const double p = std::pow(rv / r, 6);
    return eps * (p * p - 2.0 * p);
  };
  const std::vector<Case> cases = {
      {"unrelated", Relation::none, coulomb, lennardJones(3.4, 0.2), 0.0},
      {"bonded", Relation::bond, 0.0, 0.0, 0.0},
      {"1-3", Relation::one_three, 0.0, 0.0, 0.0},
      {"1-4", Relation::one_four, coulomb / 2.0, 0.0, lennardJones(3.1, 0.15) / 1.25},
  };
  double polarization = 0.0;
  for (const Case& c : cases) {
    fresh();
    // Without descreening (scale 0) the HCT radii are the offset radii
    // whatever the bonding.
    place({{{0.0, 0.0, 0.0}, q1, 1.9, 1, 10.0, 0.0}, {{0.0, 0.0, r}, q2, 1.5, 2, 10.0, 0.0}}, "HCT");
    pairTable(1, 2, 3.4, 0.2, 3.1, 0.15);
    if (c.relation == Relation::bond) bond(1, 2);
    if (c.relation == Relation::one_three) partner13(1, 2);
    if (c.relation == Relation::one_four) partner14(1, 2);
    esolv1Energy();
    EXPECT_NEAR(energyOf(slot::charge), c.coulomb, 1e-12) << c.what;
    EXPECT_NEAR(energyOf(slot::vdw), c.vdw, 1e-12) << c.what;
    EXPECT_NEAR(energyOf(slot::vdw14), c.vdw14, 1e-12) << c.what;
    if (c.relation == Relation::none) polarization = energyOf(slot::solvation);
    EXPECT_EQ(energyOf(slot::solvation), polarization) << c.what;
    // The pair's polarization: qg (1/f(r) - 1/f(rm)), f(x) = sqrt(x^2 + p exp(-x^2/(4p))).
    const double p = (1.9 - 0.09) * (1.5 - 0.09);
    const auto f = [p](double x) { return std::sqrt(x * x + p * std::exp(-x * x / (4.0 * p))); };
    const double pair = vlt_test::kBornFactor * q1 * q2 * (1.0 / f(r) - 1.0 / f(rm));
    const double selves = selfEnergy(q1, 1.81, rm) + selfEnergy(q2, 1.41, rm);
    const double nonpolar = nonpolarEnergy(0.0054, 1.9, 1.81) + nonpolarEnergy(0.0054, 1.5, 1.41);
    EXPECT_NEAR(energyOf(slot::solvation), pair + selves + nonpolar, 1e-11) << c.what;
  }
}

// The cutoff counts a pair at exactly r^2 = off^2: without a taper (taper
// start at the cutoff) its van der Waals energy and its forces remain
// there, while its shifted Coulomb and polarization energies are 0.
TEST_F(ImplicitSolvationTest, APairExactlyAtTheCutoffCounts) {
  for (const bool counted : {true, false}) {
    fresh();
    reach(8.0, 8.0);
    const double r = counted ? 8.0 : 8.0 + 1e-9;
    place({{{1.0, 2.0, -1.0}, 0.5, 1.9, 1, 10.0, 0.0}, {{1.0 + r, 2.0, -1.0}, -0.25, 1.5, 2, 10.0, 0.0, -100.0, 2}},
          "HCT");
    pairTable(1, 2, 8.0, 0.3, 0.0, 0.0);
    esolv1Energy();
    EXPECT_NEAR(energyOf(slot::vdw), counted ? -0.3 : 0.0, 1e-12) << counted;
    EXPECT_NEAR(energyOf(slot::charge), 0.0, 1e-12) << counted;
    EXPECT_NEAR(e().intermolecular_energy.value, counted ? -0.3 : 0.0, 1e-12) << counted;
    EXPECT_EQ(gradientOf(term_array::nonbonded, 1)[0] != 0.0, counted);
    EXPECT_EQ(gradientOf(term_array::nonbonded, 2)[0], -gradientOf(term_array::nonbonded, 1)[0]);
  }
}

TEST_F(ImplicitSolvationTest, WithoutChargeSitesOnlyTheNonpolarTermRemains) {
  sevenAtoms("HCT");
  e().charge_list.count = 0;
  esolv1Energy();
  for (int s : {slot::vdw, slot::vdw14, slot::charge}) EXPECT_EQ(energyOf(s), 0.0) << s;
  double nonpolar = 0.0;
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(gradientOf(term_array::nonbonded, i), Vector3{}) << i;
    const double radius = e().solvation_arrays.radius[at(i)];
    nonpolar += nonpolarEnergy(0.0054, radius, bornRadius(i));
  }
  EXPECT_NEAR(energyOf(slot::solvation), nonpolar, 1e-12 * nonpolar);
  vlt_test::expectGradientMatchesDifferences(
      e(), term_array::extra, [this](vlt::engine::Engine&) { return esolv1Energy(); }, "non-polar term alone");
}

// In a cell the pair loop takes the nearest image; the Born radii (here
// undescreened) take none.
TEST_F(ImplicitSolvationTest, PairsAcrossTheCellFaceTakeTheNearestImage) {
  std::array<double, 2> energies{};
  for (const bool periodic : {true, false}) {
    fresh();
    if (periodic) cell({"A-AXIS 20.0"});
    const double x = periodic ? 16.0 : -4.0;  // the image 20 - 16 away
    place({{{0.0, 0.0, 0.0}, 0.5, 1.9, 1, 10.0, 0.0}, {{x, 0.5, 0.0}, -0.5, 1.5, 2, 10.0, 0.0, -100.0, 2}}, "HCT");
    pairTable(1, 2, 3.4, 0.2, 3.1, 0.15);
    energies[periodic ? 0 : 1] = esolv1Energy();
    EXPECT_NE(energyOf(slot::vdw), 0.0);
  }
  EXPECT_NEAR(energies[0], energies[1], 1e-12 * std::fabs(energies[1]));
}

// The shared system (rings, chains, waters, an ion) with the parameters
// the set-up assigns, through the energy driver: the whole gradient is the
// derivative of the whole energy.
TEST_F(ImplicitSolvationTest, SetUpSystemThroughTheEnergyDriver) {
  for (const char* model : {"STILL", "HCT"}) {
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    vlt_test::placeShared(e());
    vlt_test::setSharedKeys(e(), {std::string("SOLVATE ") + model});
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    ASSERT_EQ(e().potential_switches.born, 1) << model;
    std::vector<Vector3> derivs(at(e().atom_coordinates.count + 1));
    // The driver's gradient, kept in the extra term's array (which stays 0
    // here) for the check.
    const auto total = [&](vlt::engine::Engine& engine) {
      double energy = 0.0;
      vlt::engine::gradient(engine, energy, derivs);
      auto& kept = engine.gradient_components.array[term_array::extra];
      for (int i = 1; i <= engine.atom_coordinates.count; ++i) kept[at(i)] = derivs[at(i)];
      return energy;
    };
    total(e());
    EXPECT_LT(energyOf(slot::solvation), -50.0) << model;
    vlt_test::expectGradientMatchesDifferences(e(), term_array::extra, total, model);
  }
}

}  // namespace
