// The one-call QEL wrappers, run on small molecules read from PDB files
// with radii and charges, in a fresh working directory.

#include "toolkit/electrostatics/entry/qel_convenience_calls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/energies/docking_radii.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

namespace tk = vlt::toolkit;

// A radius of 0 on every atom makes the wrappers assign radii, and a charge of 0 on every atom
// makes them refuse the molecule or give it formal charges, so tests zero these two fields to
// reach those paths.
struct pdb_atom {
  const char* name;
  float x, y, z, radius, charge;
};

// ATOM lines with a radius and a charge behind the coordinates.
std::string pdb_text(const std::vector<pdb_atom>& atoms) {
  std::string text;
  int serial = 1;
  for (const pdb_atom& a : atoms) {
    char line[128];
    // The field widths put x in columns 31 to 38, where PDB readers expect it; a change to any
    // width before it shifts all later values. Coordinates keep three decimals, so 1.5 becomes "
    // 1.500". Each atom goes into residue 1 of chain A.
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s LYS A%4d    %8.3f%8.3f%8.3f %6.2f %6.3f\n", serial, a.name, 1,
                  static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z),
                  static_cast<double>(a.radius), static_cast<double>(a.charge));
    text += line;
    ++serial;
  }
  return text + "END\n";
}

// Net charge +1.
const std::vector<pdb_atom> kCharged = {{"NZ", 0.0F, 0.0F, 0.0F, 1.8F, 1.2F},
                                        {"CE", 1.5F, 0.0F, 0.0F, 1.9F, 0.0F},
                                        {"H1", -1.0F, 0.4F, 0.0F, 1.1F, -0.2F}};

// Gives the newest warning, or an empty string when none is queued. The queue holds its messages
// end to end in one buffer, so the text runs from the offset of the last message to its
// terminating zero.
std::string last_warning() {
  const tk::MessageQueue& queue = tk::message_queues().warnings;
  if (queue.count == 0) return {};
  return std::string(queue.buffer.data() + queue.last);
}

// Each test runs in its own temporary directory with the electrostatics state reset before and
// after, so neither settings nor files carry over to the next one.
class QelConvenienceCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    // The working directory moves back before dir_ is destroyed, so the process does not stand in
    // the temporary directory at that point.
    EXPECT_EQ(::chdir(back_.c_str()), 0);
    tk::reset_electrostatics_state();
  }
  // Writes the atoms to a file in the current directory and reads them back as a molecule. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value; a failed
  // read is reported and the test goes on with whatever handle was set, 0 at the start.
  int molecule(const std::vector<pdb_atom>& atoms, const std::string& name = "mol.pdb") {
    vlt_test::writeFile(name, pdb_text(atoms));
    int h = 0;
    EXPECT_EQ(read_molecule_file(name.c_str(), "delphi", &h), 1);
    return h;
  }
  // Read when the fixture is constructed, hence before SetUp changes the directory.
  std::string back_ = std::filesystem::current_path().string();
  vlt_test::TempDir dir_;
};

TEST_F(QelConvenienceCallsTest, APotentialGridFromTheDefaultObjectOutlivesIt) {
  const int mol = molecule(kCharged);
  int grid = 0;
  int made = 0;
  // A QEL handle of 0 makes the wrapper work with an object of its own. The result is checked
  // after the lambda, since an ASSERT inside it would leave only the lambda and not the test.
  vlt_test::printed([&] { made = vq_make_potential_grid_by_qel(mol, 3.0F, 0, &grid); });
  ASSERT_EQ(made, 1);
  ASSERT_NE(grid, 0);
  int nx = 0;
  ASSERT_EQ(vq_get_grid_x_dimension(&nx, grid), 1);
  ASSERT_GT(nx, 0);
  // This pointer refers to the grid's own values, so it is read before the grid is deleted below.
  const float* values = vq_get_grid_floats_pointer(grid);
  ASSERT_NE(values, nullptr);
  // The potential next to a net positive molecule is positive at the
  // grid's corner too.
  EXPECT_GT(values[0], 0.0F);
  EXPECT_EQ(vq_delete_grid(grid), 1);
}

TEST_F(QelConvenienceCallsTest, AnObjectPassedInKeepsItsSettingsAndStays) {
  const int mol = molecule(kCharged);
  const int qel = vq_make_qel();
  vq_set_verbosity("silent", qel);
  vq_set_qel_inner_dielectric(4.0F, qel);
  vq_set_qel_grid_spacing(0.8F, qel);
  vq_set_qel_buffer_distance(4.0F, qel);
  int grid = 0;
  // The 9.0 passed here differs from the buffer distance of 4.0 set above, so a call that
  // overwrote the caller's setting would show up in the checks below.
  ASSERT_EQ(vq_make_potential_grid_by_qel(mol, 9.0F, qel, &grid), 1);
  ASSERT_NE(grid, 0);
  float value = 0.0F;
  ASSERT_EQ(vq_get_qel_inner_dielectric(&value, qel), 1);
  EXPECT_EQ(value, 4.0F);
  ASSERT_EQ(vq_get_qel_buffer_distance(&value, qel), 1);
  EXPECT_EQ(value, 4.0F);
  // Keys the caller left unset are still unset after the run: defaults are not written into the
  // caller's object.
  EXPECT_EQ(vq_has_qel_outer_dielectric(qel), 0);
  EXPECT_EQ(vq_has_qel_dielectric_model(qel), 0);
  EXPECT_EQ(get_verbosity(qel), 0);
  int set = 0;
  // The molecule and the request for a potential grid, in contrast, do stay on the object after
  // the call.
  ASSERT_EQ(vq_get_qel_molecule(&set, qel), 1);
  EXPECT_EQ(set, mol);
  ASSERT_EQ(vq_get_qel_make_potential_grid(&set, qel), 1);
  EXPECT_EQ(set, 1);
  float spacing = 0.0F;
  ASSERT_EQ(vq_get_grid_spacing(&spacing, grid), 1);
  EXPECT_FLOAT_EQ(spacing, 0.8F);

  // The surface call raises the object's verbosity and keeps it too; it
  // paints the grid of its own run, not the caller's earlier one.
  int surface = 0;
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  ASSERT_EQ(vq_make_sphere_surface(centre, 5.0F, 1, &surface), 1);
  vlt_test::printed([&] { EXPECT_EQ(vq_set_surface_potentials_by_qel(surface, mol, qel), 1); });
  EXPECT_EQ(get_verbosity(qel), 3);
  // One grid comes from the direct call above and one from the surface call, which adds its own
  // instead of replacing the first.
  EXPECT_EQ(vq_get_qel_potential_grid_count(qel), 2);
  EXPECT_EQ(vq_surface_potential_is_set(surface), 1);
  EXPECT_EQ(vq_delete_qel(qel), 1);
  // Deleting the grid still succeeds after its QEL object is gone, so the caller has to delete
  // both.
  EXPECT_EQ(vq_delete_grid(grid), 1);
}

TEST_F(QelConvenienceCallsTest, SurfacePotentialsAroundAPositiveMoleculeArePositive) {
  const int mol = molecule(kCharged);
  int surface = 0;
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  // The farthest reach of the atoms from the origin is 1.5 + 1.9 = 3.4, so a sphere of radius 5
  // lies wholly outside them and its vertices see the net charge of 1.2 - 0.2 = +1.
  ASSERT_EQ(vq_make_sphere_surface(centre, 5.0F, 2, &surface), 1);
  int set = 0;
  vlt_test::printed([&] { set = vq_set_surface_potentials_by_qel(surface, mol, 0); });
  ASSERT_EQ(set, 1);
  ASSERT_EQ(vq_surface_potential_is_set(surface), 1);
  int vertices = 0;
  ASSERT_EQ(vq_get_surface_vertex_count(&vertices, surface), 1);
  ASSERT_GT(vertices, 0);
  // One value per vertex: the getter takes no length, so the buffer must be sized from the vertex
  // count first.
  std::vector<float> potentials(static_cast<std::size_t>(vertices));
  ASSERT_EQ(vq_get_surface_potential(potentials.data(), surface), 1);
  for (const float v : potentials) EXPECT_GT(v, 0.0F);
}

TEST_F(QelConvenienceCallsTest, MoleculesWithoutChargesAreRefusedOrGivenFormalCharges) {
  EXPECT_EQ(vq_make_potential_grid_by_qel(0, 3.0F, 0, nullptr), 0);
  EXPECT_EQ(vq_set_surface_potentials_by_qel(0, 0, 0), 0);
  std::vector<pdb_atom> neutral = kCharged;
  for (pdb_atom& a : neutral) a.charge = 0.0F;
  const int small = molecule(neutral);
  // An arbitrary value that shows a refused call leaves the output handle untouched.
  int grid = 17;
  EXPECT_EQ(vq_make_potential_grid_by_qel(small, 3.0F, 0, &grid), 0);
  EXPECT_EQ(grid, 17);
  EXPECT_EQ(last_warning(), "no charges on molecule!\n");
  // The surface handle is 0 as well, yet the warning is about the charges. Its text differs from
  // the grid wrapper's, so the two are checked separately.
  EXPECT_EQ(vq_set_surface_potentials_by_qel(0, small, 0), 0);
  EXPECT_EQ(last_warning(), "no charges on molecule in vq_set_surface_potentials_by_qel\n");

  // 125 atoms, one of them NZ: formal charges let the calculation run.
  std::vector<pdb_atom> large;
  // Atoms stand 1.6 apart from 0 to 6.4 on each axis, which puts the centre at 3.2. The list is
  // empty only for the first atom, so exactly one becomes NZ. The corner atoms lie about 5.5 from
  // the centre, within the sphere of radius 7 made below.
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i)
        large.push_back({large.empty() ? "NZ" : "CA", 1.6F * static_cast<float>(i), 1.6F * static_cast<float>(j),
                         1.6F * static_cast<float>(k), 1.7F, 0.0F});
  const int big = molecule(large, "big.pdb");
  int surface = 0;
  const float centre[3] = {3.2F, 3.2F, 3.2F};
  ASSERT_EQ(vq_make_sphere_surface(centre, 7.0F, 1, &surface), 1);
  int set = 0;
  vlt_test::printed([&] { set = vq_set_surface_potentials_by_qel(surface, big, 0); });
  EXPECT_EQ(set, 1);
  // The formal charges are stored on the caller's molecule and remain there after the call.
  EXPECT_EQ(vq_molecule_has_nonzero_charges(big), 1);
}

TEST_F(QelConvenienceCallsTest, MissingRadiiAreAssignedByElement) {
  std::vector<pdb_atom> bare = kCharged;
  // The charges stay as they are, so the molecule passes the charge check and only the radii are
  // missing.
  for (pdb_atom& a : bare) a.radius = 0.0F;
  const int mol = molecule(bare);
  int grid = 0;
  vlt_test::printed([&] { EXPECT_EQ(vq_make_potential_grid_by_qel(mol, 3.0F, 0, &grid), 1); });
  // The assigned radii are written to the molecule itself, not just used for the run.
  EXPECT_EQ(vq_molecule_has_nonzero_radii(mol), 1);
  EXPECT_NE(grid, 0);
  vq_delete_grid(grid);
}

TEST_F(QelConvenienceCallsTest, TheDockingModeChoosesTheSwitches) {
  // Radii far from the docking table's, and hydrogens, so that each switch
  // changes the score.
  const std::vector<pdb_atom> target = {{"N", 0.0F, 0.0F, 0.0F, 3.0F, 0.5F},
                                        {"H", 1.0F, 0.0F, 0.0F, 2.5F, 0.1F},
                                        {"C", 0.0F, 1.5F, 0.0F, 3.0F, 0.0F}};
  const std::vector<pdb_atom> ligand = {{"O", 2.5F, 1.0F, 0.0F, 3.2F, -0.5F},
                                        {"H", 2.0F, 0.0F, 0.5F, 2.4F, 0.2F}};
  const int first = molecule(target, "t.pdb");
  const int second = molecule(ligand, "l.pdb");
  const int qel = vq_make_qel();
  vq_set_verbosity("silent", qel);

  float result = -7.0F;
  // The return value is 0 here and also for the modes that do compute a score, so only the result
  // tells whether anything ran.
  EXPECT_EQ(run_docking_function(first, second, &result, qel), 0);
  EXPECT_EQ(result, -7.0F);  // no mode: nothing computed

  // The sizes must match the three target and two ligand atoms above, because the calls that fill
  // these arrays take no length.
  std::vector<pdb_atom_record> t(3), l(2);
  molecule_to_pdb_array(first, t.data());
  molecule_to_pdb_array(second, l.data());
  std::vector<float> tr(3), lr(2);
  vq_get_molecule_radii(tr.data(), first);
  vq_get_molecule_radii(lr.data(), second);
  // Calls the scoring routine with explicit switches on the same atoms and radii, which gives the
  // reference score for each pair of switches.
  auto direct = [&](int s1, int s2) {
    float score = 0.0F;
    vz_c_dock(qel, s1, s2, t.data(), tr.data(), 3, l.data(), lr.data(), 2, &score);
    return score;
  };
  // The four switch pairs must give four different scores; otherwise a mode that chose the wrong
  // pair could still match below.
  const std::set<float> distinct = {direct(0, 0), direct(1, 0), direct(1, 1), direct(0, 1)};
  ASSERT_EQ(distinct.size(), 4U);
  struct row {
    int mode, first_switch, second_switch;
  };
  // Modes 1 to 4 cover the four switch pairs. Mode 7 stands for a number outside them and acts
  // like mode 2, with both switches off.
  for (const row r : {row{1, 1, 0}, row{2, 0, 0}, row{3, 1, 1}, row{4, 0, 1}, row{7, 0, 0}}) {
    vq_set_qel_docking_mode(r.mode, qel);
    // Cleared for each row, so that the score of the row before cannot pass for this one.
    result = 0.0F;
    EXPECT_EQ(run_docking_function(first, second, &result, qel), 0) << r.mode;
    EXPECT_EQ(result, direct(r.first_switch, r.second_switch)) << r.mode;
  }
  vq_delete_qel(qel);
}

}  // namespace
