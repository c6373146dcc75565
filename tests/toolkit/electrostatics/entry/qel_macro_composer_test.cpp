/*
 * Checks how the settings of a QEL object and a run state turn into the script text of a named
 * macro. Each test sets keys on the object, composes, then looks at the script and at the values
 * placed in the state; some also pass the text through the control parser. In the forces macro a
 * key that is set goes into the state and its script line drops out or loses that value, so both
 * sides are checked. The molecule and its atom array have to be in the state before composing, and
 * a fresh state needs them loaded again.
 */
#include "toolkit/electrostatics/entry/qel_macro_composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/script/qel_script_parser.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace {

using namespace vlt::toolkit;

// A molecule of atoms along x at the given positions, radius 1.5, charge 0.5.
int make_test_molecule(const std::vector<float>& xs) {
  const int molecule = vq_make_molecule();
  const auto n = static_cast<int>(xs.size());
  std::vector<float> xyz;
  for (const float x : xs) xyz.insert(xyz.end(), {x, 0.0F, 0.0F});
  const std::vector<float> radii(xs.size(), 1.5F);
  const std::vector<float> charges(xs.size(), 0.5F);
  // The atom count goes in first, since the array setters below take no length of their own.
  vq_set_molecule_atom_number(n, molecule);
  vq_set_molecule_coordinates(xyz.data(), molecule);
  vq_set_molecule_radii(radii.data(), molecule);
  vq_set_molecule_charges(charges.data(), molecule);
  return molecule;
}

class MacroComposer : public testing::Test {
 protected:
  void SetUp() override {
    reset_electrostatics_state();
    qel_ = vq_make_qel();
    vq_set_verbosity("silent", qel_);
    use_molecule({-1.0F, 0.0F, 1.0F});
  }
  void TearDown() override { reset_electrostatics_state(); }

  // The primary molecule's atoms, as the run entry loads them.
  void use_molecule(const std::vector<float>& xs) {
    molecule_ = make_test_molecule(xs);
    vq_set_qel_molecule(molecule_, qel_);
    // The array is sized before the conversion fills it. The state then keeps a plain pointer into
    // it, so every change of molecule has to come through here to refresh the pointer and the
    // counts together.
    atoms_.assign(xs.size(), pdb_atom_record{});
    molecule_to_pdb_array(molecule_, atoms_.data());
    state_.molecule = molecule_;
    state_.atoms = atoms_.data();
    state_.atom_count = static_cast<std::int32_t>(atoms_.size());
    // With a single molecule the largest atom count is simply its own; the solvation test
    // overrides this field alone.
    state_.max_molecule_atoms = state_.atom_count;
  }

  // The script text is built anew on each call, so a test can change keys and compose again on the
  // same state. Returns 1 on success and 0 when the macro is unknown or lacks something it needs.
  std::int32_t compose(const std::string& macro) {
    state_.macro_name = macro;
    return compose_macro_script(qel_, state_);
  }

  // Needs a successful compose first, since it reads the text and the length left in the state.
  Control parse_script() {
    Control control;
    EXPECT_EQ(parse_control_script(qel_, state_.script_text, control, 1, state_.script_length), 1);
    return control;
  }

  bool has_line(const std::string& line) const {
    // Matches whole lines only: "action: solve" is not found in "action: solve, convergence=
    // 0.05". The first line has no line break before it and so can never match; in these scripts
    // it is the "!macro" comment.
    return state_.script_text.find("\n" + line + "\n") != std::string::npos;
  }

  int qel_ = 0;
  int molecule_ = 0;
  std::vector<pdb_atom_record> atoms_;
  qel_run_state state_;
};

TEST_F(MacroComposer, ForcesComposesTheEngineScript) {
  // With this key set the value goes to the state and the solve line stays bare; without it the
  // line carries its own convergence, as the next test shows.
  vq_set_qel_grid_energy_convergence(0.01F, qel_);
  vq_set_qel_lookup_forces(1, qel_);
  ASSERT_EQ(compose("forces"), 1);
  EXPECT_EQ(state_.script_text,
            "!macro type=forces\n"
            "physical properties: interior dielectric=1.0\n"
            "physical properties: exterior dielectric=80.0\n"
            "dielectric model=gaussian_exp\n"
            "grid:spacing=0.50\n"
            "grid:buffer distances=2 2 2\n"
            "grid:quadratic interpolation\n"
            "boundary=dipolar\n"
            "action:forces\n"
            "action: solve\n");
  EXPECT_EQ(state_.script_length, static_cast<std::int32_t>(state_.script_text.size()));
  EXPECT_FLOAT_EQ(state_.convergence, 0.01F);
  EXPECT_FLOAT_EQ(state_.inner_dielectric, 1.0F);
  EXPECT_EQ(state_.internal_gaussian_parameters, 1);
  EXPECT_EQ(state_.use_uniform_lookup, 1);
  const Control control = parse_script();
  // The script has ten lines, and the leading comment yields no command, which leaves nine.
  EXPECT_EQ(control.list_num, 9);
  EXPECT_EQ(control.action[0].word, "forces");
  EXPECT_EQ(control.action[1].word, "solve");
}

TEST_F(MacroComposer, SetKeysReplaceTheirLines) {
  vq_set_qel_inner_dielectric(4.0F, qel_);
  vq_set_qel_outer_dielectric(78.5F, qel_);
  vq_set_qel_grid_spacing(0.4F, qel_);
  vq_set_qel_buffer_distance(3.0F, qel_);
  ASSERT_EQ(compose("forces"), 1);
  EXPECT_EQ(state_.script_text.find("physical properties"), std::string::npos);
  EXPECT_EQ(state_.script_text.find("grid:spacing"), std::string::npos);
  EXPECT_EQ(state_.script_text.find("buffer distances"), std::string::npos);
  // No convergence key is set here, so the default appears in the solve line.
  EXPECT_TRUE(has_line("action: solve, convergence= 0.05"));
  EXPECT_FLOAT_EQ(state_.inner_dielectric, 4.0F);
  EXPECT_FLOAT_EQ(state_.outer_dielectric, 78.5F);
  EXPECT_FLOAT_EQ(state_.grid.spacing, 0.4F);
  EXPECT_EQ(state_.grid_setup.spacing_given, 1);
  // The single distance of 3.0 is spread over the axes; the last entry shows that it reaches z.
  EXPECT_FLOAT_EQ(state_.grid_setup.buffer_distances[2], 3.0F);
}

TEST_F(MacroComposer, AMoleculeListWrapsTheSolve) {
  state_.molecule_list = 1;
  ASSERT_EQ(compose("forces"), 1);
  const auto text = state_.script_text;
  // The forces switch is set once before the loop, while the solve has to stand inside it to run
  // for each molecule.
  const auto forces = text.find("action:forces\n");
  const auto dolist = text.find("flow:dolist\n");
  const auto solve = text.find("action: solve");
  const auto endlist = text.find("flow:endlist\n");
  // Only the last position needs this check. A search that fails gives the largest possible value,
  // so if any earlier part were missing, one of the comparisons below would fail.
  ASSERT_NE(endlist, std::string::npos);
  EXPECT_LT(forces, dolist);
  EXPECT_LT(dolist, solve);
  EXPECT_LT(solve, endlist);
}

TEST_F(MacroComposer, MacroNamesInAnyCase) {
  for (const char* name : {"Forces", "FORCES"}) {
    ASSERT_EQ(compose(name), 1) << name;
    // The header holds the name in lower case however it was spelled.
    EXPECT_EQ(state_.script_text.rfind("!macro type=forces\n", 0), 0U) << name;
  }
  // The fixture's silent setting is raised before the list of names is checked. "force" also shows
  // that a mere beginning of a macro name is not accepted.
  vq_set_verbosity("standard", qel_);
  testing::internal::CaptureStdout();
  EXPECT_EQ(compose("force"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "no such macro as: force\npossible are: \nrun\nqscore\natom_potentials_no_grid\natom_potentials\n"
            "forces\nfocussing\nfocussing_forces\nbinding\ngrid\nsurface_energy_grid\nsurface_charge_grid\n"
            "descriptors\nsolvation\n");
  // The first five characters are dropped whatever they are: "filen" goes from "filename.txt" just
  // as "file " does from "file job.txt". A shorter text gives an empty name.
  EXPECT_EQ(job_file_name("filename.txt"), "ame.txt");
  EXPECT_EQ(job_file_name("file job.txt"), "job.txt");
  EXPECT_EQ(job_file_name("file"), "");
}

// Every macro's script parses, every line into a command the interpreter
// knows: no command keeps the blank word.
TEST_F(MacroComposer, EveryMacroComposesAScriptThatParses) {
  const int target = make_test_molecule({0.0F, 2.0F});
  // Macros such as qscore and binding refuse to compose without a target, so one is set for the
  // whole loop.
  vq_set_qel_target_molecule(target, qel_);
  for (const std::string_view name : qel_macro_names()) {
    SCOPED_TRACE(std::string(name));
    // Starting afresh keeps one macro's settings out of the next. This also clears the atom
    // pointer and the counts, which is why the molecule is loaded again.
    state_ = qel_run_state{};
    use_molecule({-1.0F, 0.0F, 1.0F});
    ASSERT_EQ(compose(std::string(name)), 1);
    const Control control = parse_script();
    int lines = 0;
    for (const char c : state_.script_text) lines += c == '\n' ? 1 : 0;
    // The forces script, for example, gives 10 - 1 + 0 = 9. A script with one macro line has a
    // macro count of 2 and so expects one command more than its lines would suggest.
    const int expected = lines - 1 + control.macro_num / 2;  // the comment makes none, a macro line two
    EXPECT_EQ(control.list_num, expected);
    // The command list keeps, for each command, its section and its index within that section's
    // own array. The word is looked up there; the dielectric model and boundary sections keep it
    // in fields of other names. An unknown section gives a blank and fails the check below.
    auto word_of = [&](int i) -> std::string {
      const auto k = static_cast<std::size_t>(control.list.conpos[i]);
      switch (control.list.contype[i]) {
        case kCenterSection:
          return control.center[k].word;
        case kEpsmodelSection:
          return control.epsmodel[k].model;
        case kGridSection:
          return control.grid[k].word;
        case kBoundarySection:
          return control.boundary[k].kind;
        case kPhysicsSection:
          return control.physics[k].word;
        case kActionSection:
          return control.action[k].word;
        case kFlowSection:
          return control.flow[k].word;
        case kMacroSection:
          return control.macro[k].word;
        default:
          return " ";
      }
    };
    for (int i = 0; i < control.list_num; ++i) EXPECT_NE(word_of(i), " ") << i;
  }
}

TEST_F(MacroComposer, SolveLinesFollowTheConvergenceKeys) {
  vq_set_qel_grid_energy_convergence(0.05F, qel_);
  ASSERT_EQ(compose("descriptors"), 1);
  // Unlike forces, this macro writes the key's value into the solve line, with six decimals.
  EXPECT_TRUE(has_line("action: solve, convergence=0.050000"));
  EXPECT_EQ(state_.descriptor_label, "solvation:patch");
  vq_set_qel_convergence_criteria(2, qel_);
  ASSERT_EQ(compose("descriptors"), 1);
  // With criteria 2 the composed script has no line of this form, and the one from the earlier
  // compose is gone as well.
  EXPECT_EQ(state_.script_text.find("action: solve"), std::string::npos);
}

TEST_F(MacroComposer, SolvationBoundaryDependsOnTheAtomCount) {
  for (const auto& [atoms, line] : {std::pair{39, "boundary=full coulombic"}, std::pair{40, "boundary=dipolar"}}) {
    // The loaded molecule still has three atoms. The choice goes by this field alone, and 40 is
    // the first count that gets the dipolar boundary.
    state_.max_molecule_atoms = atoms;
    ASSERT_EQ(compose("solvation"), 1);
    EXPECT_TRUE(has_line(line)) << atoms;
  }
}

TEST_F(MacroComposer, RunMapsTheBoundaryText) {
  for (const auto& [text, line] :
       {std::pair{"dipolar", "boundary=dipolar"}, std::pair{"Dipolar", "boundary=full coulombic"},
        std::pair{"full coulombic", "boundary=full coulombic"}}) {
    vq_set_qel_boundary_conditions(text, qel_);
    ASSERT_EQ(compose("run"), 1);
    EXPECT_TRUE(has_line(line)) << text;
  }
}

TEST_F(MacroComposer, QscoreAndBindingNeedATarget) {
  EXPECT_EQ(compose("binding"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(compose("qscore"), 0);
  // This message is printed although the object is silent.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no target qscore molecule to attach properties to!\n");

  const int target = make_test_molecule({0.0F, 2.0F});
  vq_set_qel_target_molecule(target, qel_);
  ASSERT_EQ(compose("qscore"), 1);
  EXPECT_TRUE(has_line("action: solve, solvation,  convergence= 0.05, iterations=10"));  // 1.0 against 80.0
  // The inner dielectric now equals the outer 80.0, so the solve line loses its solvation part and
  // its iteration count.
  vq_set_qel_inner_dielectric(80.0F, qel_);
  ASSERT_EQ(compose("qscore"), 1);
  EXPECT_TRUE(has_line("action: solve,  convergence= 0.05"));
  ASSERT_EQ(compose("binding"), 1);
  // Composing binding also loads the target's atoms, radii and charges into the state, where they
  // sit beside those of the primary molecule.
  EXPECT_EQ(state_.target_atom_count, 2);
  ASSERT_NE(state_.target_radii, nullptr);
  EXPECT_FLOAT_EQ(state_.target_radii[1], 1.5F);
  EXPECT_FLOAT_EQ(state_.target_charges[0], 0.5F);
  EXPECT_FLOAT_EQ(state_.target_atoms[1].x, 2.0F);

  const int bare = vq_make_molecule();
  // This target has an atom count but was given no coordinates, radii or charges, and binding
  // refuses it.
  vq_set_molecule_atom_number(1, bare);
  vq_set_qel_target_molecule(bare, qel_);
  EXPECT_EQ(compose("binding"), 0);
}

TEST_F(MacroComposer, FocussingDoublesUntilTheProteinFits) {
  // One target atom at the origin: 1 + int((2 x 3.7 + 2.8) / 1) = 11 nodes,
  // a fine grid 10 long. The protein, widened by 5.3, reaches 20.3 on x:
  // r = 1 + int(40.6 / 10) = 5, ratio 4, three doublings.
  vq_set_qel_target_molecule(make_test_molecule({0.0F}), qel_);
  use_molecule({-15.0F, 15.0F});
  vq_set_qel_grid_spacing(1.0F, qel_);
  vq_set_qel_buffer_distance(3.7F, qel_);
  ASSERT_EQ(compose("focussing"), 1);
  EXPECT_EQ(state_.grid.nx, 11);
  EXPECT_EQ(state_.focus_levels, 3);
  // Three doublings take the spacing from 1 to 2, 4 and 8. The node count stays at 11, so the
  // coarsest box is 10 x 8 = 80 long and holds the 40.6 of the protein.
  EXPECT_FLOAT_EQ(state_.grid.spacing, 8.0F);
  EXPECT_EQ(state_.grid_setup.box_done, 1);
  EXPECT_EQ(state_.grid_setup.dimensions_given, 1);
  EXPECT_TRUE(has_line("macro:focussing"));

  state_ = qel_run_state{};
  use_molecule({-15.0F, 15.0F});
  // A negative buffer turns focussing off and its size is used as the fine buffer. Nothing is
  // doubled, so the spacing stays at 1, and the node count is left at 0. The target and spacing
  // set above still hold, since only the state was renewed.
  vq_set_qel_buffer_distance(-3.0F, qel_);
  ASSERT_EQ(compose("focussing"), 1);
  EXPECT_FLOAT_EQ(state_.fine_buffer, 3.0F);
  EXPECT_EQ(state_.focussing_on, 0);
  EXPECT_FLOAT_EQ(state_.grid.spacing, 1.0F);
  EXPECT_EQ(state_.grid.nx, 0);

  // A spacing of exactly 0 is refused, even with a target present.
  vq_set_qel_grid_spacing(0.0F, qel_);
  testing::internal::CaptureStdout();
  EXPECT_EQ(compose("focussing"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "spacing is set to zero!!\n");
}

TEST_F(MacroComposer, FocusCentreFallsOnANode) {
  vq_set_qel_target_molecule(make_test_molecule({0.0F}), qel_);
  vq_set_qel_grid_spacing(1.0F, qel_);
  vq_set_qel_buffer_distance(-3.0F, qel_);  // fine grid only: its spacing stays 1
  const float focus[3] = {2.3F, -0.7F, 0.0F};
  vq_set_qel_focus_center(focus, qel_);
  ASSERT_EQ(compose("focussing"), 1);
  EXPECT_EQ(state_.synch_mode, -1);
  // The part of 2.3 beyond a whole number of spacings is 0.3. The tolerance is there because 2.3
  // has no exact float value.
  EXPECT_NEAR(state_.synch_fraction[0], 0.3F, 1e-5F);
  EXPECT_NEAR(state_.synch_fraction[1], 0.3F, 1e-5F);  // -0.7 wraps to 0.3
  // The centre moves from the target atom at 0 to 0.3. The focus point at 2.3 then lies two whole
  // spacings from it on x, and -0.7 lies one spacing below it on y.
  EXPECT_NEAR(state_.grid.centre[0], 0.3F, 1e-5F);
  EXPECT_NEAR(state_.grid.centre[1], 0.3F, 1e-5F);
}

}  // namespace
