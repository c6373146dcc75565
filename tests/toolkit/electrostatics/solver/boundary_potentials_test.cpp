// Face potentials from charges: hand values on a 3 x 3 x 3 grid of spacing 1
// centred on the origin (nodes at -1, 0, 1 per axis), 560.737 / 80 per unit
// charge and Angstrom.

#include "toolkit/electrostatics/solver/boundary_potentials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/printer.h"
#include "tests/support/atom_records.h"

namespace {

constexpr float kUnit = 7.0092125F;  // 560.737 / 80

// A 27-node grid that owns its values. grid.values points into the vector of this very object, so
// a copied SmallGrid would still refer to the values of the one it was copied from.
struct SmallGrid {
  std::vector<float> values = std::vector<float>(27, 0.0F);
  plain_grid grid{};
  SmallGrid() {
    grid.values = values.data();
    grid.nx = grid.ny = grid.nz = 3;
    grid.spacing = 1.0F;
    grid.inverse_spacing = 1.0F;
  }
  float at(int i, int j, int k) const { return values[i + 3 * (j + 3 * k)]; }
};

using vlt_test::atom_at;

class BoundaryPotentialsTest : public testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_electrostatics_state();
    // The tests capture stdout to read messages, so the printer is forced onto it here and
    // released again in TearDown.
    printer_force_standard();
  }
  void TearDown() override { printer_override_off(); }
};

// The tolerance scales with the expected value, so an expected 0 demands exactly 0.
void expect_relative(float actual, double expected, const std::string& where) {
  EXPECT_NEAR(actual, expected, 2e-6 * std::fabs(expected)) << where;
}

TEST_F(BoundaryPotentialsTest, UnitChargeAtCentreReachesEveryFaceNodeOnce) {
  const pdb_atom_record atom = atom_at(0, 0, 0);
  const float charge = 1.0F;
  for (const float ionic : {0.0F, -1.0F}) {  // no screening either way
    SmallGrid g;
    set_boundary_potentials(&atom, 1, &charge, 80.0F, ionic, g.grid);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          // Each term is 0 or 1, so the sum is also the squared distance from the centre: 1 for a
          // face middle, 2 for an edge, 3 for a corner. Edge and corner nodes belong to several
          // faces, and a value added once per face would come out two or three times too large.
          const int off = std::abs(i - 1) + std::abs(j - 1) + std::abs(k - 1);
          const double expected = off == 0 ? 0.0 : kUnit / std::sqrt(static_cast<double>(off));
          expect_relative(g.at(i, j, k), expected, std::to_string(i) + std::to_string(j) + std::to_string(k));
        }
  }
  SmallGrid screened;
  set_boundary_potentials(&atom, 1, &charge, 80.0F, 1.0F, screened.grid);
  expect_relative(screened.at(1, 1, 0), 5.0482098, "exp(-1 / 3.047) at r = 1");
}

// At node (1, 1, 0) the atom lies exactly on the node and 1 / r would be infinite. For the face in
// its own plane the atom is moved by 0.1 of the spacing, which gives r = 0.1 there. The corner has
// 1 + 1 + 0.01 = 2.01 under the root, while the other faces still see the atom at z = -1.
TEST_F(BoundaryPotentialsTest, AtomInAFacePlaneIsNudgedForThatFaceOnly) {
  const pdb_atom_record atom = atom_at(0, 0, -1);  // in the plane of k = 0
  const float charge = 1.0F;
  SmallGrid g;
  set_boundary_potentials(&atom, 1, &charge, 80.0F, 0.0F, g.grid);
  EXPECT_NEAR(g.at(1, 1, 0), kUnit / 0.1, 1e-5 * kUnit / 0.1);  // r = 0.1 spacing
  expect_relative(g.at(0, 0, 0), kUnit / std::sqrt(2.01), "corner of k = 0");
  expect_relative(g.at(1, 1, 2), kUnit / 2.0, "top face sees the true z");
  expect_relative(g.at(1, 0, 1), kUnit / std::sqrt(2.0), "j = 0 face");
  expect_relative(g.at(0, 1, 1), kUnit / std::sqrt(2.0), "i = 0 face");
  EXPECT_EQ(g.at(1, 1, 1), 0.0F);
}

TEST_F(BoundaryPotentialsTest, RefusalsAndEmptyInputLeaveTheGridUnchanged) {
  const pdb_atom_record atom = atom_at(0, 0, 0);
  const float charge = 1.0F;
  const float zero = 0.0F;
  SmallGrid g;
  // A copy of the grid struct that shares the values pointer with g, so the closing loop over
  // g.values covers the call with zero spacing too.
  plain_grid flat = g.grid;
  flat.spacing = 0.0F;
  testing::internal::CaptureStdout();
  set_boundary_potentials(&atom, 1, &charge, 0.0F, 0.0F, g.grid);
  set_boundary_potentials(&atom, 1, &charge, 80.0F, 0.0F, flat);
  // A zero dielectric or spacing is reported, but a zero charge and a count of 0 or below return
  // without a message.
  set_boundary_potentials(&atom, 1, &zero, 80.0F, 0.0F, g.grid);
  set_boundary_potentials(&atom, 0, &charge, 80.0F, 0.0F, g.grid);
  set_boundary_potentials(&atom, -2, &charge, 80.0F, 0.0F, g.grid);
  charge_centres(&atom, &zero, 1, 80.0F, 0.0F, g.grid, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can not have a dielectric of Zero. Forced return!\n"
            "Can not have a grid of zero spacing. Forced return!\n");
  for (const float v : g.values) EXPECT_EQ(v, 0.0F);
}

TEST_F(BoundaryPotentialsTest, ChargeCentresReplaceEachSignByOnePseudoCharge) {
  {
    const pdb_atom_record atoms[2] = {atom_at(1, 1, -1), atom_at(0, 1, -1)};
    const float charges[2] = {-1.0F, -1.0F};
    SmallGrid g;
    testing::internal::CaptureStdout();
    // Two charges of -1 at x = 1 and x = 0 become -2 at their mean position (0.5, 1, -1). Node (2,
    // 2, 0) is then 0.5 away in x, 0 in y and a nudged 0.1 in z, so r squared is 0.26. For node
    // (0, 1, 1) it is 1.5^2 + 1 + 1 = 4.25.
    charge_centres(atoms, charges, 2, 80.0F, 0.0F, g.grid, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "negative center, net charge, # of= 0.500000 1.000000 -1.000000, -2.000000, 2\n");
    // The centre lies in the planes of the k = 0 and j = 2 faces.
    expect_relative(g.at(2, 2, 0), -2.0 * kUnit / std::sqrt(0.26), "k = 0 face, z nudged");
    expect_relative(g.at(0, 1, 1), -2.0 * kUnit / std::sqrt(4.25), "i = 0 face");
  }
  {
    const pdb_atom_record atoms[3] = {atom_at(0.5F, 0, 0), atom_at(-0.5F, 0, 0), atom_at(9, 9, 9)};
    const float charges[3] = {1.0F, -1.0F, 0.0F};
    SmallGrid g;
    testing::internal::CaptureStdout();
    // With one charge of each sign the centres are the atoms themselves, and the neutral atom at
    // (9, 9, 9) has no effect. Node (2, 1, 1) lies 0.5 from the positive and 1.5 from the negative
    // charge, hence 2 - 1 / 1.5.
    charge_centres(atoms, charges, 3, 80.0F, 0.0F, g.grid, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expect_relative(g.at(2, 1, 1), kUnit * (2.0 - 1.0 / 1.5), "dipole on the x axis");
    EXPECT_NEAR(g.at(1, 1, 0), 0.0F, 1e-6F) << "mid-plane of the dipole";
  }
}

// The last argument picks an octant around the grid centre. The first atom has x equal to the
// centre and falls in octant 7 but not in 8, so a tie goes to one side. The second atom is in
// neither, which is why octant 8 leaves the grid at 0.
TEST_F(BoundaryPotentialsTest, OctantUsesStrictComparisonsWithTheCentre) {
  const pdb_atom_record atoms[2] = {atom_at(0, 1, 1), atom_at(-1, -1, -1)};  // x on the centre plane
  const float charges[2] = {1.0F, -1.0F};
  SmallGrid inside;
  testing::internal::CaptureStdout();
  charge_centres(atoms, charges, 2, 80.0F, 0.0F, inside.grid, 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "positive center, net charge, # of= 0.000000 1.000000 1.000000, 1.000000, 1\n");
  expect_relative(inside.at(0, 1, 1), kUnit / std::sqrt(3.0), "from (0, 1, 1)");
  SmallGrid outside;
  testing::internal::CaptureStdout();
  charge_centres(atoms, charges, 2, 80.0F, 0.0F, outside.grid, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (const float v : outside.values) EXPECT_EQ(v, 0.0F);
}

}  // namespace
