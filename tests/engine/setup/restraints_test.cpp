/*
 * Runs restrain on a fixed eight-atom system with different keyword lines and compares the
 * restraint lists and the log with what each case expects. A case builds its expected lists with
 * one of the small helpers, prepare sets up a new engine with the case's keys, and expectSame
 * checks the result field by field. The three tests cover lines that are taken silently, lines
 * refused because an atom number is out of range, and a second restraint of one kind, which ends
 * the run with FatalStop. The host is shared by all cases, so its report counter has to be
 * compared with its value before the run.
 */
#include "engine/setup/restraints.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::RestraintLists;
using vlt_test::FatalStop;

// Absolute tolerance for values that restrain may measure from coordinates, where square roots and
// trigonometry leave rounding errors.
constexpr double kTolerance = 1e-9;

std::string label(const std::vector<std::string>& keys) {
  std::string text = "keys:";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

// Fields not set here keep their defaults, so a comparison also fails if restrain touches another
// kind of restraint.
RestraintLists position(int atom, std::array<double, 3> target, double radius, double force) {
  RestraintLists r;
  r.position_count = 1;
  r.position_atom = atom;
  r.position_target = target;
  r.position_radius = radius;
  r.position_force = force;
  return r;
}

// The atom order matters: "RESTRAIN-DISTANCE 5 1 3.0" is expected to keep {5, 1}, not a sorted
// pair.
RestraintLists distance(std::array<int, 2> atoms, double lower, double upper, double force) {
  RestraintLists r;
  r.distance_count = 1;
  r.distance_atoms = atoms;
  r.distance_lower = lower;
  r.distance_upper = upper;
  r.distance_force = force;
  return r;
}

// Bounds are in degrees and given as they should stand after wrapping, so 190 in a key line is
// -170 here.
RestraintLists dihedral(std::array<int, 4> atoms, double lower, double upper, double force) {
  RestraintLists r;
  r.dihedral_count = 1;
  r.dihedral_atoms = atoms;
  r.dihedral_lower = lower;
  r.dihedral_upper = upper;
  r.dihedral_force = force;
  return r;
}

// The depth is the stored one, which is never positive in these cases: "BASIN 5.0 2.0" becomes
// -5.0, and -3.0 stays as it is.
RestraintLists basin(double depth, double width, int on) {
  RestraintLists r;
  r.basin_depth = depth;
  r.basin_width = width;
  r.use_basin = on;
  return r;
}

// The switch is a separate argument because the radius does not determine it: a radius of 0 after
// an earlier WALL 20.0 still has the switch on.
RestraintLists wall(double radius, int on) {
  RestraintLists r;
  r.wall_radius = radius;
  r.use_wall = on;
  return r;
}

// Uses non-fatal checks, so one run shows every field that differs. Basin and wall values come
// straight from the key text, apart from a sign, and are therefore held to the tighter double
// comparison.
void expectSame(const RestraintLists& got, const RestraintLists& want, const std::string& name) {
  EXPECT_EQ(got.position_count, want.position_count) << name;
  EXPECT_EQ(got.position_atom, want.position_atom) << name;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got.position_target[i], want.position_target[i], kTolerance) << name;
  EXPECT_NEAR(got.position_radius, want.position_radius, kTolerance) << name;
  EXPECT_NEAR(got.position_force, want.position_force, kTolerance) << name;
  EXPECT_EQ(got.distance_count, want.distance_count) << name;
  EXPECT_EQ(got.distance_atoms, want.distance_atoms) << name;
  EXPECT_NEAR(got.distance_lower, want.distance_lower, kTolerance) << name;
  EXPECT_NEAR(got.distance_upper, want.distance_upper, kTolerance) << name;
  EXPECT_NEAR(got.distance_force, want.distance_force, kTolerance) << name;
  EXPECT_EQ(got.dihedral_count, want.dihedral_count) << name;
  EXPECT_EQ(got.dihedral_atoms, want.dihedral_atoms) << name;
  EXPECT_NEAR(got.dihedral_lower, want.dihedral_lower, kTolerance) << name;
  EXPECT_NEAR(got.dihedral_upper, want.dihedral_upper, kTolerance) << name;
  EXPECT_NEAR(got.dihedral_force, want.dihedral_force, kTolerance) << name;
  EXPECT_DOUBLE_EQ(got.basin_depth, want.basin_depth) << name;
  EXPECT_DOUBLE_EQ(got.basin_width, want.basin_width) << name;
  EXPECT_DOUBLE_EQ(got.wall_radius, want.wall_radius) << name;
  EXPECT_EQ(got.use_basin, want.use_basin) << name;
  EXPECT_EQ(got.use_wall, want.use_wall) << name;
}

class RestrainTest : public vlt_test::EngineFixture {
 protected:
  // Atoms 1-2-3-4 form a dihedral of 60 degrees and 1-2-3-6 one of -120
  // degrees (bond 2-3 along z); atoms 1 and 5 are 5 Angstrom apart.
  void prepare(const std::vector<std::string>& keys) {
    // Without a new engine, a restraint left by the previous case would make the next one of its
    // kind stop the run.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    // s is the sine of 60 degrees and 0.5 the cosine, so atom 4 is turned 60 degrees about z from
    // atom 1, and atom 6, with both signs reversed, lies opposite it at -120.
    const double s = std::sqrt(3.0) / 2.0;
    const std::vector<std::array<double, 3>> atoms = {
        {1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.5}, {0.5, s, 1.5},
        {4.0, 4.0, 0.0}, {-0.5, -s, 1.5}, {2.0, 2.0, 2.0}, {-3.0, 1.0, 0.0}};
    auto& c = e().atom_coordinates;
    // Eight atoms make 9 the first number that is refused.
    c.count = static_cast<int>(atoms.size());
    // Engine arrays count atoms from 1, so list entry 0 goes to slot 1.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      c.x[i + 1] = atoms[i][0];
      c.y[i + 1] = atoms[i][1];
      c.z[i + 1] = atoms[i][2];
    }
    vlt_test::setKeyLines(e(), keys);
  }
};

// The number comes already padded to six columns. One that does not fit, such as -2147483648, is
// printed as six asterisks.
std::string refused(const std::string& number_i6) {
  return "\n RESTRAIN  --  Atom Number" + number_i6 + " is not in the System; Ignored\n";
}

TEST_F(RestrainTest, RestraintsFromTheKeyText) {
  struct RestraintCase {
    std::vector<std::string> keys;
    RestraintLists expected;
  };
  // One restraint of each kind can stand side by side, whatever the order of the key lines; the
  // case using this gives them in a different order.
  RestraintLists all_kinds = position(2, {0.0, 0.0, 0.0}, 0.0, 100.0);
  all_kinds.distance_count = 1;
  all_kinds.distance_atoms = {3, 4};
  // No length is given in the key line, so both bounds are the measured distance: atoms 3 and 4
  // share z and differ by (0.5, s), which is 1.0.
  all_kinds.distance_lower = all_kinds.distance_upper = 1.0;
  all_kinds.distance_force = 100.0;
  all_kinds.dihedral_count = 1;
  all_kinds.dihedral_atoms = {6, 3, 2, 1};
  // Reading a dihedral backwards keeps its sign, so 6-3-2-1 has the same -120 degrees as 1-2-3-6.
  all_kinds.dihedral_lower = all_kinds.dihedral_upper = -120.0;
  all_kinds.dihedral_force = 1.0;
  all_kinds.wall_radius = 30.0;
  all_kinds.use_wall = 1;

  // A missing force, or one of 0, becomes 100 for distances, and a lower bound given alone also
  // serves as the upper. A word that is not a number ends the reading: "near 4.0 10.0" leaves the
  // measured 5.0 and the default force. Angles move by whole turns, so -200 becomes 160 and 540
  // becomes 180, while -180 stays. A basin needs both a non-zero depth and a width to be on, and a
  // later line can turn it off; a later WALL 0.0 does not turn the wall off.
  const std::vector<RestraintCase> cases = {
      {{}, RestraintLists{}},
      {{"RESTRAIN-DISTANCES 1 5", "WALLS 3"}, RestraintLists{}},
      {{"RESTRAIN-DISTANCE 1 5"}, distance({1, 5}, 5.0, 5.0, 100.0)},
      {{"restrain-distance 1 5 3.0 4.0 10.0"}, distance({1, 5}, 3.0, 4.0, 10.0)},
      {{"RESTRAIN-DISTANCE 5 1 3.0"}, distance({5, 1}, 3.0, 3.0, 100.0)},
      {{"RESTRAIN-DISTANCE 1 5 0.0 0.0 0.0"}, distance({1, 5}, 0.0, 0.0, 100.0)},
      {{"RESTRAIN-DISTANCE 1 5 near 4.0 10.0"}, distance({1, 5}, 5.0, 5.0, 100.0)},
      {{"RESTRAIN-DIHEDRAL 1 2 3 4"}, dihedral({1, 2, 3, 4}, 60.0, 60.0, 1.0)},
      {{"RESTRAIN-DIHEDRAL 1 2 3 6 x 10.0"}, dihedral({1, 2, 3, 6}, -120.0, -120.0, 1.0)},
      {{"RESTRAIN-DIHEDRAL 1 2 3 4 190.0"}, dihedral({1, 2, 3, 4}, -170.0, -170.0, 1.0)},
      {{"RESTRAIN-DIHEDRAL 1 2 3 4 -200 540 2.5"}, dihedral({1, 2, 3, 4}, 160.0, 180.0, 2.5)},
      {{"RESTRAIN-DIHEDRAL 1 2 3 4 -180 -900"}, dihedral({1, 2, 3, 4}, -180.0, -180.0, 1.0)},
      // 2^70 leaves 304 after whole turns of 360 degrees: -56 degrees.
      {{"RESTRAIN-DIHEDRAL 1 2 3 4 1180591620717411303424.0"}, dihedral({1, 2, 3, 4}, -56.0, -56.0, 1.0)},
      {{"RESTRAIN-POSITION 7 1.0 2.0 3.0"}, position(7, {1.0, 2.0, 3.0}, 0.0, 100.0)},
      {{"RESTRAIN-POSITION 8 -1 2.5 3 0.5 7.5"}, position(8, {-1.0, 2.5, 3.0}, 0.5, 7.5)},
      {{"RESTRAIN-POSITION 8 1.0 2.0 z 0.5 7.5"}, position(8, {1.0, 2.0, 0.0}, 0.0, 100.0)},
      {{"BASIN 5.0 2.0"}, basin(-5.0, 2.0, 1)},
      {{"BASIN 5.0"}, basin(-5.0, 0.0, 0)},
      {{"BASIN -3.0 1.0"}, basin(-3.0, 1.0, 1)},
      {{"BASIN 5.0 2.0", "BASIN 0 1"}, basin(0.0, 1.0, 0)},
      {{"WALL 20.0", "WALL 0.0"}, wall(0.0, 1)},
      {{"WALL -4"}, wall(-4.0, 0)},
      {{"RESTRAIN-DIHEDRAL 6 3 2 1", "WALL 30", "RESTRAIN-POSITION 2", "RESTRAIN-DISTANCE 3 4"}, all_kinds},
  };
  for (const RestraintCase& c : cases) {
    const std::string name = label(c.keys);
    prepare(c.keys);
    vlt::engine::restrain(e());
    expectSame(e().restraint_lists, c.expected, name);
    // Accepted lines and unknown keywords such as WALLS must both leave the log empty.
    EXPECT_EQ(log(), "") << name;
  }
}

// A missing atom number counts as 0 and is refused like any other number outside 1 to 8. Each bad
// atom gets its own message, so one dihedral line with -1 and 99999 logs two.
TEST_F(RestrainTest, AtomsOutsideTheSystemAreRefused) {
  struct RefusedCase {
    std::vector<std::string> keys;
    RestraintLists expected;
    std::string log;
  };
  const std::vector<RefusedCase> cases = {
      {{"RESTRAIN-POSITION 9 1 2 3"}, RestraintLists{}, refused("     9")},
      {{"RESTRAIN-POSITION"}, RestraintLists{}, refused("     0")},
      {{"RESTRAIN-DISTANCE 1 40000"}, RestraintLists{}, refused(" 40000")},
      {{"RESTRAIN-DISTANCE -2147483648 1"}, RestraintLists{}, refused("******")},
      {{"RESTRAIN-DIHEDRAL 1 2 3"}, RestraintLists{}, refused("     0")},
      {{"RESTRAIN-DIHEDRAL -1 2 3 99999"}, RestraintLists{}, refused("    -1") + refused(" 99999")},
      // A refused restraint takes no room: the next one of its kind is kept.
      {{"RESTRAIN-POSITION 9", "RESTRAIN-POSITION 2"}, position(2, {0.0, 0.0, 0.0}, 0.0, 100.0), refused("     9")},
      {{"RESTRAIN-DISTANCE 1 5 2.0", "RESTRAIN-DISTANCE 1 9"}, distance({1, 5}, 2.0, 2.0, 100.0), refused("     9")},
  };
  for (const RefusedCase& c : cases) {
    const std::string name = label(c.keys);
    prepare(c.keys);
    vlt::engine::restrain(e());
    expectSame(e().restraint_lists, c.expected, name);
    // The whole log is compared, so an extra or repeated message fails too.
    EXPECT_EQ(log(), c.log) << name;
  }
}

// There is room for one restraint of each kind. An exact repeat of the first also stops the run,
// as the distance case shows.
TEST_F(RestrainTest, ASecondRestraintOfOneKindStopsTheRun) {
  struct StopCase {
    std::vector<std::string> keys;
    RestraintLists kept;
    std::string message;
  };
  const std::vector<StopCase> cases = {
      {{"RESTRAIN-POSITION 7 1.0 2.0 3.0", "RESTRAIN-POSITION 8"},
       position(7, {1.0, 2.0, 3.0}, 0.0, 100.0),
       " RESTRAIN  --  Too many Position Restraints; Increase MAXFIX"},
      {{"RESTRAIN-DISTANCE 1 5", "RESTRAIN-DISTANCE 1 5"},
       distance({1, 5}, 5.0, 5.0, 100.0),
       " RESTRAIN  --  Too many Distance Restraints; Increase MAXFIX"},
      {{"RESTRAIN-DIHEDRAL 1 2 3 4", "RESTRAIN-DIHEDRAL 1 2 3 6 10.0"},
       dihedral({1, 2, 3, 4}, 60.0, 60.0, 1.0),
       " RESTRAIN  --  Too many Torsional Restraints; Increase MAXFIX"},
  };
  for (const StopCase& c : cases) {
    const std::string name = label(c.keys);
    prepare(c.keys);
    // prepare replaces the engine but not the host, so the count carries over from case to case
    // and only its increase by one is checked.
    const int reports = host_.faulty_reports;
    EXPECT_THROW(vlt::engine::restrain(e()), FatalStop) << name;
    EXPECT_EQ(host_.faulty_reports, reports + 1) << name;
    // The restraint accepted before the stop must survive unchanged.
    expectSame(e().restraint_lists, c.kept, name);
    // rfind from position 0 tests only how the log begins; text after the message is not compared.
    EXPECT_EQ(log().rfind("\n" + c.message + "\n", 0), 0u) << name;
  }
}

}  // namespace
