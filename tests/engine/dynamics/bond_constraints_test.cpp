/*
 * Checks how shakeup() turns RATTLE keywords into a list of distance constraints, and how rattle()
 * and rattle2() then enforce that list on positions and velocities. The fixture lays out thirteen
 * atoms with their bonds, angles and molecules; a test writes keyword lines, calls shakeup(),
 * moves atoms or sets velocities and runs a solver. shakeup() has to come before either solver,
 * because both work from rattle_constraints, which it fills. rattle() also needs the positions
 * from before the move, so a test copies them first.
 */
#include "engine/dynamics/bond_constraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::FatalStop;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr double kDegrees = 0.017453292519943295;
constexpr double kWaterBond = 0.9572;
constexpr double kWaterAngle = 104.52;
constexpr double kChainBond = 1.5;
constexpr double kChainAngle = 112.0;

// Thirteen atoms, four molecules:
//   1-3    water: oxygen 1 with hydrogens 2 and 3
//   4-5    a diatomic (nitrogens), 1.1 Angstrom
//   6-8    a three-carbon chain 6-7-8
//   9-12   carbon 9 with hydrogens 10, 11 and carbon 12
//   13     a lone atom
// Bond lengths and angles are set as the parameter assigners would.
struct Piece {
  int a, b;
  double length;
};
const std::vector<Piece> kBonds = {{1, 2, kWaterBond}, {1, 3, kWaterBond}, {4, 5, 1.1},        {6, 7, kChainBond},
                                   {7, 8, kChainBond}, {9, 10, 1.09},      {9, 11, 1.09},      {9, 12, kChainBond}};
// b is the atom at the apex; a and c are the ends whose distance an angle constraint holds.
struct Bend {
  int a, b, c;
  double angle;
};
const std::vector<Bend> kAngles = {
    {2, 1, 3, kWaterAngle}, {6, 7, 8, kChainAngle}, {10, 9, 11, 109.5}, {10, 9, 12, 110.0}, {11, 9, 12, 110.0}};
constexpr std::array<int, 13> kElements = {8, 1, 1, 7, 7, 6, 6, 6, 6, 1, 1, 6, 6};
constexpr std::array<int, 13> kMolecules = {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5};

// Law of cosines: the distance between the far ends of two bonds that meet at an angle. For the
// water, 0.9572 twice and 104.52 degrees give 1.5139; for the chain, 1.5 twice and 112 degrees
// give 2.4871.
double acrossAngle(double r1, double r2, double angle) {
  return std::sqrt(r1 * r1 + r2 * r2 - 2.0 * r1 * r2 * std::cos(angle * kDegrees));
}

class BondConstraintsTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    build();
  }

  // A fresh engine holding the system above.
  void build() {
    engine_ = vlt::engine::makeEngine(host_);
    std::vector<vlt_test::Bond> bonds;
    for (const Piece& p : kBonds) bonds.emplace_back(p.a, p.b);
    vlt_test::connect(e(), 13, bonds);
    auto& list = e().bond_list;
    list.count = static_cast<int>(kBonds.size());
    for (int k = 1; k <= list.count; ++k) {
      const Piece& p = kBonds[at(k - 1)];
      list.atoms[at(k)] = {p.a, p.b};
      list.ideal_length[at(k)] = p.length;
      // of_atom runs parallel to the neighbour list: the position that holds a neighbour's number
      // there holds the bond's number here. Bond 2 joins atoms 1 and 3, so of_atom[1] gets 2 at
      // the position of 3 in neighbour[1]. The neighbour lists must therefore exist already, which
      // is why connect() runs first.
      for (const auto& [atom, other] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
        const auto& n = e().connectivity_lists.neighbour[at(atom)];
        list.of_atom[at(atom)][at(static_cast<int>(std::find(n.begin(), n.end(), other) - n.begin()))] = k;
      }
    }
    auto& angles = e().angle_list;
    angles.count = static_cast<int>(kAngles.size());
    for (int k = 1; k <= angles.count; ++k) {
      const Bend& b = kAngles[at(k - 1)];
      angles.atoms[at(k)] = {b.a, b.b, b.c, 0};
      angles.ideal_angle[at(k)] = b.angle;
    }
    auto& c = e().atom_coordinates;
    for (int i = 1; i <= 13; ++i) {
      e().atom_identities.atomic_number[at(i)] = kElements[at(i - 1)];
      // Heavy atoms get twice their atomic number: 16 for oxygen, 14 for nitrogen, 12 for carbon.
      e().atom_identities.mass[at(i)] = kElements[at(i - 1)] == 1 ? 1.008 : 2.0 * kElements[at(i - 1)];
      e().molecule_lists.molecule_of[at(i)] = kMolecules[at(i - 1)];
      e().active_atoms.flag[at(i)] = 1;
      // Consecutive atoms are at least 1.7 Angstrom apart here, so no bond starts at its ideal
      // length; a test that needs satisfied constraints places the atoms itself.
      c.x[at(i)] = 1.7 * i;
      c.y[at(i)] = 0.3 * (i % 4);
      c.z[at(i)] = -0.2 * (i % 3);
    }
    e().active_atoms.count = 13;
    e().molecule_lists.count = 5;
    openLog();
  }

  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }

  struct Constraint {
    int a, b;
    double distance;
  };
  // The engine counts constraints from 1, this copy from 0: element k is constraint k + 1.
  std::vector<Constraint> constraints() {
    const auto& r = e().rattle_constraints;
    std::vector<Constraint> all;
    for (int k = 1; k <= r.count; ++k) all.push_back({r.atoms[at(k)][0], r.atoms[at(k)][1], r.distance[at(k)]});
    return all;
  }

  double squaredSeparation(int a, int b) const {
    const auto& c = engine_->atom_coordinates;
    const double dx = c.x[at(b)] - c.x[at(a)], dy = c.y[at(b)] - c.y[at(a)], dz = c.z[at(b)] - c.z[at(a)];
    return dx * dx + dy * dy + dz * dz;
  }

  // The water laid out at its ideal shape about the origin.
  void placeWater() {
    // The hydrogens lie 52.26 degrees to either side of the y axis, at x of about +0.757 and
    // -0.757 and y of 0.586, which meets both bonds and the 1.5139 between them.
    auto& c = e().atom_coordinates;
    const double half = 0.5 * kWaterAngle * kDegrees;
    c.x[1] = c.y[1] = c.z[1] = 0.0;
    c.x[2] = kWaterBond * std::sin(half);
    c.x[3] = -c.x[2];
    c.y[2] = c.y[3] = kWaterBond * std::cos(half);
    c.z[2] = c.z[3] = 0.0;
  }

  std::vector<Vector3> positions() const {
    const auto& c = engine_->atom_coordinates;
    // An empty slot 0 lets atom numbers index the result, and rattle() is given its previous
    // positions in this form.
    std::vector<Vector3> p(1);
    for (int i = 1; i <= c.count; ++i) p.push_back({c.x[at(i)], c.y[at(i)], c.z[at(i)]});
    return p;
  }
};

// Each word picks from the same topology. TRIATOMIC wants a molecule of exactly three atoms, so
// the bends around carbon 9 are left out; ANGLES gives only the end-to-end distances, without the
// bonds; a bare RATTLE means the bonds that have a hydrogen.
TEST_F(BondConstraintsTest, RattleWordsSelectTheirGroups) {
  using C = std::vector<Constraint>;
  const double water_hh = acrossAngle(kWaterBond, kWaterBond, kWaterAngle);
  const double chain_ends = acrossAngle(kChainBond, kChainBond, kChainAngle);
  const C hydrogen_bonds = {{1, 2, kWaterBond}, {1, 3, kWaterBond}, {9, 10, 1.09}, {9, 11, 1.09}};
  struct Case {
    std::string line;
    C expected;
  };
  const std::vector<Case> cases = {
      {"RATTLE BONDS", {{1, 2, kWaterBond}, {1, 3, kWaterBond}, {4, 5, 1.1}, {6, 7, kChainBond},
                        {7, 8, kChainBond}, {9, 10, 1.09}, {9, 11, 1.09}, {9, 12, kChainBond}}},
      {"rattle diatomic", {{4, 5, 1.1}}},
      {"RATTLE ANGLES",
       {{2, 3, water_hh}, {6, 8, chain_ends}, {10, 11, acrossAngle(1.09, 1.09, 109.5)},
        {10, 12, acrossAngle(1.09, kChainBond, 110.0)}, {11, 12, acrossAngle(1.09, kChainBond, 110.0)}}},
      {"RATTLE TRIATOMIC",
       {{2, 1, kWaterBond}, {1, 3, kWaterBond}, {2, 3, water_hh}, {6, 7, kChainBond}, {7, 8, kChainBond},
        {6, 8, chain_ends}}},
      {"RATTLE WATERS", {{2, 1, kWaterBond}, {1, 3, kWaterBond}, {2, 3, water_hh}}},
      {"RATTLE", hydrogen_bonds},
      {"RATTLE HYDROGEN", hydrogen_bonds},
  };
  for (const Case& c : cases) {
    keys({c.line});
    // The engine is kept from case to case, so the sizes match only if shakeup() starts its list
    // from zero.
    vlt::engine::shakeup(e());
    const C got = constraints();
    ASSERT_EQ(got.size(), c.expected.size()) << c.line;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].a, c.expected[k].a) << c.line << " #" << k;
      EXPECT_EQ(got[k].b, c.expected[k].b) << c.line << " #" << k;
      EXPECT_NEAR(got[k].distance, c.expected[k].distance, 1e-12) << c.line << " #" << k;
    }
    EXPECT_EQ(e().rattle_constraints.use_rattle, 1) << c.line;
  }
}

TEST_F(BondConstraintsTest, KeywordsSetTheSolverAndAddUpInOrder) {
  // Repeated lines add their constraints again. A RATTLE-BOND without a distance takes the ideal
  // length if the two atoms are bonded (12 and 9: 1.5) and otherwise their present separation,
  // about 3.476 for 8 and 6 and 6.803 for 3 and 7. A distance of 0.0 counts as none given.
  keys({"RATITER 25", "rattol 1.0e-5", "RATTLE DIATOMIC", "RATTLE DIATOMIC", "RATTLE-BOND 8 6",
        "RATTLE-BOND 3 7", "RATTLE-BOND 3 7 2.5", "RATTLE-BOND 3 7 0.0", "RATTLE-BOND 12 9"});
  // Set before shakeup(), which decides whether a pair goes through the images.
  e().periodic_box.use_box = 1;
  vlt::engine::shakeup(e());
  const auto& r = e().rattle_constraints;
  EXPECT_EQ(r.iteration_limit, 25.0);
  EXPECT_EQ(r.tolerance, 1.0e-5);
  const double start = std::sqrt(squaredSeparation(3, 7));
  const std::vector<Constraint> expected = {
      {4, 5, 1.1}, {4, 5, 1.1}, {8, 6, std::sqrt(squaredSeparation(8, 6))},
      {3, 7, start}, {3, 7, 2.5}, {3, 7, start}, {12, 9, kChainBond}};
  const auto got = constraints();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].a, expected[k].a) << k;
    EXPECT_NEAR(got[k].distance, expected[k].distance, 1e-12) << k;
  }
  // In a periodic box only pairs that span two molecules go through the images.
  const std::vector<int> images = {0, 0, 0, 1, 1, 1, 0};
  for (std::size_t k = 0; k < images.size(); ++k) EXPECT_EQ(r.use_image[k + 1], images[k]) << k;
}

TEST_F(BondConstraintsTest, WithoutRattleLinesTheSwitchIsOff) {
  keys({"RATITER 10", "RATTOL 0.01"});
  vlt::engine::shakeup(e());
  EXPECT_EQ(e().rattle_constraints.count, 0);
  EXPECT_EQ(e().rattle_constraints.use_rattle, 0);
}

TEST_F(BondConstraintsTest, TooManyConstraintsStopBeforeTheListOverflows) {
  // Eight bonds a line: 3851 lines ask for 30808 constraints.
  keys(std::vector<std::string>(3851, "RATTLE BONDS"));
  EXPECT_THROW(vlt::engine::shakeup(e()), FatalStop);
  // The list is filled to its last slot, and the stop comes on the next constraint.
  EXPECT_EQ(e().rattle_constraints.count, vlt::engine::kMaxConstraints);
  EXPECT_NE(log().find(" SHAKEUP  --  Too many Distance Constraints"), std::string::npos);
}

TEST_F(BondConstraintsTest, RattleBondRefusesAtomsOutsideTheSystem) {
  for (const std::string line : {"RATTLE-BOND 0 5", "RATTLE-BOND 3 14"}) {
    keys({line});
    EXPECT_THROW(vlt::engine::shakeup(e()), FatalStop) << line;
    EXPECT_NE(log().find("Atom Number out of Range"), std::string::npos) << line;
    openLog();
  }
}

TEST_F(BondConstraintsTest, RattleRestoresBondsAndKeepsMomentum) {
  // The water's two bonds are listed twice, once by each word, making 11 constraints of which two
  // are repeats; the solver has to converge all the same.
  keys({"RATTLE WATER", "RATTLE BONDS", "RATTOL 1.0e-6"});
  vlt::engine::shakeup(e());
  placeWater();
  // Copied before the drift, because rattle() corrects along the bond directions of these
  // positions.
  const std::vector<Vector3> previous = positions();
  // A drift that stretches and bends every bond.
  const double dt = 0.001;
  auto& c = e().atom_coordinates;
  const auto& mass = e().atom_identities.mass;
  std::array<double, 3> momentum_before{};
  for (int i = 1; i <= 12; ++i) {
    const Vector3 shift{0.03 * std::sin(i), 0.04 * std::cos(2.0 * i), -0.02 * std::sin(3.0 * i)};
    c.x[at(i)] += shift[0];
    c.y[at(i)] += shift[1];
    c.z[at(i)] += shift[2];
    for (std::size_t k = 0; k < 3; ++k) {
      // This is the velocity that produces the shift in one step, so positions and velocities
      // agree before rattle() corrects them both.
      e().motion_arrays.velocity[at(i)][k] = shift[k] / dt;
      momentum_before[k] += mass[at(i)] * shift[k] / dt;
    }
  }
  const std::vector<Vector3> drifted = positions();
  vlt::engine::rattle(e(), dt, previous);
  const auto& r = e().rattle_constraints;
  for (int k = 1; k <= r.count; ++k) {
    const double d2 = squaredSeparation(r.atoms[at(k)][0], r.atoms[at(k)][1]);
    // With a tolerance of 1e-6 the squared distances may differ by 1e-12.
    EXPECT_LE(std::fabs(d2 - r.distance[at(k)] * r.distance[at(k)]), r.tolerance * r.tolerance) << k;
  }
  // Constraint forces are internal: the centre of mass stays where the drift took it.
  std::array<double, 3> moved{};
  std::array<double, 3> momentum_after{};
  const std::vector<Vector3> now = positions();
  for (int i = 1; i <= 12; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      moved[k] += mass[at(i)] * (now[at(i)][k] - drifted[at(i)][k]);
      momentum_after[k] += mass[at(i)] * e().motion_arrays.velocity[at(i)][k];
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(moved[k], 0.0, 1e-12);
    EXPECT_NEAR(momentum_after[k], momentum_before[k], 1e-9 * std::fabs(momentum_before[k]) + 1e-9);
  }
  // Makes sure that the solver moved something; an untouched drift would pass the two momentum
  // checks.
  EXPECT_NE(now[2], drifted[2]);
}

TEST_F(BondConstraintsTest, Rattle2RemovesVelocityAlongEveryConstraint) {
  keys({"RATTLE WATER", "RATTLE DIATOMIC", "RATTOL 1.0e-6"});
  vlt::engine::shakeup(e());
  placeWater();
  auto& x = e().atom_coordinates;
  // rattle2() works at positions that already meet the constraints, so the diatomic is put at its
  // 1.1 Angstrom.
  x.x[5] = x.x[4] + 1.1;
  x.y[5] = x.y[4];
  x.z[5] = x.z[4];
  const double dt = 0.001;
  for (int i = 1; i <= 12; ++i) e().motion_arrays.velocity[at(i)] = {5.0 * std::sin(i), 3.0 * std::cos(i), 1.0 * i};
  e().virial_tensor.component = {};
  vlt::engine::rattle2(e(), dt);
  const auto& r = e().rattle_constraints;
  const auto& c = e().atom_coordinates;
  const auto& v = e().motion_arrays.velocity;
  for (int k = 1; k <= r.count; ++k) {
    const int a = r.atoms[at(k)][0], b = r.atoms[at(k)][1];
    const Vector3 rab{c.x[at(b)] - c.x[at(a)], c.y[at(b)] - c.y[at(a)], c.z[at(b)] - c.z[at(a)]};
    double along = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) along += rab[axis] * (v[at(b)][axis] - v[at(a)][axis]);
    const double ia = 1.0 / e().atom_identities.mass[at(a)], ib = 1.0 / e().atom_identities.mass[at(b)];
    // The velocity along the bond, scaled by the squared distance and the summed inverse masses,
    // has to fall to 1e-12 / 0.001 = 1e-9 or below.
    EXPECT_LE(std::fabs(along / (r.distance[at(k)] * r.distance[at(k)] * (ia + ib))),
              r.tolerance * r.tolerance / dt)
        << k;
  }
  // The constraint forces enter the diagonal virial only.
  const auto& virial = e().virial_tensor.component;
  EXPECT_NE(virial[1] + virial[2] + virial[3], 0.0);
  EXPECT_EQ(virial[4], 0.0);
}

TEST_F(BondConstraintsTest, AConstraintBetweenInactiveAtomsIsNeverCorrected) {
  keys({"RATTLE-BOND 4 5"});
  vlt::engine::shakeup(e());
  // Cleared after shakeup(), so the constraint stays in the list. The pair, 1.74 Angstrom apart
  // and then pulled further, misses its 1.1 by far, yet neither solver moves it or stops the run.
  e().active_atoms.flag[4] = e().active_atoms.flag[5] = 0;
  const std::vector<Vector3> previous = positions();
  e().atom_coordinates.x[5] += 0.5;
  const std::vector<Vector3> drifted = positions();
  vlt::engine::rattle(e(), 0.001, previous);
  vlt::engine::rattle2(e(), 0.001);
  EXPECT_EQ(positions(), drifted);
}

// There are two ways to fail. Atoms that start on one spot get a constraint of length 0 and, in
// the previous positions, no direction to correct along. RATITER 0 allows no pass, so even a
// solvable pair counts as unsatisfied.
TEST_F(BondConstraintsTest, UnsolvableConstraintsStopTheRun) {
  struct Case {
    std::vector<std::string> lines;
    bool coincide;  // atoms 3 and 7 start on the same spot
    bool velocities;
    std::string message;
  };
  const std::string positions_message = " RATTLE  --  Warning, Position Constraints not Satisfied";
  const std::string velocities_message = " RATTLE2  --  Warning, Velocity Constraints not Satisfied";
  const std::vector<Case> cases = {
      {{"RATTLE-BOND 3 7"}, true, false, positions_message},
      {{"RATTLE-BOND 3 7"}, true, true, velocities_message},
      {{"RATTLE-BOND 4 5", "RATITER 0"}, false, false, positions_message},
      {{"RATTLE-BOND 4 5", "RATITER 0"}, false, true, velocities_message},
  };
  for (const Case& c : cases) {
    build();
    keys(c.lines);
    auto& x = e().atom_coordinates;
    if (c.coincide) {
      x.x[7] = x.x[3];
      x.y[7] = x.y[3];
      x.z[7] = x.z[3];
    }
    // Runs after the atoms were put together, since RATTLE-BOND 3 7 without a distance reads the
    // separation at this moment.
    vlt::engine::shakeup(e());
    const std::vector<Vector3> previous = positions();
    x.x[4] += 0.2;
    x.x[7] += 0.2;
    e().motion_arrays.velocity[7] = {1.0, 2.0, 3.0};
    if (c.velocities) {
      EXPECT_THROW(vlt::engine::rattle2(e(), 0.001), FatalStop) << c.message;
    } else {
      EXPECT_THROW(vlt::engine::rattle(e(), 0.001, previous), FatalStop) << c.message;
    }
    const std::string text = log();
    EXPECT_NE(text.find("\n" + c.message), std::string::npos) << text;
  }
}

TEST_F(BondConstraintsTest, DebugModeReportsThePasses) {
  keys({"RATTLE WATER"});
  vlt::engine::shakeup(e());
  // The water now has its ideal shape and no velocity, so the first pass finds nothing to correct,
  // and that pass is counted.
  placeWater();
  e().output_switches.debug = 1;
  const std::vector<Vector3> previous = positions();
  vlt::engine::rattle(e(), 0.001, previous);
  vlt::engine::rattle2(e(), 0.001);
  const std::string text = log();
  EXPECT_NE(text.find(" RATTLE   --  Position Constraints met at     1 Iterations"), std::string::npos) << text;
  EXPECT_NE(text.find(" RATTLE2  --  Velocity Constraints met at     1 Iterations"), std::string::npos) << text;
}

}  // namespace
