// The binding macro on two ions: the target ion read from a file, the
// ligand ion as the run's molecule. Energies are checked against the Coulomb
// law in a uniform medium and against three direct solves with a dielectric
// contrast.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/solve/qel_binding_solve_steps.h"
#include "toolkit/foundation/objects/file_registry.h"

namespace {

using qel_testing::contains;
using qel_testing::solve_script;
using qel_testing::test_atom;

constexpr float kCoulombFactor = 560.737F;

// One delphi ATOM line: coordinates, radius and charge in fixed columns.
std::string delphi_line(const test_atom& a) {
  char line[128];
  std::snprintf(line, sizeof line, "ATOM      1 NA   ION A   1    %8.3f%8.3f%8.3f %6.2f %6.3f\nEND\n",
                static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z),
                static_cast<double>(a.radius), static_cast<double>(a.charge));
  return line;
}

std::string binding_script(float inner, float outer, const std::string& extra = "") {
  return "input: target atoms file=t.pdb, format=delphi\n" + extra +
         solve_script(inner, outer, 0.5F, 20.0F, "", "macro: binding\n");
}

class QelBindingMacroTest : public qel_testing::PbSolveTest {
 protected:
  void SetUp() override {
    PbSolveTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    close_all_registered();
    ::chdir(back_.c_str());
    PbSolveTest::TearDown();
  }

  void ions(const test_atom& target, const test_atom& ligand) {
    vlt_test::writeFile("t.pdb", delphi_line(target));
    load_atoms({ligand});
  }

  static float element(int (*get)(float*, int, int), int index, int handle) {
    float value = -1.0F;
    EXPECT_EQ(get(&value, index, handle), 1);
    return value;
  }

  std::string back_ = std::filesystem::current_path().string();
  vlt_test::TempDir dir_;
};

// In a uniform medium the desolvation part vanishes and the binding energy
// is the Coulomb energy of the pair in that medium.
TEST_F(QelBindingMacroTest, UniformMediumGivesTheCoulombEnergy) {
  const float eps = 4.0F;
  for (const float d : {5.0F, 7.0F, 9.0F}) {
    SCOPED_TRACE(d);
    fresh_state();
    vq_clear_qel_desolvation_penalty(qel_);
    vq_clear_qel_coloumbic_interaction(qel_);
    ions({0.0F, 0.0F, 0.0F, 2.0F, 1.0F}, {d, 0.0F, 0.0F, 2.0F, -1.0F});
    const auto r = run(binding_script(eps, eps));
    ASSERT_EQ(r.result, 1) << r.out;
    for (const char* step : {"FOCUSSING CALCULATION\n", "TARGET CALCULATION\n", "LIGAND CALCULATION\n",
                             "COURSE COMPLEX CALCULATION\n", "FINE COMPLEX CALCULATION\n", "end of macro -> binding\n"})
      EXPECT_TRUE(contains(r.out, step)) << step;
    const float analytic = -kCoulombFactor / (eps * d);
    ASSERT_EQ(vq_get_qel_desolvation_penalty_count(qel_), 1);
    const float desolvation = element(vq_get_qel_desolvation_penalty_element, 0, qel_);
    const float coulomb = element(vq_get_qel_coloumbic_interaction_element, 0, qel_);
    EXPECT_NEAR(coulomb, analytic, 1e-3F * std::fabs(analytic));
    EXPECT_NEAR(desolvation, 0.0F, 0.05F * std::fabs(analytic)) << r.out;
    EXPECT_EQ(state_->atoms, atoms_.data());
    EXPECT_EQ(state_->atom_count, 1);
  }
}

// With a contrast the desolvation part is the reaction energy of the
// complex less those of its two partners, each from a solve of its own.
TEST_F(QelBindingMacroTest, DesolvationMatchesThreeDirectSolves) {
  const test_atom target{0.0F, 0.0F, 0.0F, 2.0F, 1.0F};
  const test_atom ligand{4.5F, 0.0F, 0.0F, 2.0F, 1.0F};
  for (const std::string model : {"dielectric model=molecular\n", "dielectric model: gaussian exponential\n"}) {
    SCOPED_TRACE(model);
    const std::string direct = solve_script(2.0F, 80.0F, 0.5F, 20.0F, model);
    float reaction[3] = {0.0F, 0.0F, 0.0F};
    const std::vector<std::vector<test_atom>> sets = {{target, ligand}, {target}, {ligand}};
    for (std::size_t s = 0; s < sets.size(); ++s) {
      load_atoms(sets[s]);
      fresh_state();
      ASSERT_EQ(run(direct).result, 1);
      reaction[s] = reaction_energy();
    }
    const float expected = reaction[0] - reaction[1] - reaction[2];
    fresh_state();
    vq_clear_qel_desolvation_penalty(qel_);
    vq_clear_qel_coloumbic_interaction(qel_);
    ions(target, ligand);
    const auto r = run(binding_script(2.0F, 80.0F, model));
    ASSERT_EQ(r.result, 1) << r.out;
    const float desolvation = element(vq_get_qel_desolvation_penalty_element, 0, qel_);
    const float coulomb = element(vq_get_qel_coloumbic_interaction_element, 0, qel_);
    EXPECT_NEAR(desolvation, expected, 0.05F * std::fabs(expected)) << r.out;
    // Water screens most of the repulsion of the two like ions.
    EXPECT_GT(desolvation + coulomb, 0.0F);
    EXPECT_LT(desolvation + coulomb, 0.25F * coulomb);
    // The Gaussian density of the complex comes from the two saved ones.
    EXPECT_EQ(contains(r.out, "making grid from saved pair\n"), model.find("gaussian") != std::string::npos);
  }
}

// The value printed after a label, as the report prints it.
float printed_value(const std::string& out, const std::string& label) {
  const std::size_t at = out.rfind(label);
  if (at == std::string::npos) return NAN;
  return std::strtof(out.c_str() + at + label.size(), nullptr);
}

// One line per ligand in the "bind" result file: total, desolvation and
// Coulombic energy in "%12.5f" columns, and the docking score with docking.
// A "bind" result file also turns on the sub-grid complex step.
TEST_F(QelBindingMacroTest, ResultFileGetsOneLinePerLigand) {
  ions({0.0F, 0.0F, 0.0F, 2.0F, 1.0F}, {6.0F, 0.0F, 0.0F, 2.0F, -1.0F});
  const std::string script = binding_script(4.0F, 4.0F, "output: result file=bind.txt, type=bind\n");
  const auto first = run(script);
  ASSERT_EQ(first.result, 1) << first.out;
  EXPECT_TRUE(contains(first.out, "FINE SUB GRID COMPLEX CALCULATION\n"));
  EXPECT_TRUE(contains(first.out, "writing binding energy result to file bind.txt\n"));
  const float total = printed_value(first.out, "TOTAL ELECTROSTATIC BINDING ENERGY= ");
  const float desolvation = printed_value(first.out, "DESOLVATION ENERGY= ");
  const float coulomb = printed_value(first.out, "COULOMBIC INTERACTION ENERGY= ");
  EXPECT_NEAR(desolvation, 0.0F, 0.05F * std::fabs(coulomb));
  char line[80];
  std::snprintf(line, sizeof line, "%12.5f %12.5f %12.5f\n", static_cast<double>(total),
                static_cast<double>(desolvation), static_cast<double>(coulomb));
  EXPECT_EQ(vlt_test::readFile("bind.txt"), line);

  // Docking mode 3: both switches on, the score after the total and a fourth column.
  ASSERT_EQ(vq_set_qel_docking_mode(3, qel_), 1);
  fresh_state();
  const auto docked = run(script);
  ASSERT_EQ(docked.result, 1) << docked.out;
  const std::size_t total_at = docked.out.find("TOTAL ELECTROSTATIC BINDING ENERGY= ");
  EXPECT_LT(total_at, docked.out.find("GAUSSIAN DOCKING SCORE= "));
  EXPECT_EQ(vq_get_qel_gaussian_docking_function_count(qel_), 1);
  const std::string text = vlt_test::readFile("bind.txt");
  ASSERT_EQ(text.size(), 39U + 52U) << text;
  const float score = element(vq_get_qel_gaussian_docking_function_element, 0, qel_);
  std::snprintf(line, sizeof line, " %12.5f\n", static_cast<double>(score));
  EXPECT_EQ(text.substr(39 + 38), line);
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// In a list loop only the first ligand runs the target solves; every later
// one starts at the ligand step against the same target potentials.
TEST_F(QelBindingMacroTest, ListOfLigandsSharesTheTargetSolves) {
  const float eps = 4.0F;
  const float separations[3] = {5.0F, 6.5F, 8.0F};
  vlt_test::writeFile("t.pdb", delphi_line({0.0F, 0.0F, 0.0F, 2.0F, 1.0F}));
  std::string names;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "l" + std::to_string(i) + ".pdb";
    vlt_test::writeFile(name, delphi_line({0.0F, separations[i], 0.0F, 2.0F, -1.0F}));
    names += name + "\n";
  }
  vlt_test::writeFile("list.txt", names);
  const auto r = run("input: target atoms file=t.pdb, format=delphi\n"
                     "input: list of atoms file=list.txt, format=delphi\n" +
                     solve_script(eps, eps, 0.5F, 20.0F, "", "flow: dolist\nmacro: binding\nflow: endlist\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "FOCUSSING CALCULATION\n"), 1);
  EXPECT_EQ(occurrences(r.out, "TARGET CALCULATION\n"), 1);
  EXPECT_EQ(occurrences(r.out, "LIGAND CALCULATION\n"), 3);
  EXPECT_EQ(occurrences(r.out, "FINE COMPLEX CALCULATION\n"), 3);
  ASSERT_EQ(vq_get_qel_desolvation_penalty_count(qel_), 3);
  for (int i = 0; i < 3; ++i) {
    const float analytic = -kCoulombFactor / (eps * separations[i]);
    EXPECT_NEAR(element(vq_get_qel_coloumbic_interaction_element, i, qel_), analytic, 1e-3F * std::fabs(analytic));
    EXPECT_NEAR(element(vq_get_qel_desolvation_penalty_element, i, qel_), 0.0F, 0.05F * std::fabs(analytic));
  }
}

TEST_F(QelBindingMacroTest, MissingOrUnchargedPartnersComputeNothing) {
  // Without a target the macro ends at once.
  load_atoms({{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}});
  auto r = run(solve_script(4.0F, 4.0F, 0.5F, 20.0F, "", "macro: binding\n"));
  EXPECT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "no target atoms for binding calculation found!\nleaving binding macro\n"));
  EXPECT_FALSE(contains(r.out, "Solve PB"));
  EXPECT_EQ(vq_get_qel_desolvation_penalty_count(qel_), 0);

  // An uncharged ligand reports zeros after the target solves, without a
  // solve of its own, and the run's molecule is the ligand again.
  fresh_state();
  ions({0.0F, 0.0F, 0.0F, 2.0F, 1.0F}, {6.0F, 0.0F, 0.0F, 2.0F, 0.0F});
  r = run(binding_script(4.0F, 4.0F));
  EXPECT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "no ligand atoms/charges for binding calculation found!\nskipping to next in list\n"));
  EXPECT_FALSE(contains(r.out, "COURSE COMPLEX CALCULATION"));
  EXPECT_TRUE(contains(r.out, "DESOLVATION ENERGY= 0.000000\nCOULOMBIC INTERACTION ENERGY= 0.000000\n"));
  ASSERT_EQ(vq_get_qel_desolvation_penalty_count(qel_), 1);
  EXPECT_EQ(element(vq_get_qel_coloumbic_interaction_element, 0, qel_), 0.0F);
  EXPECT_EQ(state_->atoms, atoms_.data());
  EXPECT_EQ(state_->ligand_step_on, 0);
  EXPECT_EQ(state_->solve_count, 0);
}

// The ligand's charge list is kept from the memory table; a list that is
// not the table's cannot be copied and the process ends with status 11.
TEST_F(QelBindingMacroTest, FailedLigandChargeCopyEndsTheProcess) {
  grid_charge_entry entries[2]{};
  vlt::toolkit::qel_run_state& state = *state_;
  state.ligand_step_on = 1;
  state.level_charge_arrays[0].entries = entries;
  state.level_charge_arrays[0].count = 2;
  state.level_charge_arrays[0].even_count = 1;
  EXPECT_EXIT(vlt::toolkit::keep_ligand_charge_list(qel_, state), ::testing::ExitedWithCode(11), "");
}

}  // namespace
