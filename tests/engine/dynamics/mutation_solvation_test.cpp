#include "engine/dynamics/mutation_solvation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/dynamics/implicit_solvation.h"
#include "engine/dynamics/surface_area.h"
#include "tests/engine/dynamics/balanced_gradient.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/dynamics/solvation_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::SolvatedAtom;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

// The charge correction F(r) of the taper, a polynomial of degree 7 whose
// terms nearly cancel, leaves some 1e-13 of rounding in the energy of a
// tapered pair per unit charge product; here no Coulomb energy takes the
// most of it back, so the step is long enough to keep it out of the slope.
const vlt_test::DifferenceCheck kTaperedCheck{1.0e-4, 1.0e-6};

class MutationSolvationTest : public vlt_test::SolvationFixture {
 protected:
  // Charged atoms in two molecules, one bonded pair among them, some pairs
  // in the taper zone (cutoff 8, taper from 5) and one beyond the cutoff.
  void fiveSites(const std::string& model) {
    place(
        {
            {{0.0, 0.0, 0.0}, 0.40, 1.9, 1, 12.0},
            {{1.5, 0.1, 0.0}, -0.45, 1.875, 2, 9.0},
            {{0.3, 3.3, 1.2}, 1.0, 2.5, 2, 20.0, 1.25, -95.0, 2},
            {{-4.5, 1.0, 2.0}, -1.0, 1.7, 3, 16.0, 0.8, -110.0, 3},
            {{3.9, 3.0, -1.5}, 0.0, 1.6, 1, 10.0, 0.8, -120.0, 3},
        },
        model);
    bond(1, 2);
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; b <= 3; ++b) aceTable(a, b, a == b ? 0.05 : 0.02, 4.0, 2.0 + 0.1 * b);
    }
    e().potential_switches.born = 1;
  }

  double esolvOldEnergy() {
    clearDriverSums();
    vlt::engine::esolv_old(e());
    return energyOf(slot::solvation);
  }
};

TEST_F(MutationSolvationTest, GradientIsTheDerivativeOfTheEnergy) {
  for (const char* model : {"STILL", "HCT", "ACE"}) {
    fresh();
    fiveSites(model);
    vlt_test::expectGradientMatchesDifferences(
        e(), term_array::solvation, [this](vlt::engine::Engine&) { return esolvOldEnergy(); }, model, kTaperedCheck);
    esolvOldEnergy();
    vlt_test::expectBalancedGradientAndVirial(e(), term_array::solvation, {}, model);
  }
}

// Site k is atom k: over the same pairs the mutation run's solvation is the
// polarization and non-polar energy of the run without mutation, with the
// same dependence on every Born radius.
TEST_F(MutationSolvationTest, SolvationIsThatOfTheRunWithoutMutation) {
  for (const char* model : {"STILL", "HCT", "ACE"}) {
    fresh();
    fiveSites(model);
    vlt::engine::esolv1(e());
    const double plain = energyOf(slot::solvation);
    std::vector<double> chain;
    for (int i = 1; i <= 5; ++i) chain.push_back(chainSum(i));
    esolvOldEnergy();
    EXPECT_NEAR(energyOf(slot::solvation), plain, 1e-12 * std::fabs(plain)) << model;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(chainSum(i), chain[at(i - 1)], 1e-12 * std::max(1.0, std::fabs(chain[at(i - 1)]))) << model << i;
    }
  }
}

TEST_F(MutationSolvationTest, ASingleChargedSiteHasItsSelfEnergyLessTheShift) {
  place({{{1.0, 2.0, 3.0}, -1.0, 1.992}}, "HCT");
  e().potential_switches.born = 1;
  esolvOldEnergy();
  const double b = 1.992 - 0.09;
  EXPECT_NEAR(energyOf(slot::solvation), selfEnergy(-1.0, b, 6.5) + nonpolarEnergy(0.0054, 1.992, b),
              1e-12 * std::fabs(selfEnergy(-1.0, b, 6.5)));
  EXPECT_EQ(gradientOf(term_array::solvation, 1), Vector3{});
  EXPECT_EQ(e().intermolecular_energy.value, 0.0);
}

TEST_F(MutationSolvationTest, WithoutChargeSitesOnlyTheNonpolarTermRemains) {
  fiveSites("HCT");
  e().charge_list.count = 0;
  esolvOldEnergy();
  double nonpolar = 0.0;
  for (int i = 1; i <= 5; ++i) nonpolar += nonpolarEnergy(0.0054, e().solvation_arrays.radius[at(i)], bornRadius(i));
  EXPECT_NEAR(energyOf(slot::solvation), nonpolar, 1e-12 * nonpolar);
}

// ONION in a mutation run takes the accessible-surface term, with its own
// gradient, in place of the Born-radius form of the non-polar energy; the
// polarization, with its radii from shells, adds no chain rule: its
// gradient is that of the pairs at fixed radii.
TEST_F(MutationSolvationTest, OnionTakesTheAccessibleSurfaceTerm) {
  fiveSites("ONION");
  vlt::engine::esolv1(e());
  double born_form = 0.0;
  for (int i = 1; i <= 5; ++i) born_form += nonpolarEnergy(0.0072, e().solvation_arrays.radius[at(i)], bornRadius(i));
  const double polarization = energyOf(slot::solvation) - born_form;

  const auto& s = e().solvation_arrays;
  double total = 0.0;
  std::vector<double> area(6);
  std::vector<Vector3> derivative(6);
  vlt::engine::surface(e(), total, area, derivative, std::span(s.radius).first(6),
                       std::span(s.surface_coefficient).first(6), 1.4);
  esolvOldEnergy();
  EXPECT_NEAR(energyOf(slot::solvation), total + polarization, 1e-12 * std::fabs(polarization));
  std::vector<Vector3> whole;
  for (int i = 1; i <= 5; ++i) whole.push_back(gradientOf(term_array::solvation, i));

  const auto pairsAtFixedRadii = [this](vlt::engine::Engine&) {
    clearDriverSums();
    e().energy_components.slot[slot::solvation] = 0.0;
    for (int i = 1; i <= 5; ++i) e().gradient_components.array[term_array::solvation][at(i)] = {};
    vlt::engine::esolv_old_pairs(e());
    return energyOf(slot::solvation);
  };
  pairsAtFixedRadii(e());
  for (int i = 1; i <= 5; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(whole[at(i - 1)][k], gradientOf(term_array::solvation, i)[k] + derivative[at(i)][k], 1e-12)
          << i << " " << k;
    }
  }
  vlt_test::expectGradientMatchesDifferences(e(), term_array::solvation, pairsAtFixedRadii, "ONION pairs",
                                             kTaperedCheck);
}

}  // namespace
