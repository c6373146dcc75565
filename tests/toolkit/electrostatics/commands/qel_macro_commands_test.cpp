#include "toolkit/electrostatics/commands/qel_command_interpreter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/object/qel_variables.h"

namespace {

using qel_testing::solve_script;
using qel_testing::test_atom;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Every part, each found behind the one before.
bool in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::istringstream in(vlt_test::readFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The numbers at the end of a line of "r_r_energies".
std::vector<float> trailing_numbers(const std::string& line, std::size_t count) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<float> numbers;
  for (std::size_t k = words.size() - count; k < words.size(); ++k) numbers.push_back(std::stof(words[k]));
  return numbers;
}

// One charged atom at the centroid: a rotation about the centroid leaves
// every solve the same, so the moves' energies agree exactly.
const std::vector<test_atom> kOneIon = {{0, 0, 0, 2.0F, 1.0F}};

class QelMacroCommandsTest : public qel_testing::PbSolveTest {
 protected:
  void SetUp() override {
    PbSolveTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(::getcwd(home_, sizeof home_), home_);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(home_), 0);
    PbSolveTest::TearDown();
  }

  std::string energies_file() const { return dir_ / "r_r_energies"; }

  vlt_test::TempDir dir_;
  char home_[4096] = {};
};

// A small grid around the ion; the macro lines go where the solve would.
std::string macro_script(const std::string& macros) { return solve_script(2.0F, 80.0F, 1.0F, 16.0F, "", macros); }

TEST_F(QelMacroCommandsTest, MacrosRunTheirStepsAndWriteTheirEnergies) {
  struct row {
    const char* name;
    std::string macros;
    std::vector<std::string> in_order;
    std::vector<std::pair<std::string, std::size_t>> counted;
    std::size_t energy_lines;
  };
  const std::vector<row> rows = {
      {"test",
       "macro: test\n",
       {"macro item: macro test step: 1\n", "memory table member array", "macro test step: 2\n",
        "spacing, which is 0.250000\n", "macro test step: 3\n", "memory table member array",
        "macro test step: 4\n", "end of macro -> test\n"},
       {{"end of macro", 1}},
       0},
      {"random rotations",
       "macro: random rotations=3\n",
       {"macro random, step: 1\n", "Solve after random rotation!\n", "macro random, step: 2\n",
        "macro random, step: 3\n", "macro random, step: 4\n", "Average/Std/high/low energy ",
        "written to file: r_r_energies\n", "end of macro random\n"},
       {{"Solve after random rotation!\n", 3}, {"Solve PB", 3}, {"macro random, step: 5", 0}},
       1},
      {"random translations",
       "macro: random translations=2\n",
       {"Random Translations turned on!\n", "Solve after random translation!\n", "TRANSLATING BY RANDOM AMOUNT",
        "Solve after random translation!\n", "TRANSLATING BY RANDOM AMOUNT", "end of macro random\n"},
       {{"Solve PB", 2}, {"TRANSLATING BY RANDOM AMOUNT", 2}, {"random rotation", 0}},
       1},
      {"duplex",
       "macro: duplex random=2\n",
       {"Solve after random rotation!\n", "Solve PB", "Solve after half cube translation!\n", "Solve PB",
        "Solve after random rotation!\n", "Solve PB", "Solve after half cube translation!\n", "Solve PB",
        "macro duplex, step: 5\n", "written to file: r_r_energies\n", "end of macro duplex\n"},
       {{"Solve PB", 4}},
       1},
      {"two macros one after the other",
       "macro: test\nmacro: random rotations=1\n",
       {"macro test step: 4\n", "end of macro -> test\n", "macro random, step: 1\n", "macro random, step: 2\n",
        "end of macro random\n"},
       {{"Solve PB", 1}},
       1},
      {"no random move writes no line",
       "macro: random rotations=0\n",
       {"macro random, step: 1\n", "no random moves, nothing written to file: r_r_energies\n",
        "end of macro random\n"},
       {{"Solve PB", 0}},
       0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    std::remove(energies_file().c_str());
    fresh_state();
    load_atoms(kOneIon);
    const qel_testing::solve_run r = run(macro_script(c.macros));
    EXPECT_EQ(r.result, 1) << r.out;
    EXPECT_TRUE(in_order(r.out, c.in_order)) << r.out;
    for (const auto& [part, n] : c.counted) EXPECT_EQ(occurrences(r.out, part), n) << part;
    EXPECT_EQ(state_->macro_step, 0);
    EXPECT_EQ(state_->random_translation_on, 0);
    EXPECT_EQ(file_lines(energies_file()).size(), c.energy_lines);
  }
}

// The ion's energy does not change under rotation, so the three moves give
// deviation 0 and low = mean = high = the energy of one direct solve of the
// same settings; the label is the file of the last input or output command.
TEST_F(QelMacroCommandsTest, RandomRotationsOfAnIonAgreeWithADirectSolve) {
  load_atoms(kOneIon);
  ASSERT_EQ(run(macro_script("action: solve, iterations=10\n")).result, 1);
  const float direct = reaction_energy();
  ASSERT_NE(direct, 0.0F);

  fresh_state();
  state_->command_file = "ion.pdb";
  ASSERT_EQ(run(macro_script("macro: random rotations=3\n")).result, 1);
  const std::vector<std::string> lines = file_lines(energies_file());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].substr(0, 22), "ion.pdb               ");
  const std::vector<float> v = trailing_numbers(lines[0], 4);  // mean, deviation, low, high
  EXPECT_NEAR(v[0], direct, 1e-4F * std::fabs(direct));
  EXPECT_NEAR(v[1], 0.0F, 1e-5F);
  EXPECT_FLOAT_EQ(v[2], v[3]);
  EXPECT_EQ(state_->move_count, 3);
}

// Each pair averages a solve and a half-cube shifted one; both pairs start
// from the same layout, so they agree and the deviation is 0.
TEST_F(QelMacroCommandsTest, DuplexAveragesItsSolvesInPairs) {
  load_atoms(kOneIon);
  ASSERT_EQ(run(macro_script("macro: duplex random=2\n")).result, 1);
  const std::vector<std::string> lines = file_lines(energies_file());
  ASSERT_EQ(lines.size(), 1U);
  const std::vector<float> v = trailing_numbers(lines[0], 4);
  EXPECT_NEAR(v[1], 0.0F, 1e-4F * std::fabs(v[0]));
  EXPECT_NEAR(v[2], v[0], 1e-4F * std::fabs(v[0]));
  EXPECT_NEAR(v[3], v[0], 1e-4F * std::fabs(v[0]));
}

// A macro inside a list loop restarts at step 1 for every molecule; the
// label is the molecule's file name from its last "/" on.
TEST_F(QelMacroCommandsTest, AMacroInAListLoopRunsOncePerMolecule) {
  load_atoms({{0, 0, 0, 2.0F, 1.0F}, {30, 0, 0, 2.0F, 1.0F}});
  std::vector<char> names;
  for (const char* name : {"lists/a.pdb", "b.pdb"}) names.insert(names.end(), name, name + std::strlen(name) + 1);
  std::vector<std::int32_t> positions = {0, 12};
  std::vector<std::int32_t> ends = {1, 2};
  state_->atom_count = 1;
  state_->file_list_count = 2;
  state_->file_list_text = names.data();
  state_->file_list_pos = positions.data();
  state_->list_atom_ends = ends.data();
  const qel_testing::solve_run r = run(macro_script("flow:dolist\nmacro: random rotations=1\nflow:endlist\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "macro random, step: 1\n"), 2U);
  EXPECT_EQ(occurrences(r.out, "using null to copy \n"), 1U);
  const std::vector<std::string> lines = file_lines(energies_file());
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].substr(0, 22), "/a.pdb                ");
  EXPECT_EQ(lines[1].substr(0, 22), "b.pdb                 ");
}

TEST_F(QelMacroCommandsTest, AnEnergiesFileThatCannotBeOpenedLosesTheLineNotTheRun) {
  ASSERT_TRUE(std::filesystem::create_directory(energies_file()));
  load_atoms(kOneIon);
  const qel_testing::solve_run r = run(macro_script("macro: random rotations=2\n"));
  EXPECT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(in_order(r.out, {"Cannot open file r_r_energies\n", "end of macro random\n"})) << r.out;
}

TEST_F(QelMacroCommandsTest, MoreThanAThousandMovesEndTheProcess) {
  load_atoms(kOneIon);
  for (const char* line : {"macro: random rotations=1001\n", "macro: duplex random=1001\n"}) {
    EXPECT_EXIT(run(macro_script(line)), ::testing::ExitedWithCode(15), "") << line;
  }
}

// Coarse spacing 1, fine 0.5: a coarse solve on 17^3 nodes, then one on the
// same node counts at half the spacing with the coarse potentials on its
// faces. Only that last solve stores its results (the ion's potential).
TEST_F(QelMacroCommandsTest, FocussingAgreesWithADirectFineSolve) {
  const std::string fine = solve_script(2.0F, 80.0F, 0.5F, 8.0F, "", "action: solve, convergence=0.0005\n");
  load_atoms(kOneIon);
  ASSERT_EQ(run(fine).result, 1);
  const float direct = reaction_energy();
  fresh_state();
  ASSERT_EQ(run(solve_script(2.0F, 80.0F, 1.0F, 16.0F, "", "action: solve, convergence=0.0005\n")).result, 1);
  const float coarse = reaction_energy();

  fresh_state();
  state_->fine_spacing = 0.5F;
  state_->focus_convergence = 0.0005F;
  state_->make_atom_potentials_on = 1;
  const int stored_before = vq_get_qel_atom_potential_count(qel_);
  const qel_testing::solve_run r = run(macro_script("macro: focussing\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "Solve PB"), 2U);
  EXPECT_TRUE(in_order(r.out, {"macro focussing step: 1\n", "macro focussing step: 2\n", "macro focussing step: 3\n",
                               "end of macro -> focussing\n"}));
  EXPECT_FLOAT_EQ(state_->grid.spacing, 0.5F);
  EXPECT_FLOAT_EQ(state_->gridB.spacing, 1.0F);
  EXPECT_EQ(state_->boundary_kind, vlt::toolkit::kBoundaryPreviousGrid);
  EXPECT_EQ(vq_get_qel_atom_potential_count(qel_), stored_before + 1);
  // The focussed and the direct fine solve differ only in their face values:
  // the coarse potentials interpolated there against the Coulomb sum. Both
  // carry the far field, which enters the ion's reaction energy weakly, so
  // they agree to about 1e-4 here. 1e-3 leaves room for that, yet is well
  // below the change the fine spacing itself makes (0.5% from the coarse
  // solve), so a run that kept the coarse result fails.
  EXPECT_GT(std::fabs(coarse - direct), 3e-3F * std::fabs(direct));
  EXPECT_NEAR(reaction_energy(), direct, 1e-3F * std::fabs(direct));
}

TEST_F(QelMacroCommandsTest, FocussingAtTheFineSpacingSolvesOnceWithForces) {
  load_atoms(kOneIon);
  state_->fine_spacing = 1.0F;
  state_->focus_forces = 1;
  const qel_testing::solve_run r = run(macro_script("macro: focussing\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_EQ(occurrences(r.out, "Solve PB"), 1U);
  EXPECT_TRUE(in_order(r.out, {"macro focussing step: 1\n", "macro focussing step: 3\n"}));
  EXPECT_EQ(occurrences(r.out, "macro focussing step: 2\n"), 0U);
  EXPECT_EQ(state_->calculate_forces, 1);
  EXPECT_GT(vq_get_qel_forces_count(qel_), 0);
}

TEST_F(QelMacroCommandsTest, FocussingWithoutAFineSpacingStopsTheRun) {
  load_atoms(kOneIon);
  const qel_testing::solve_run r = run(macro_script("macro: focussing\n"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.out.find("focussing needs a fine grid spacing above 0!\n") != std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "Solve PB"), 0U);
}

}  // namespace
