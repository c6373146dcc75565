// The solve against the continuum it discretises. The Gaussian model is a
// smooth dielectric around each atom, so its reference is not Born's sharp
// sphere but the same profile solved radially here: a point charge in a
// spherically symmetric dielectric, multipole by multipole.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/qel_variables.h"

namespace {

using qel_testing::PbSolveTest;
using qel_testing::solve_script;

constexpr double kCoulomb = 560.737;  // kT Angstrom per e^2

// The default Gaussian model's dielectric at distance r from one atom of
// radius R: inner where the density reaches the table's cut-off, outer
// where it falls below 0.001, the exponential blend between.
struct GaussianProfile {
  double inner;
  double outer;
  double a = 9.15;
  double prefactor = 2.7;
  double width;
  double cutoff;
  double sharp_radius = 0.0;  // > 0: a sharp sphere instead, to check the solution itself

  GaussianProfile(double radius, double inner_eps, double outer_eps) : inner(inner_eps), outer(outer_eps) {
    width = std::pow(static_cast<double>(1.3293404F * 2.7F), 2.0 / 3.0) / (radius * radius);
    cutoff = -std::log(inner * 0.001 / std::fabs(outer - inner)) / a;
  }
  double density(double r) const { return prefactor * std::exp(-width * r * r); }
  double epsilon(double r) const {
    if (sharp_radius > 0.0) return r < sharp_radius ? inner : outer;
    const double g = density(r);
    if (g < 0.001) return outer;
    if (g >= cutoff) return inner;
    return inner + (outer - inner) * std::exp(-a * g);
  }
  // Where the density falls to g.
  double radius_at(double g) const { return std::sqrt(std::log(prefactor / g) / width); }
  // The span where the dielectric changes: inner inside it, outer beyond.
  double inner_edge() const { return sharp_radius > 0.0 ? sharp_radius - 0.05 : radius_at(cutoff); }
  double outer_edge() const { return sharp_radius > 0.0 ? sharp_radius + 0.05 : radius_at(0.001); }
};

// Reaction-field energy (kT) of a charge q at distance r0 from the atom's
// centre, inside the region where the dielectric is still the inner one.
// Each multipole l: the solution that decays outside is carried inwards
// through the profile (w = eps r^2 y'), then split into the inner region's
// r^-(l+1) and r^l parts; their ratio is the reaction coefficient.
double model_reaction_energy(const GaussianProfile& p, double q, double r0) {
  const double r_in = p.inner_edge();
  const double r_out = p.outer_edge();
  const int steps = 40000;
  const double h = (r_in - r_out) / steps;  // negative: inwards
  double potential = 0.0;
  for (int l = 0; l <= 30; ++l) {
    const double ll = l * (l + 1.0);
    double y = std::pow(r_out, -(l + 1.0));
    double w = -p.outer * (l + 1.0) * std::pow(r_out, -static_cast<double>(l));
    double r = r_out;
    auto dy = [&](double rr, double ww) { return ww / (p.epsilon(rr) * rr * rr); };
    auto dw = [&](double rr, double yy) { return ll * p.epsilon(rr) * yy; };
    for (int s = 0; s < steps; ++s) {
      const double k1y = dy(r, w), k1w = dw(r, y);
      const double k2y = dy(r + h / 2, w + h / 2 * k1w), k2w = dw(r + h / 2, y + h / 2 * k1y);
      const double k3y = dy(r + h / 2, w + h / 2 * k2w), k3w = dw(r + h / 2, y + h / 2 * k2y);
      const double k4y = dy(r + h, w + h * k3w), k4w = dw(r + h, y + h * k3y);
      y += h / 6 * (k1y + 2 * k2y + 2 * k3y + k4y);
      w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
      r += h;
    }
    const double alpha = (p.inner * l * r * y - w) * std::pow(r, l) / (p.inner * (2 * l + 1.0));
    const double beta = (y - alpha * std::pow(r, -(l + 1.0))) * std::pow(r, -static_cast<double>(l));
    const double term = std::pow(r0, 2.0 * l) * beta / alpha;
    potential += q / p.inner * term;
    if (l > 0 && std::fabs(term) < 1e-9 * std::fabs(potential)) break;
  }
  return 0.5 * q * kCoulomb * potential;
}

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
  EXPECT_NEAR(salted - plain, debye_hueckel, 0.1 * std::fabs(debye_hueckel)) << plain << " " << salted;
}

}  // namespace
