// The grid forces against the solve they come from: each component matches
// the central difference of the solve's E - Eu as the atom moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/object/qel_variables.h"

namespace {

using qel_testing::PbSolveTest;
using qel_testing::solve_script;
using qel_testing::test_atom;

constexpr float kStep = 0.01F;  // Angstrom

class GridForcesSolveTest : public PbSolveTest {
 protected:
  // The grid is held on one lattice (synchronised to the origin), so that
  // moving an atom changes the energy and not the grid. The forces are the
  // ones the solve appends to the object.
  float energy_with(const std::vector<test_atom>& atoms, const std::string& extra) {
    load_atoms(atoms);
    fresh_state();
    vq_clear_qel_forces(qel_);
    const auto r = run(solve_script(2.0F, 80.0F, 0.5F, 14.0F,
                                    "center: synchvalues=0.0 0.0 0.0\naction: forces\n" + extra,
                                    "action: solve, convergence=0.000001, iterations=100\n"));
    EXPECT_EQ(r.result, 1) << r.out;
    return reaction_energy();
  }

  std::vector<float> appended_forces() const {
    std::vector<float> out(static_cast<std::size_t>(vq_get_qel_forces_count(qel_)), 0.0F);
    for (std::size_t k = 0; k < out.size(); ++k) vq_get_qel_forces_element(&out[k], static_cast<int>(k), qel_);
    return out;
  }
};

// With the look-up on, the solve reports E - Eu and its gradient (the
// quadratic kind takes the look-up's gradient off, the linear kind leaves
// the lattice self potential out itself); with it off, E and its gradient.
TEST_F(GridForcesSolveTest, ForcesAreTheGradientOfTheReportedEnergy) {
  const std::vector<test_atom> molecule{
      {0.3F, 0.1F, -0.2F, 1.7F, 0.8F}, {1.6F, 0.4F, 0.3F, 1.5F, -0.6F}, {-0.9F, 1.2F, 0.2F, 1.6F, 0.4F}};
  struct Case {
    const char* extra;
    int lookup_forces;
  };
  const Case cases[] = {
      {"", 1},  // linear, midpoint model (B = 0)
      {"grid: interpolation=quadratic\n", 1},
      {"grid: interpolation=quadratic\n", 0},
      {"dielectric model: gaussian exponential, exponential factor=9.15, interpolation_method=0.5\n", 1},
  };
  struct Move {
    int atom;
    int axis;
  };
  for (const Case& c : cases) {
    vq_set_qel_lookup_forces(c.lookup_forces, qel_);
    energy_with(molecule, c.extra);
    const std::vector<float> forces = appended_forces();
    ASSERT_EQ(forces.size(), 3 * molecule.size()) << c.extra;
    for (const Move m : {Move{0, 0}, Move{1, 1}, Move{2, 2}, Move{1, 0}}) {
      std::vector<test_atom> plus = molecule;
      std::vector<test_atom> minus = molecule;
      const auto coordinate = [&](test_atom& a) -> float& { return m.axis == 0 ? a.x : m.axis == 1 ? a.y : a.z; };
      coordinate(plus[static_cast<std::size_t>(m.atom)]) += kStep;
      coordinate(minus[static_cast<std::size_t>(m.atom)]) -= kStep;
      const double difference = (energy_with(plus, c.extra) - energy_with(minus, c.extra)) / (2.0 * kStep);
      EXPECT_NEAR(forces[static_cast<std::size_t>(3 * m.atom + m.axis)], difference,
                  0.05 * std::fabs(difference) + 0.05)
          << c.extra << c.lookup_forces << " atom " << m.atom << " axis " << m.axis;
    }
  }
}

TEST_F(GridForcesSolveTest, TheForcesMacrosModelAndBoundaryGiveTheGradientToo) {
  // The engine's road: the exponential model with its fitted A and B, the
  // quadratic kind, a dipolar boundary; an ion pair and a neutral atom.
  const std::vector<test_atom> molecule{
      {0.0F, 0.0F, 0.0F, 1.2F, 1.0F}, {2.9F, 0.4F, 0.0F, 1.9F, -1.0F}, {1.2F, 2.6F, 0.5F, 1.7F, 0.0F}};
  const std::string extra = "dielectric model: gaussian exponential\ngrid: interpolation=quadratic\nboundary=dipolar\n";
  energy_with(molecule, extra);
  const std::vector<float> forces = appended_forces();
  ASSERT_EQ(forces.size(), 9U);
  for (int atom = 0; atom < 3; ++atom) {
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<test_atom> plus = molecule;
      std::vector<test_atom> minus = molecule;
      const auto coordinate = [&](test_atom& a) -> float& { return axis == 0 ? a.x : axis == 1 ? a.y : a.z; };
      coordinate(plus[static_cast<std::size_t>(atom)]) += kStep;
      coordinate(minus[static_cast<std::size_t>(atom)]) -= kStep;
      const double difference = (energy_with(plus, extra) - energy_with(minus, extra)) / (2.0 * kStep);
      EXPECT_NEAR(forces[static_cast<std::size_t>(3 * atom + axis)], difference, 0.05 * std::fabs(difference) + 0.05)
          << "atom " << atom << " axis " << axis;
    }
  }
}

TEST_F(GridForcesSolveTest, ANeutralMoleculeFeelsNoNetForce) {
  // Moving the whole molecule changes the reaction energy only through the
  // grid's own graininess.
  const std::vector<test_atom> molecule{
      {0.3F, 0.1F, -0.2F, 1.7F, 0.8F}, {1.6F, 0.4F, 0.3F, 1.5F, -0.6F}, {-0.9F, 1.2F, 0.2F, 1.6F, -0.2F}};
  energy_with(molecule, "grid: interpolation=quadratic\n");
  const std::vector<float> forces = appended_forces();
  ASSERT_EQ(forces.size(), 9U);
  for (int axis = 0; axis < 3; ++axis) {
    float net = 0.0F;
    float largest = 0.0F;
    for (int atom = 0; atom < 3; ++atom) {
      net += forces[static_cast<std::size_t>(3 * atom + axis)];
      largest = std::max(largest, std::fabs(forces[static_cast<std::size_t>(3 * atom + axis)]));
    }
    EXPECT_LT(std::fabs(net), 0.05F * largest) << axis;
  }
}

}  // namespace
