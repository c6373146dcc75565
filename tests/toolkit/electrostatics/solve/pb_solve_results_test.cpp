// What a finished solve hands on: the solvation energy to the object for the
// two macros that ask for it, result files, atom potentials, a potential
// grid and forces.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/grids/object/grid_object.h"

namespace {

using qel_testing::contains;
using qel_testing::PbSolveTest;
using qel_testing::solve_script;

// Loads two atoms of opposite sign, +0.6 and -0.4, before each test. The atom potential test
// relies on atom 0 being the positive one.
class PbSolveResultsTest : public PbSolveTest {
 protected:
  void SetUp() override {
    PbSolveTest::SetUp();
    load_atoms({{0.2F, 0.1F, 0.0F, 1.8F, 0.6F}, {2.3F, -0.2F, 0.1F, 1.6F, -0.4F}});
  }
  // Each test here solves the same system: dielectrics 1 and 80, spacing 0.5, and at most 30
  // iterations with a convergence limit of 0.001.
  std::string script(const std::string& extra = "") const {
    return solve_script(1.0F, 80.0F, 0.5F, 10.0F, extra, "action: solve, convergence=0.001, iterations=30\n");
  }
};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(PbSolveResultsTest, OnlyTheSolvationAndForcesMacrosAppendTheEnergy) {
  struct row {
    const char* macro;
    int appended;
  };
  for (const row& x : {row{"solvation", 1}, row{"forces", 1}, row{"run", 0}, row{"", 0}}) {
    fresh_state();
    // Energies are appended to the object, so the list is cleared before each run. The count
    // checked below then belongs to this macro alone.
    vq_clear_qel_solvation_energy(qel_);
    state_->macro_name = x.macro;
    ASSERT_EQ(run(script()).result, 1) << x.macro;
    ASSERT_EQ(vq_get_qel_solvation_energy_count(qel_), x.appended) << x.macro;
    if (x.appended == 0) continue;
    float value = 0.0F;
    ASSERT_EQ(vq_get_qel_solvation_energy_element(&value, 0, qel_), 1);
    EXPECT_FLOAT_EQ(value, reaction_energy()) << x.macro;
  }
}

TEST_F(PbSolveResultsTest, ResultFilesGainOneLinePerSolve) {
  vlt_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // Both passes write to the same two paths. The second must append to what the first left rather
  // than start the file again.
  for (int pass = 0; pass < 2; ++pass) {
    fresh_state();
    state_->solvation_file_on = 1;
    state_->solvation_file = dir / "solvation.txt";
    state_->grid_energy_file_on = 1;
    state_->grid_energy_file = dir / "energy.txt";
    const auto r = run(script());
    ASSERT_EQ(r.result, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "write solvation result ")) << r.out;
  }
  const std::string solvation = file_text(dir / "solvation.txt");
  char expected[32];
  std::snprintf(expected, sizeof expected, "%12.5f\n", static_cast<double>(reaction_energy()));
  // "%12.5f\n" gives 13 bytes for a value that fits its 12 columns, so two solves leave 26. The
  // size proves two lines, while ends_with compares just the last one.
  EXPECT_EQ(solvation.size(), 2 * std::string(expected).size()) << solvation;
  EXPECT_TRUE(solvation.ends_with(expected)) << solvation;
  std::snprintf(expected, sizeof expected, "%12.5f\n", static_cast<double>(state_->last_grid_energy));
  EXPECT_TRUE(file_text(dir / "energy.txt").ends_with(expected));
}

TEST_F(PbSolveResultsTest, AtomPotentialsAndThePotentialGridReachTheObject) {
  // A key set to 0 still counts: the run reads whether it is set.
  vq_set_qel_make_atom_potentials(0, qel_);
  // As with the atom potentials, setting the key is the request and its value 0 does not cancel
  // it.
  vq_set_qel_make_potential_grid(0, qel_);
  ASSERT_EQ(run(script()).result, 1);
  ASSERT_EQ(vq_get_qel_atom_potential_count(qel_), 2);
  float potential = 0.0F;
  ASSERT_EQ(vq_get_qel_atom_potential_element(&potential, 0, qel_), 1);
  // The positive atom sits in its own positive potential.
  EXPECT_GT(potential, 0.0F);
  ASSERT_EQ(vq_get_qel_potential_grid_count(qel_), 1);
  int grid = 0;
  // The object hands back the number of a grid object, and the dimension and values are then read
  // through that number.
  ASSERT_EQ(vq_get_qel_potential_grid_element(&grid, 0, qel_), 1);
  int nx = 0;
  ASSERT_EQ(vq_get_grid_x_dimension(&nx, grid), 1);
  EXPECT_EQ(nx, state_->grid.nx);
  float value = 0.0F;
  const plain_grid& g = state_->grid;
  // Node index with x running fastest, then y, then z. With 21 nodes a side the middle node is 10
  // + 21 * (10 + 21 * 10) = 4630.
  const int centre = g.nx / 2 + g.nx * (g.ny / 2 + g.ny * (g.nz / 2));
  ASSERT_EQ(vq_get_grid_floats_element(&value, centre, grid), 1);
  // Exact equality is meant, since the grid object should hold the solver's own values and not
  // recomputed ones.
  EXPECT_EQ(value, g.values[centre]);
}

}  // namespace
