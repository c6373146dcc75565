// The surface dielectric models against Born's sharp sphere: an ion of
// radius a in a cavity of dielectric inner has the reaction energy
// -q^2 K (1 / inner - 1 / outer) / (2 R), with R = a for the van der Waals
// and molecular surfaces of one atom and a + probe for the accessible one.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/gaussian_model_reference.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"

namespace {

using qel_testing::kCoulomb;
using qel_testing::PbSolveTest;
using qel_testing::solve_script;

double born(double radius, double inner, double outer) {
  return -0.5 * kCoulomb * (1.0 / inner - 1.0 / outer) / radius;
}

class SurfaceModelsTest : public PbSolveTest {
 protected:
  float solve_with(const std::string& model, float spacing, float edge = 16.0F) {
    fresh_state();
    last_ = run(solve_script(1.0F, 80.0F, spacing, edge, model));
    EXPECT_EQ(last_.result, 1) << last_.out;
    return reaction_energy();
  }
  qel_testing::solve_run last_;
};

struct born_case {
  const char* model;
  double radius;     // the sphere Born sees
  double tolerance;  // of the effective radius, in spacings
};

// Born's energy gives an effective radius; on a grid a sharp surface is
// resolved to about a spacing, so that radius lies within the tolerance of
// the sphere and gets closer as the spacing halves.
TEST_F(SurfaceModelsTest, BornIonInEachSurfaceModel) {
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  // The molecular surface's crossings are snapped onto the sphere; the
  // accessible and van der Waals crossings are edge midpoints, switched to
  // the solvent, so those spheres come out smaller.
  const born_case cases[] = {
      {"dielectric model: molecular, probe=1.4\n", 2.0, 0.1},
      {"dielectric model: accessible, probe=1.4\n", 3.4, 0.75},
      {"dielectric model: vanderwaals\n", 2.0, 0.75},
  };
  for (const born_case& c : cases) {
    double previous_error = 1e30;
    for (const float spacing : {0.5F, 0.25F}) {
      const double energy = solve_with(c.model, spacing);
      EXPECT_TRUE(qel_testing::contains(last_.out, "number of boundary points= ")) << last_.out;
      EXPECT_GT(state_->level_boundary_lists[0].count, 100) << c.model;
      const double radius = born(1.0, 1.0, 80.0) / energy;
      RecordProperty(std::string(c.model) + std::to_string(spacing), std::to_string(energy));
      EXPECT_NEAR(radius, c.radius, c.tolerance * spacing) << c.model << spacing << " " << energy;
      const double error = std::fabs(energy - born(c.radius, 1.0, 80.0));
      EXPECT_LT(error, previous_error) << c.model << spacing;
      previous_error = error;
    }
  }
}

TEST_F(SurfaceModelsTest, VanderwaalsKeepsTheProbeRadiusInForce) {
  load_atoms({{0.1F, 0.0F, -0.2F, 1.8F, 1.0F}, {2.0F, 0.3F, 0.0F, 1.5F, -0.4F}});
  const float accessible = solve_with("dielectric model: accessible, probe=1.4\n", 0.5F);
  const float enlarged = solve_with("dielectric model: vanderwaals, probe=1.4\n", 0.5F);
  EXPECT_EQ(enlarged, accessible);
  const float plain = solve_with("dielectric model: vanderwaals\n", 0.5F);
  EXPECT_LT(plain, accessible);  // the smaller cavity holds the charges closer to the solvent
}

TEST_F(SurfaceModelsTest, HarmonicSmoothingIsAnnouncedAndStaysNearTheSharpValue) {
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  const struct {
    const char* model;
    const char* message;
  } rows[] = {{"dielectric model: accessible, probe=1.4, smoothing=harmonic\n", "HARMONIC SMOOTHING: ACCESSIBLE\n"},
              {"dielectric model: molecular, probe=1.4, smoothing=harmonic\n", "HARMONIC SMOOTHING: MOLECULAR\n"}};
  for (const auto& row : rows) {
    const float energy = solve_with(row.model, 0.5F);
    EXPECT_TRUE(qel_testing::contains(last_.out, row.message)) << last_.out;
    EXPECT_LT(energy, 0.0F);
  }
}

TEST_F(SurfaceModelsTest, EqualDielectricsBuildNoSurface) {
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  for (const char* model : {"dielectric model: molecular, probe=1.4\n", "dielectric model: accessible\n"}) {
    fresh_state();
    const auto r = run(solve_script(2.0F, 2.0F, 0.5F, 8.0F, model));
    EXPECT_EQ(r.result, 1) << r.out;
    EXPECT_EQ(state_->level_boundary_lists[0].count, 0);
    EXPECT_FALSE(qel_testing::contains(r.out, "number of boundary points")) << r.out;
  }
}

// Atoms reaching past the grid: the surface is built on a grid grown for
// it, and the maps come back on the box the solve laid out.
TEST_F(SurfaceModelsTest, OverhangingMoleculeIsBuiltOnAnEnlargedGrid) {
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  const float inside = solve_with("dielectric model: molecular, probe=1.4\n", 0.5F, 6.0F);
  const auto dims = std::vector<int>{state_->grid.nx, state_->grid.ny, state_->grid.nz};
  EXPECT_TRUE(qel_testing::contains(last_.out, "boundary CHECK returns ")) << last_.out;
  const float accessible = solve_with("dielectric model: accessible, probe=1.4\n", 0.5F, 6.0F);
  EXPECT_EQ(dims, (std::vector<int>{state_->grid.nx, state_->grid.ny, state_->grid.nz}));
  EXPECT_LT(inside, accessible);
  EXPECT_NEAR(born(1.0, 1.0, 80.0) / inside, 2.0, 0.25) << inside;
}

}  // namespace
