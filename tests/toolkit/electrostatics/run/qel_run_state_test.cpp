/*
 * Checks how start_run_state fills a qel_run_state from an electrostatics object before a run. One
 * test pins the values of an untouched object, one sets two switches on the object and looks for
 * them in the state, and one changes a used state and starts it again. A start has to overwrite
 * the whole state, because the tests hand the same variable in twice and expect nothing of the
 * earlier use to remain.
 */
#include "toolkit/electrostatics/run/qel_run_state.h"

#include <gtest/gtest.h>

#include "tests/toolkit/electrostatics/qel_run_fixture.h"

namespace {

using vlt::toolkit::qel_run_state;
using vlt::toolkit::start_run_state;

class QelRunStateTest : public qel_testing::QelRunTest {};

TEST_F(QelRunStateTest, StartValuesAreThoseAScriptRunsWith) {
  qel_run_state state;
  start_run_state(state, qel_);
  // A whole script without physics commands solves with 2.0 and 80.0.
  EXPECT_FLOAT_EQ(state.inner_dielectric, 2.0F);
  EXPECT_FLOAT_EQ(state.outer_dielectric, 80.0F);
  EXPECT_FLOAT_EQ(state.probe_radius, 1.4F);
  EXPECT_FLOAT_EQ(state.salt_concentration, 0.0F);
  EXPECT_EQ(state.smoothing_name, "discrete");
  EXPECT_EQ(state.model_name, "");
  EXPECT_EQ(state.macro_name, "");
  EXPECT_EQ(state.interpolation_method, 0);
  EXPECT_EQ(state.boundary_kind, 0);
  EXPECT_EQ(state.synch_mode, 0);
  EXPECT_EQ(state.max_iterations, 10);
  EXPECT_EQ(state.precondition, 1);
  EXPECT_EQ(state.calculate_forces, 0);
  EXPECT_EQ(state.lookup_forces, 1);
  EXPECT_EQ(state.use_uniform_lookup, 1);
  EXPECT_EQ(state.no_source_charges, 0);
  EXPECT_EQ(state.move_count, 2);
  EXPECT_EQ(state.internal_gaussian_parameters, 0);
  EXPECT_EQ(state.molecule, 0);
  EXPECT_EQ(state.molecule_list, 0);
  EXPECT_EQ(state.atom_count, 0);
  EXPECT_EQ(state.max_molecule_atoms, 0);
  EXPECT_EQ(state.solve_count, 0);
  EXPECT_EQ(state.atoms, nullptr);
  EXPECT_EQ(state.grid.spacing, 0.0F);
  EXPECT_EQ(state.grid.nx, 0);
  EXPECT_EQ(state.grid_setup.centre_given, 0);
  EXPECT_EQ(state.grid_setup.box_done, 0);
  EXPECT_EQ(state.grid_setup.dimensions_given, 0);
  EXPECT_EQ(state.grid_setup.extents_given, 0);
  EXPECT_EQ(state.grid_setup.spacing_given, 0);
  EXPECT_EQ(state.parsed_script.list_num, 0);
}

TEST_F(QelRunStateTest, ObjectSwitchesAreCopiedOnlyWhenSet) {
  qel_run_state state;
  // Both switches are set to the opposite of their start values (1 and 0), so a start that ignored
  // the object would fail both checks.
  vq_set_qel_lookup_forces(0, qel_);
  vq_set_qel_no_source_charges(1, qel_);
  start_run_state(state, qel_);
  EXPECT_EQ(state.lookup_forces, 0);
  EXPECT_EQ(state.no_source_charges, 1);

  // The new object has neither switch set, so the 0 and 1 still held in state must go back to 1
  // and 0.
  const int other = vq_make_qel();
  start_run_state(state, other);
  EXPECT_EQ(state.lookup_forces, 1);
  EXPECT_EQ(state.no_source_charges, 0);
}

TEST_F(QelRunStateTest, EveryStartForgetsTheRunBefore) {
  qel_run_state state;
  start_run_state(state, qel_);
  // The changes reach plain fields, a string, an array element and two nested records, so a reset
  // that skips the nested parts is caught too.
  state.inner_dielectric = 4.0F;
  state.boundary_kind = 2;
  state.model_name = "molecular";
  state.grid_setup.spacing_given = 1;
  state.grid_setup.extents[0] = 9.0F;
  state.parsed_script.list_num = 3;
  start_run_state(state, qel_);
  EXPECT_FLOAT_EQ(state.inner_dielectric, 2.0F);
  EXPECT_EQ(state.boundary_kind, 0);
  EXPECT_EQ(state.model_name, "");
  EXPECT_EQ(state.grid_setup.spacing_given, 0);
  EXPECT_EQ(state.grid_setup.extents[0], 0.0F);
  EXPECT_EQ(state.parsed_script.list_num, 0);
}

}  // namespace
