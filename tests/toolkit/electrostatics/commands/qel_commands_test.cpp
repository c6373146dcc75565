/*
 * Feeds short QEL control scripts to the parser and the command interpreter, then checks the run
 * state they leave and the text they print. A script goes through run(), which parses it into
 * state_.parsed_script and hands state_ to run_qel_commands. State carries over from one run() to
 * the next within a test, so later scripts start from what earlier ones left unless
 * start_run_state is called again. Atoms enter through load_atoms, which leaves state_ pointing
 * into the fixture's own vectors.
 */
#include "toolkit/electrostatics/commands/qel_command_interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/electrostatics/script/qel_script_parser.h"

namespace {

using qel_testing::contains;
using vlt::toolkit::qel_run_state;
using vlt::toolkit::run_qel_commands;
using vlt::toolkit::start_run_state;
using vlt_test::printed;

struct ran {
  std::int32_t result = -1;
  std::string out;
};

class QelCommandsTest : public qel_testing::QelRunTest {
 protected:
  // The base set-up has to come first, because start_run_state takes the qel_ that this class
  // inherits.
  void SetUp() override {
    QelRunTest::SetUp();
    start_run_state(state_, qel_);
  }

  // The parser's text is captured and dropped, so out holds only what the interpreter printed. The
  // parse is checked with EXPECT because a function that returns a value cannot use ASSERT; a
  // failed parse is therefore reported and the interpreter still runs.
  ran run(const std::string& script) {
    ran r;
    std::int32_t parsed = 0;
    printed([&] { parsed = parse_control_script(qel_, script, state_.parsed_script, 1, static_cast<int>(script.size())); });
    EXPECT_EQ(parsed, 1) << script;
    r.out = printed([&] { r.result = run_qel_commands(qel_, state_); });
    return r;
  }

  // Atoms as the run entry would load them.
  void load_atoms(const std::vector<qel_testing::test_atom>& atoms) {
    atoms_.clear();
    radii_.clear();
    for (const auto& a : atoms) {
      // Value-initialised, so the fields other than the position are zero. The charge of a
      // test_atom is not passed on; a test that needs charges sets state_.charges itself.
      pdb_atom_record record{};
      record.x = a.x;
      record.y = a.y;
      record.z = a.z;
      atoms_.push_back(record);
      radii_.push_back(a.radius);
    }
    // Taken only after the last push_back, since growth can move the storage. The pointers hold
    // until the next load_atoms.
    state_.atoms = atoms_.data();
    state_.radii = radii_.data();
    state_.atom_count = static_cast<int>(atoms.size());
  }

  qel_run_state state_;
  std::vector<pdb_atom_record> atoms_;
  std::vector<float> radii_;
};

TEST_F(QelCommandsTest, SetUpCommandsChangeTheRunStateAndEndWithThePurge) {
  const ran r = run(
      "physical properties: interior dielectric=4.0\n"
      "physical properties: exterior dielectric=60.0\n"
      "physical properties: salt concentration=0.15\n"
      "physical properties: temperature=300\n"
      "grid: spacing=0.25\n"
      "grid: dimensions=65 33 17\n"
      "grid: extents=10 20 30\n"
      "grid: offset=0.1 0.2 0.3\n"
      "grid: buffer points=1 2 3\n"
      "grid: buffer distances=4 5 6\n"
      "grid: quadratic interpolation\n"
      "boundary=dipolar\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_FLOAT_EQ(state_.inner_dielectric, 4.0F);
  EXPECT_FLOAT_EQ(state_.outer_dielectric, 60.0F);
  EXPECT_FLOAT_EQ(state_.salt_concentration, 0.15F);
  EXPECT_FLOAT_EQ(state_.temperature, 300.0F);
  EXPECT_FLOAT_EQ(state_.grid.spacing, 0.25F);
  // The inverse must follow the spacing: 1 / 0.25 = 4.
  EXPECT_FLOAT_EQ(state_.grid.inverse_spacing, 4.0F);
  EXPECT_EQ(state_.grid_setup.spacing_given, 1);
  EXPECT_EQ(state_.grid.nx, 65);
  EXPECT_EQ(state_.grid.ny, 33);
  EXPECT_EQ(state_.grid.nz, 17);
  EXPECT_EQ(state_.grid_setup.dimensions_given, 1);
  EXPECT_FLOAT_EQ(state_.grid_setup.extents[2], 30.0F);
  EXPECT_EQ(state_.grid_setup.extents_given, 1);
  EXPECT_FLOAT_EQ(state_.grid_setup.fractional_offsets[1], 0.2F);
  EXPECT_EQ(state_.grid_setup.buffer_points[2], 3);
  EXPECT_FLOAT_EQ(state_.grid_setup.buffer_distances[0], 4.0F);
  EXPECT_EQ(state_.interpolation_method, 1);
  EXPECT_EQ(state_.boundary_kind, 1);
  EXPECT_TRUE(contains(r.out, "setting physical parameter: interior dielectric to 4.000000\n"));
  EXPECT_TRUE(contains(r.out, "setting physical parameter: temperature to 300.000000 K\n"));
  EXPECT_TRUE(contains(r.out, "setting grid spacing, which is 0.250000\n"));
  EXPECT_TRUE(contains(r.out, "setting grid dimensions, which are 65 33 17\n"));
  EXPECT_TRUE(contains(r.out, "setting grid interpolation methods to quadratic\n"));
  EXPECT_TRUE(contains(r.out, "setting boundary potentials to dipolar conditions\n"));
  EXPECT_TRUE(r.out.ends_with("exiting QEL\n"));
}

TEST_F(QelCommandsTest, BoundaryKinds) {
  struct row {
    const char* line;
    int kind;
    const char* message;
  };
  const row rows[] = {
      {"boundary=full coulombic\n", 2, "to full coulombic conditions\n"},
      {"boundary=zero\n", 0, "to zero\n"},
      {"boundary: gridB\n", 3, "from previous grid\n"},
      // A boundary read from a file leaves the kind as it was.
      {"boundary: file=pot.grd\n", 1, "setting boundary potentials "},
  };
  for (const row& x : rows) {
    // Reset for each row. The first three rows expect a kind other than 1, which proves that the
    // command wrote it; the file row expects the 1 to survive.
    state_.boundary_kind = 1;
    const ran r = run(x.line);
    EXPECT_EQ(state_.boundary_kind, x.kind) << x.line;
    EXPECT_TRUE(contains(r.out, x.message)) << x.line;
  }
}

// Scripts count atoms from 1, the state and the messages from 0: synchatom=2 becomes atom 1, which
// is out of range when one atom is loaded.
TEST_F(QelCommandsTest, SynchAtomChecksTheAtomsRead) {
  load_atoms({{1, 2, 3, 1.0F, 0}});
  ran r = run("center: synchatom=2\n");
  EXPECT_TRUE(contains(r.out, "Only 1 atoms read so far, therefore cannot synch to atom 1\nNOT GRID SYNCHED!!\n"));
  EXPECT_EQ(state_.synch_mode, 0);

  r = run("center: synchatom=1\n");
  EXPECT_TRUE(contains(r.out, "grid synchronized to atom 1\n"));
  EXPECT_EQ(state_.synch_mode, 1);
  EXPECT_EQ(state_.synch_atom, 0);
  EXPECT_FLOAT_EQ(state_.synch_point[2], 3.0F);

  r = run("center: nosynch\n");
  EXPECT_EQ(state_.synch_mode, 0);

  // Only the count is cleared; the atom pointer stays set, so the refusal has to come from the
  // count.
  state_.atom_count = 0;
  r = run("center: synchatom=1\n");
  EXPECT_TRUE(contains(r.out, "No atoms read so far, therefore cannot synch to atom 0\n"));
  EXPECT_EQ(state_.synch_mode, 0);
}

TEST_F(QelCommandsTest, CentreOnMoleculeSkipsZeroRadiiAndOnARangeKeepsThem) {
  load_atoms({{0, 0, 0, 1.0F, 0}, {10, 0, 0, 0.0F, 0}, {2, 2, 2, 1.0F, 0}});
  // The zero-radius atom at x = 10 is left out: (0 + 2) / 2 = 1. With it x would be 12 / 3 = 4.
  ran r = run("center: molecule\n");
  EXPECT_TRUE(contains(r.out, "define center of model by all atoms= 1.000000 1.000000 1.000000\n"));
  EXPECT_EQ(state_.grid_setup.centre_given, 1);

  r = run("center: molecule: 1-2\n");
  EXPECT_TRUE(contains(r.out, "by atoms 0 to 1 =4.500000 0.000000 0.000000\n"));
  r = run("center: molecule: 3\n");
  EXPECT_TRUE(contains(r.out, "by atom 2 = 2.000000 2.000000 2.000000\n"));

  // Atoms beyond those read leave the centre where it was.
  r = run("center: molecule: 2-7\n");
  // The 2.0 was left by the preceding command, which centred on atom 2.
  EXPECT_FLOAT_EQ(state_.grid.centre[0], 2.0F);

  r = run("center= 1 2 3\n");
  EXPECT_TRUE(contains(r.out, "define center of model to be 1.000000 2.000000 3.000000\n"));
  EXPECT_FLOAT_EQ(state_.grid.centre[1], 2.0F);

  // With no atom left to average, the centre becomes zero. It stood at (1, 2, 3) before, so the
  // check shows that it was really rewritten.
  load_atoms({{5, 5, 5, 0.0F, 0}});
  r = run("center: molecule\n");
  EXPECT_TRUE(contains(r.out, "WARNING! no atoms had non-zero radius. center set to zero\n"));
  EXPECT_FLOAT_EQ(state_.grid.centre[0], 0.0F);
}

TEST_F(QelCommandsTest, SurfaceModelsKeepTheObjectsProbe) {
  ran r = run("dielectric model=accessible, probe=1.2, smoothing=harmonic\n");
  EXPECT_EQ(state_.model_name, "accessible");
  EXPECT_FLOAT_EQ(state_.probe_radius, 1.2F);
  EXPECT_EQ(state_.smoothing_name, "harmonic");
  EXPECT_TRUE(contains(r.out, "define dielectric model to accessible\nprobe radius= 1.200000\n"));

  // Once the object has a probe radius, the 0.9 in the script is not taken. The state is not
  // started again here, so it still holds 1.2 from the first script.
  vq_set_qel_dielectric_probe_radius(1.6F, qel_);
  r = run("dielectric model=molecular, probe=0.9\n");
  EXPECT_EQ(state_.model_name, "molecular");
  EXPECT_FLOAT_EQ(state_.probe_radius, 1.2F);
  // A script without a smoothing word sets "discrete"; the earlier "harmonic" does not carry over.
  EXPECT_EQ(state_.smoothing_name, "discrete");
}

TEST_F(QelCommandsTest, GaussianModels) {
  load_atoms({{0, 0, 0, 1.0F, 0}, {1, 0, 0, 1.0F, 0}});
  // A positive interpolation value w gives the weights 1 + w and 1 - w, here 1.3 and 0.7. A
  // negative one, as in the next script, selects gradient scaling by its magnitude, so -0.2 prints
  // as 0.2.
  ran r = run("dielectric model=gaussian_exp, exponential factor=0.5, interpolation_method=0.3\n");
  EXPECT_EQ(state_.model_name, "gaussian exponential");
  EXPECT_TRUE(contains(r.out, "to a gaussian model with exponential factor 0.500000\n"));
  EXPECT_TRUE(contains(r.out, "interpolation to midpoints with 1.300000/0.700000 weightings\n"));
  EXPECT_FLOAT_EQ(state_.a_parameter, 0.5F);
  EXPECT_FLOAT_EQ(state_.midpoint_weight, 0.3F);
  EXPECT_EQ(state_.exact_midpoints, 0);
  EXPECT_NE(state_.gwidth, nullptr);
  EXPECT_NE(state_.gpre, nullptr);

  r = run("dielectric model=gaussian_exp, exponential factor=0.5, interpolation_method=-0.2\n");
  EXPECT_TRUE(contains(r.out, "interpolation to midpoints with 0.200000 gradient scaling \n"));

  // Parameters the solve computes win over a given factor.
  start_run_state(state_, qel_);
  // Set by hand after a fresh start. The start also clears the 0.5 left in a_parameter, so the 0.0
  // below shows that the 0.7 was not stored.
  state_.internal_gaussian_parameters = 1;
  r = run("dielectric model=gaussian_exp, exponential factor=0.7\n");
  EXPECT_TRUE(contains(r.out, "to a gaussian model with internally calculated parameters\n"));
  EXPECT_FLOAT_EQ(state_.a_parameter, 0.0F);

  start_run_state(state_, qel_);
  r = run("dielectric model=gaussian\n");
  // The plain gaussian model, given without a factor, turns the internal calculation on by itself.
  EXPECT_EQ(state_.internal_gaussian_parameters, 1);
  r = run("dielectric model=gaussian_cut, cutoff=0.7\n");
  EXPECT_EQ(state_.model_name, "gaussian cutoff");
  EXPECT_TRUE(contains(r.out, "to a gaussian model with dielectric cut-off\n"));
}

TEST_F(QelCommandsTest, ActionSwitches) {
  // Every action but "exit" needs a charge to go on.
  load_atoms({{0, 0, 0, 1.5F, 0.5F}});
  // state_ keeps a bare pointer to this vector, so it has to outlive both runs.
  std::vector<float> charges{0.5F};
  state_.charges = charges.data();
  const ran r = run("action: no uniform lookup\naction: forces\naction: surface charge\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(state_.use_uniform_lookup, 0);
  EXPECT_EQ(state_.calculate_forces, 1);
  EXPECT_EQ(state_.surface_charge_on, 1);
  EXPECT_TRUE(contains(r.out, "action item: set to not calculate uniform grid energies via lookup\n"));

  // Starts from the switches as the first script left them, so each check sees a real change.
  // "action:noforces" also shows that the blank after the colon is optional.
  run("action: uniform lookup\naction:noforces\naction: no surface charge\n");
  EXPECT_EQ(state_.use_uniform_lookup, 1);
  EXPECT_EQ(state_.calculate_forces, 0);
  EXPECT_EQ(state_.surface_charge_on, 0);
}

TEST_F(QelCommandsTest, ExitKeepsTheArraysWhileTheNormalEndPurgesThem) {
  malloc_Z_array(qel_, 4, sizeof(float), "scratch", nullptr);
  // Counted with the scratch array in place, so an equal count after "exit" means that nothing was
  // freed and nothing was left over. The exit script has to run first, because the normal end of
  // the second one removes the array.
  const int with_scratch = table_entries();
  ran r = run("grid: spacing=0.5\naction: exit\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.out.ends_with("action item: Exiting QEL\n"));
  EXPECT_EQ(table_entries(), with_scratch);

  r = run("grid: spacing=0.5\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(get_named_array("scratch", qel_), nullptr);
}

}  // namespace
