/*
 * Runs mechanic, the engine's set-up, on a small shared system and checks what it leaves: term
 * switches, list counts, box and log. Each test first calls prepare, which writes the parameter
 * file, fills in bonds, types and coordinates, sets the key lines and opens the log, so that
 * mechanic finds its input ready. The tests differ in the key lines and the parameter text they
 * hand to prepare.
 */
#include "engine/dynamics/set_up_driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::PotentialSwitches;
using vlt_test::FatalStop;

// The shared system as the coordinate reader leaves it, atoms spread along
// a line so no two coincide, with the shared parameter file beside it.
class SetUpDriverTest : public vlt_test::EngineFixture {
 protected:
  void prepare(const std::vector<std::string>& keys, std::string parameters = std::string(vlt_test::kSharedParameters)) {
    // The name has to match the PARAMETERS key line below; a test that needs other parameters
    // passes a changed text under the same name.
    write("shared.prm", parameters);
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) {
      const auto slot = static_cast<std::size_t>(i);
      e().atom_coordinates.x[slot] = 1.25 * i;
      e().atom_coordinates.y[slot] = 0.5 * (i % 3);
      e().atom_coordinates.z[slot] = 0.25 * (i % 5);
    }
    std::vector<std::string> lines = {"PARAMETERS shared.prm"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    vlt_test::setKeyLines(e(), lines);
    openLog();
  }
};

// Every flag of the switches in their order.
std::vector<int> flags(const PotentialSwitches& s) {
  return {s.bond,         s.angle,        s.stretch_bend,  s.urey,         s.angle_angle,     s.opbend,
          s.opdist,       s.improper,     s.imptors,       s.torsion,      s.stretch_torsion, s.torsion_torsion,
          s.vdw,          s.charge,       s.charge_dipole, s.dipole,       s.multipole,       s.polarization,
          s.reaction_field, s.solvation,  s.born,          s.metal,        s.restraint,       s.extra};
}

// Tests the prefix only where a line begins, so the same words further along a row do not count; a
// last line without a newline is still looked at.
int rowsStartingWith(const std::string& text, const std::string& start) {
  int rows = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++rows;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return rows;
}

TEST_F(SetUpDriverTest, SharedSystemInVacuumAndInABox) {
  struct Case {
    std::vector<std::string> keys;
    int use_box;
    double volume;
  };
  // One axis length is enough for a cubic box: 30 x 30 x 30 = 27000. Without it the volume stays
  // 0.
  const std::vector<Case> cases = {{{}, 0, 0.0}, {{"A-AXIS 30.0"}, 1, 27000.0}};
  for (const Case& c : cases) {
    engine_ = vlt::engine::makeEngine(host_);
    prepare(c.keys);
    vlt::engine::mechanic(e());
    const auto& s = e().potential_switches;
    // On by default and kept: every term with parameters here, and the
    // terms no assigner looks at; solvation goes off without SOLVATE.
    EXPECT_EQ(flags(s), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(e().output_switches.abort, 0);
    EXPECT_EQ(e().periodic_box.use_box, c.use_box);
    EXPECT_DOUBLE_EQ(e().periodic_box.volume, c.volume);
    // With 41 atoms in 10 molecules, 31 bonds would join everything without a ring; the other 4
    // close the system's four rings.
    EXPECT_EQ(e().bond_list.count, 35);
    EXPECT_EQ(e().molecule_lists.count, 10);
    EXPECT_EQ(e().charge_list.count, vlt_test::kSharedAtoms);
    EXPECT_EQ(e().urey_list.count, 2);       // the two water angles
    EXPECT_EQ(e().improper_list.count, 2);   // atom 1, two classes alike
    EXPECT_EQ(e().imptor_list.count, 2);
    EXPECT_DOUBLE_EQ(e().atom_identities.mass[39], 22.990);
    // The whole log is compared, so a single extra warning or undefined-parameter row fails the
    // test.
    EXPECT_EQ(log(), "\n   shared test parameters\n");
  }
}

TEST_F(SetUpDriverTest, KeyTextSetsTheSwitches) {
  // The lower-case line checks that key words are read in either case. A term name without NONE
  // turns its term on, and SOLVATE GBSA sets both solvation and born.
  prepare({"bondterm none", "UREYTERM NONE", "VDWTERM NONE", "EXTRATERM", "RESTRAINTERM NONE", "SOLVATE GBSA"});
  vlt::engine::mechanic(e());
  const auto& s = e().potential_switches;
  EXPECT_EQ(s.bond, 0);
  EXPECT_EQ(s.urey, 0);
  EXPECT_EQ(s.vdw, 0);
  EXPECT_EQ(s.extra, 1);
  EXPECT_EQ(s.restraint, 0);
  EXPECT_EQ(s.solvation, 1);
  EXPECT_EQ(s.born, 1);
  EXPECT_EQ(e().urey_list.count, 0);
  // The solvation model needs ideal bond lengths and assigns them itself
  // while the bond term stays off.
  EXPECT_DOUBLE_EQ(e().bond_list.ideal_length[1], 1.5);
  EXPECT_EQ(e().output_switches.abort, 0);
}

TEST_F(SetUpDriverTest, UndefinedParametersOfEveryAssignerAreListedBeforeTheStop) {
  std::string parameters(vlt_test::kSharedParameters);
  for (const std::string line : {"angle     5    4    5     35.0    109.5\n",
                                 "torsion   5    4    4    5    0.25  0.0   3\n"}) {
    // The line has to match the shared text to the last space: if find returned npos, erase would
    // throw out_of_range and the test would fail here instead of running with complete parameters.
    parameters.erase(parameters.find(line), line.size());
  }
  prepare({}, parameters);
  EXPECT_THROW(vlt::engine::mechanic(e()), FatalStop);
  const std::string text = log();
  const auto angles = text.find(" Undefined Angle Bending Parameters :");
  const auto torsions = text.find(" Undefined Torsional Parameters :");
  const auto stop = text.find(" MECHANIC  --  Some Required Potential Energy Parameters are Undefined");
  ASSERT_NE(angles, std::string::npos) << text;
  ASSERT_NE(torsions, std::string::npos) << text;
  ASSERT_NE(stop, std::string::npos) << text;
  EXPECT_LT(angles, torsions);
  EXPECT_LT(torsions, stop);
  // Six H-C-H angles of the ethane, nine H-C-C-H torsions.
  EXPECT_EQ(rowsStartingWith(text, " Angle "), 6);
  // Three hydrogens on each carbon give 3 pairs, so 2 x 3 = 6 angles, and 3 x 3 = 9 pairs across
  // the C-C bond.
  EXPECT_EQ(rowsStartingWith(text, " Torsion"), 9);
}

}  // namespace
