// The solve against the continuum it discretises. The Gaussian model is a
// smooth dielectric around each atom, so its reference is not Born's sharp
// sphere but the same profile solved radially.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/toolkit/electrostatics/gaussian_model_reference.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/object/qel_variables.h"

namespace {

using qel_testing::GaussianProfile;
using qel_testing::kCoulomb;
using qel_testing::model_reaction_energy;
using qel_testing::PbSolveTest;
using qel_testing::solve_script;

class PbPhysicsTest : public PbSolveTest {
 protected:
  float solve_at(float spacing, float inner, float outer, float edge) {
    fresh_state();
    const auto r = run(solve_script(inner, outer, spacing, edge));
    EXPECT_EQ(r.result, 1) << r.out;
    return reaction_energy();
  }

  // E - Eu at 0.5 and 0.25 Angstrom: the finer grid is closer to the limit,
  // and within 2 per cent of it.
  void expect_approaches(double limit, float edge) {
    const double coarse = solve_at(0.5F, 1.0F, 80.0F, edge);
    const double fine = solve_at(0.25F, 1.0F, 80.0F, edge);
    RecordProperty("limit", std::to_string(limit));
    RecordProperty("coarse", std::to_string(coarse));
    RecordProperty("fine", std::to_string(fine));
    EXPECT_LT(std::fabs(fine - limit), std::fabs(coarse - limit)) << coarse << " " << fine << " " << limit;
    EXPECT_NEAR(fine, limit, 0.02 * std::fabs(limit)) << coarse << " " << fine;
  }
};

TEST(GaussianModelReference, SharpSphereGivesBornAndKirkwood) {
  GaussianProfile sharp(2.0, 1.0, 80.0);
  sharp.sharp_radius = 2.0;
  EXPECT_NEAR(model_reaction_energy(sharp, 1.0, 0.0), -138.43, 0.01);
  // Kirkwood's series for a charge 1 Angstrom off centre.
  double kirkwood = 0.0;
  for (int l = 0; l < 80; ++l) {
    kirkwood += std::pow(1.0 / 2.0, 2.0 * l) * (l + 1.0) * (1.0 - 80.0) / ((l + 1.0) * 80.0 + l * 1.0) / 2.0;
  }
  kirkwood *= 0.5 * kCoulomb;
  EXPECT_NEAR(model_reaction_energy(sharp, 1.0, 1.0), kirkwood, 1e-3 * std::fabs(kirkwood));
}

TEST_F(PbPhysicsTest, IonApproachesTheModelLimitAsTheSpacingHalves) {
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  const double limit = model_reaction_energy(GaussianProfile(2.0, 1.0, 80.0), 1.0, 0.0);
  expect_approaches(limit, 16.0F);
  // Not Born's sharp sphere: the smooth model differs by several per cent.
  EXPECT_GT(std::fabs(limit - -138.43), 0.03 * 138.43) << limit;
}

TEST_F(PbPhysicsTest, OffCentreChargeFollowsTheMultipoleSolution) {
  // The charge sits on an atom without radius, so only the large atom
  // shapes the dielectric.
  load_atoms({{0.0F, 0.0F, 0.0F, 3.0F, 0.0F}, {1.0F, 0.0F, 0.0F, 0.0F, 1.0F}});
  const GaussianProfile profile(3.0, 1.0, 80.0);
  const double limit = model_reaction_energy(profile, 1.0, 1.0);
  const double centred = model_reaction_energy(profile, 1.0, 0.0);
  ASSERT_LT(limit, centred);  // off centre the reaction field is stronger
  expect_approaches(limit, 18.0F);
}

TEST_F(PbPhysicsTest, EqualDielectricsLeaveNoReactionField) {
  load_atoms({{0.3F, -0.2F, 0.1F, 2.0F, 1.0F}, {2.6F, 0.4F, 0.0F, 1.5F, -0.5F}});
  for (const float eps : {1.0F, 4.0F}) {
    const float e = solve_at(0.5F, eps, eps, 16.0F);
    EXPECT_NEAR(e, 0.0F, 2e-3F * std::fabs(state_->last_grid_energy)) << eps;
    EXPECT_GT(std::fabs(state_->last_grid_energy), 100.0F);  // the lattice self energy is there
  }
}

TEST_F(PbPhysicsTest, SaltLowersTheIonEnergyByTheDebyeHueckelTerm) {
  // Ions stay 2 Angstrom beyond the atom's radius; inside that sphere salt
  // only shifts the potential, by -q kappa / (eps (1 + kappa a)).
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  const std::string solve = "action: solve, convergence=0.00005, iterations=200\n";
  fresh_state();
  ASSERT_EQ(run(solve_script(1.0F, 80.0F, 0.5F, 40.0F, "", solve)).result, 1);
  const double plain = state_->last_grid_energy;
  constexpr float kIonic = 0.1F;
  ASSERT_EQ(vq_set_qel_salt_concentration(kIonic, qel_), 1);
  fresh_state();
  ASSERT_EQ(run(solve_script(1.0F, 80.0F, 0.5F, 40.0F, "", solve)).result, 1);
  const double salted = state_->last_grid_energy;
  const double kappa = std::sqrt(kIonic) / 3.047;
  const double a = 2.0 + 2.0;
  const double debye_hueckel = -0.5 * kCoulomb * kappa / (80.0 * (1.0 + kappa * a));
  RecordProperty("debye_hueckel", std::to_string(debye_hueckel));
  RecordProperty("grid", std::to_string(salted - plain));
  // The shift falls by kappa / (1 + kappa a), about 7 per cent, per Angstrom
  // of a. A 0.5 Angstrom grid places the exclusion sphere's edge to within
  // a quarter of an Angstrom, about 2 per cent; the solve lands within half
  // a per cent, and an edge an Angstrom off lands 8 per cent away.
  EXPECT_NEAR(salted - plain, debye_hueckel, 0.02 * std::fabs(debye_hueckel)) << plain << " " << salted;
}

}  // namespace
