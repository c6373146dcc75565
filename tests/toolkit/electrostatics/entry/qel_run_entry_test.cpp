/*
 * Drives vq_run_qel, which takes a text and a qel handle, and checks the result code, the printed
 * output and the state left on the object. The text may be a macro name, "file" with a path, or a
 * whole script. Tests attach a molecule or a list where the run needs one, then read results back
 * through the same handle. Refusals show up in the captured print, in the global error queue, or
 * in both. State outlives a run: results accumulate and a stored job file steers later runs, so
 * tests that loop over cases call SetUp for each one.
 */
#include "toolkit/electrostatics/entry/qel_run_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/lists/list_object.h"

namespace {

using qel_testing::test_atom;
using qel_testing::contains;
using qel_testing::make_molecule;
using qel_testing::two_atom_molecule;
using vlt_test::printed;

// Reads the newest queued error from its offset in the shared character buffer up to the
// terminating null. The offset means something only once a message has been queued, so an empty
// queue gives an empty string.
std::string last_error() {
  const vlt::toolkit::MessageQueue& errors = vlt::toolkit::foundation_state().queues.errors;
  if (errors.count == 0) return {};
  return std::string(&errors.buffer[static_cast<std::size_t>(errors.last)]);
}

struct ran {
  // Starts at -1, which matches neither the 0 nor the 1 the tests expect, so a run that never
  // assigned its result cannot pass.
  std::int32_t result = -1;
  std::string out;
};

class QelRunEntryTest : public qel_testing::QelRunTest {
 protected:
  // Captures the print and the result code of one run together. A handle of 0 selects the
  // fixture's own object, so a test cannot use this helper to pass 0 itself to the entry.
  ran run(const std::string& text, int handle = 0) {
    ran r;
    r.out = printed([&] { r.result = vq_run_qel(text.c_str(), handle == 0 ? qel_ : handle); });
    return r;
  }
};

TEST_F(QelRunEntryTest, AHandleOfAnotherTypeIsRefused) {
  const int molecule = two_atom_molecule();
  vq_set_verbosity("standard", molecule);
  const ran r = run("forces", molecule);
  EXPECT_EQ(r.result, 0);
  // Compares the whole output, so the refusal must be the only thing printed.
  EXPECT_EQ(r.out, "incorrect type of handle sent to qel!= 3\n");
}

TEST_F(QelRunEntryTest, MoleculeChecksStopTheRunBeforeAnyCommand) {
  struct row {
    const char* name;
    std::function<int()> molecule;  // 0: none attached
    std::string message;
  };
  // The two flags of make_molecule switch radii and charges, in that order: false, true leaves out
  // the radii and true, false the charges. Each row lacks one thing, so the message shows which
  // check fired.
  const std::vector<row> rows = {
      {"no molecule", [] { return 0; }, "No molecule object attached to qel calculations!\n"},
      {"no atom count", [] { return vq_make_molecule(); }, "number of atoms in primary molecule is zero!\n"},
      {"no radii", [] { return make_molecule({{0, 0, 0, 1, 1}}, false, true); }, "No radii set for molecule! "},
      {"no charges", [] { return make_molecule({{0, 0, 0, 1, 1}}, true, false); }, "No charges set for molecule!\n"},
  };
  for (const row& x : rows) {
    // Starts each row afresh; otherwise a molecule attached by the row before would still be
    // there.
    SetUp();
    const int molecule = x.molecule();
    if (molecule != 0) vq_set_qel_molecule(molecule, qel_);
    const ran r = run("forces");
    EXPECT_EQ(r.result, 0) << x.name;
    EXPECT_TRUE(contains(r.out, x.message)) << x.name << ": " << r.out;
    EXPECT_FALSE(contains(r.out, "number of commands found")) << x.name;
  }
  // The radii message ends with the molecule's handle, which is not known when the table is built.
  // The table therefore checks only its beginning, and this case checks the full line.
  SetUp();
  const int molecule = make_molecule({{0, 0, 0, 1, 1}}, false, true);
  vq_set_qel_molecule(molecule, qel_);
  EXPECT_TRUE(contains(run("forces").out, "No radii set for molecule! " + std::to_string(molecule) + "\n"));
}

TEST_F(QelRunEntryTest, AnUnknownMacroListsTheMacrosAndPurgesTheTable) {
  vq_set_qel_molecule(two_atom_molecule(), qel_);
  vq_append_qel_solvation_energy(-3.5F, qel_);
  // Gives the purge something to remove: a named array on the object that nothing has protected.
  malloc_Z_array(qel_, 4, sizeof(float), "scratch", nullptr);
  const ran r = run("force");
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(contains(r.out, "no such macro as: force\npossible are: \nrun\nqscore\n"));
  EXPECT_TRUE(r.out.ends_with("exiting QEL\n"));
  // The queue's last message is only the first line; the list of possible macros is checked in the
  // print alone.
  EXPECT_EQ(last_error(), "no such macro as: force\n");
  EXPECT_EQ(get_named_array("scratch", qel_), nullptr);
  // Results are protected and survive the purge.
  EXPECT_EQ(vq_get_qel_solvation_energy_count(qel_), 1);
}

// With nothing attached, this macro complains about files, where "forces" complains about the
// missing molecule.
TEST_F(QelRunEntryTest, TheRunMacroNeedsAMoleculeOrItsFiles) {
  const ran r = run("run");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(last_error(), "no files for qel-run macro\n");
}

TEST_F(QelRunEntryTest, TheForcesMacroAppendsOneEnergyAndThreeForcesPerAtom) {
  for (const char* name : {"forces", "Forces", "FORCES"}) {
    SetUp();
    vq_set_qel_molecule(two_atom_molecule(), qel_);
    const ran r = run(name);
    EXPECT_EQ(r.result, 1) << name << r.out;
    EXPECT_TRUE(contains(r.out, "macrotype is forces\n\n")) << name;
    EXPECT_TRUE(contains(r.out, "number of commands found= 9\n")) << name;
    EXPECT_TRUE(contains(r.out, "setting physical parameter: interior dielectric to 1.000000\n")) << name;
    EXPECT_TRUE(contains(r.out, "setting grid interpolation methods to quadratic\n")) << name;
    EXPECT_TRUE(contains(r.out, "setting boundary potentials to dipolar conditions\n")) << name;
    EXPECT_TRUE(contains(r.out, "total force (x,y,z) = ")) << name;
    EXPECT_EQ(vq_get_qel_solvation_energy_count(qel_), 1) << name;
    // Two atoms with x, y and z components each make 6 values.
    EXPECT_EQ(vq_get_qel_forces_count(qel_), 6) << name;
  }
  // A second call appends behind the first.
  float first = 0.0F;
  // Kept for comparison with index 6, where the second run's values begin: the same input must
  // give the same first force.
  ASSERT_EQ(vq_get_qel_forces_element(&first, 0, qel_), 1);
  EXPECT_EQ(run("forces").result, 1);
  EXPECT_EQ(vq_get_qel_solvation_energy_count(qel_), 2);
  ASSERT_EQ(vq_get_qel_forces_count(qel_), 12);
  float again = 0.0F;
  ASSERT_EQ(vq_get_qel_forces_element(&again, 6, qel_), 1);
  EXPECT_FLOAT_EQ(again, first);
}

TEST_F(QelRunEntryTest, ObjectDielectricsReachTheRun) {
  vq_set_qel_molecule(two_atom_molecule(), qel_);
  vq_set_qel_inner_dielectric(4.0F, qel_);
  const ran r = run("forces");
  EXPECT_TRUE(contains(r.out, "Inner dielectric set to 4.000000\n"));
  // One command fewer than the 9 of a run without a dielectric set on the object.
  EXPECT_TRUE(contains(r.out, "number of commands found= 8\n"));
}

TEST_F(QelRunEntryTest, AJobFileRunsAndWinsOverLaterMacroNames) {
  vlt_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string job = dir / "job.txt";
  vlt_test::writeFile(job, "physical properties: interior dielectric=3.0\ngrid: spacing=0.4\naction: solve\n");
  ran r = run("file " + job);
  // The three commands are found and the settings applied; the run still fails because solving
  // needs charges.
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(contains(r.out, "set to do file " + job + "\n"));
  EXPECT_TRUE(contains(r.out, "number of commands found= 3\n"));
  EXPECT_TRUE(contains(r.out, "interior dielectric to 3.000000\n"));
  EXPECT_TRUE(contains(r.out, "setting grid spacing, which is 0.400000\n"));
  EXPECT_TRUE(contains(r.out, "no charges!\n"));  // the job names no molecule

  // The first run stored the job file on the object, so the macro name given here is passed over
  // and the same three commands run again.
  r = run("forces");
  EXPECT_TRUE(contains(r.out, "set to do file " + job + "\n"));
  EXPECT_FALSE(contains(r.out, "macrotype is"));
  EXPECT_TRUE(contains(r.out, "number of commands found= 3\n"));
}

TEST_F(QelRunEntryTest, AJobFileNameLongerThanTheKeyIsOpenedWhole) {
  vlt_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // The name alone has 94 characters, so the path exceeds 80 whatever the temporary directory is
  // called.
  const std::string job = dir / (std::string(90, 'j') + ".txt");
  vlt_test::writeFile(job, "grid: spacing=0.4\n");
  const ran r = run("file " + job);
  EXPECT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "set to do file " + job + "\n"));
  // One element more than the 80 characters stored, and zeroed, so the text stays terminated. The
  // object keeps a cut name although the run opened the full path.
  char stored[81] = {};
  ASSERT_EQ(vq_get_qel_jobfile(stored, qel_), 1);
  EXPECT_EQ(std::string(stored, 80), job.substr(0, 80));
}

TEST_F(QelRunEntryTest, AJobFileThatCannotBeOpenedEndsTheRun) {
  vlt_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string missing = dir / "absent.txt";
  const ran r = run("file:" + missing);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(contains(r.out, "Cannot open file " + missing + "\n"));
  EXPECT_TRUE(r.out.ends_with("the default parameter file, default.prm, could be found!\nquitting\n"));

  // The character after "file" is a separator, whatever it is.
  EXPECT_TRUE(contains(run("filename.txt").out, "set to do file ame.txt\n"));
}

TEST_F(QelRunEntryTest, AWholeScriptSkipsTheMoleculeChecks) {
  const ran r = run("physical properties: interior dielectric=2.0\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(contains(r.out, "number of commands found= 1\n"));
  EXPECT_TRUE(contains(r.out, "setting physical parameter: interior dielectric to 2.000000\n"));
  EXPECT_TRUE(r.out.ends_with("exiting QEL\n"));
  // Neither a job file nor a macro was stored.
  EXPECT_EQ(vq_has_qel_jobfile(qel_), 0);
  EXPECT_EQ(vq_has_qel_macrotype(qel_), 0);
}

TEST_F(QelRunEntryTest, AMoleculeListReportsItsLargestMolecule) {
  const int list = vq_make_list();
  // The largest molecule sits in the middle, so taking the first or the last size as the maximum
  // would fail.
  for (int n : {10, 25, 12}) {
    std::vector<test_atom> atoms;
    for (int i = 0; i < n; ++i) atoms.push_back({static_cast<float>(i), 0, 0, 1.5F, 0.1F});
    const int molecule = make_molecule(atoms);
    vq_set_molecule_file_name(("m" + std::to_string(n) + ".pdb").c_str(), molecule);
    vq_add_to_list(molecule, list);
  }
  vq_set_qel_molecule_list(list, qel_);
  const ran r = run("forces");
  EXPECT_TRUE(contains(r.out, "maximum number of atoms in a molecule= 25\n")) << r.out;
  // The composed script loops over the list: one solve per molecule.
  EXPECT_EQ(r.result, 1) << r.out;
  // The loop counts from 1 in the order of adding, so step 3 is the 12-atom molecule.
  EXPECT_TRUE(contains(r.out, "Incrementing list loop to 3, molecule from file m12.pdb\n")) << r.out;
}

}  // namespace
