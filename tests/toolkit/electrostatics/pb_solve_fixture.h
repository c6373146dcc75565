#pragma once
// What the solve tests share: a run state loaded with atoms as the run entry
// would load them, a script parsed and run on it, and the solved grid and
// energies read back from the state.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/run/qel_run_state.h"
#include "toolkit/electrostatics/script/qel_script_parser.h"

namespace qel_testing {

struct solve_run {
  std::int32_t result = -1;
  std::string out;
};

class PbSolveTest : public QelRunTest {
 protected:
  void SetUp() override {
    QelRunTest::SetUp();
    fresh_state();
  }

  void fresh_state() {
    state_ = std::make_unique<vlt::toolkit::qel_run_state>();
    vlt::toolkit::start_run_state(*state_, qel_);
    if (!atoms_.empty()) point_state_at_atoms();
  }

  void load_atoms(const std::vector<test_atom>& atoms) {
    atoms_.clear();
    radii_.clear();
    charges_.clear();
    for (const test_atom& a : atoms) {
      pdb_atom_record record{};
      record.x = a.x;
      record.y = a.y;
      record.z = a.z;
      atoms_.push_back(record);
      radii_.push_back(a.radius);
      charges_.push_back(a.charge);
    }
    point_state_at_atoms();
  }

  // Parses the script into the state and runs its commands.
  solve_run run(const std::string& script) {
    solve_run r;
    std::int32_t parsed = 0;
    vlt_test::printed([&] {
      parsed = parse_control_script(qel_, script, state_->parsed_script, 1, static_cast<int>(script.size()));
    });
    EXPECT_EQ(parsed, 1) << script;
    r.out = vlt_test::printed([&] { r.result = vlt::toolkit::run_qel_commands(qel_, *state_); });
    return r;
  }

  // The solve's E - Eu in kT, after a run that solved.
  float reaction_energy() const { return state_->last_grid_energy - state_->uniform_grid_energy; }

  std::unique_ptr<vlt::toolkit::qel_run_state> state_;
  std::vector<pdb_atom_record> atoms_;
  std::vector<float> radii_;
  std::vector<float> charges_;

 private:
  void point_state_at_atoms() {
    state_->atoms = atoms_.data();
    state_->radii = radii_.data();
    state_->charges = charges_.data();
    state_->atom_count = static_cast<int>(atoms_.size());
  }
};

// A script that solves with the given dielectrics, spacing and box edge. It
// ends with "exit", which keeps the run's arrays for the test to read.
inline std::string solve_script(float inner, float outer, float spacing, float edge, const std::string& extra = "",
                                const std::string& solve = "action: solve, convergence=0.0005, iterations=80\n") {
  return "physical properties: interior dielectric=" + std::to_string(inner) +
         "\nphysical properties: exterior dielectric=" + std::to_string(outer) +
         "\ngrid: spacing=" + std::to_string(spacing) + "\ngrid: extents=" + std::to_string(edge) + " " +
         std::to_string(edge) + " " + std::to_string(edge) + "\nboundary=coulombic\n" + extra + solve +
         "action: exit\n";
}

}  // namespace qel_testing
