/*
 * Checks two routines against hand-worked numbers: surface charge recovered from a potential grid,
 * and Coulomb potentials summed at given points. The fixture collects boundary nodes and fixed
 * charges, runs surface_charge_from_potential on its grid and hands back one value per boundary
 * entry, in the order the nodes were added. Output slots start at -99, so a slot the routine
 * leaves alone can be told from one it sets to 0.
 */
#include "toolkit/electrostatics/results/surface_charge_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/toolkit/electrostatics/boundary_list_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt_test::printed;

constexpr int kN = qel_testing::kBoundaryGridNodes;

int node(int i, int j, int k) { return qel_testing::boundary_grid_node(i, j, k); }

class SurfaceChargeTest : public qel_testing::BoundaryListTest {
 protected:
  void add_charge(int index, float q) {
    grid_charge_entry e;
    e.index = index;
    e.charge = q;
    charge_entries_.push_back(e);
    // push_back may move the vector's storage, so pointer and count are taken afresh after each
    // addition; the list only borrows the array.
    charges_.entries = charge_entries_.data();
    charges_.count = static_cast<int>(charge_entries_.size());
  }
  std::vector<float> surface_charges(int write_back = 0) {
    std::vector<float> out(entries_.size(), -99.0F);
    surface_charge_from_potential(grid_, boundary_, out.data(), plain_grid{}, charges_, write_back);
    return out;
  }
  // h * 3/(2 pi) * eps_in / 560.737
  float scale() const { return 0.5F * 0.4774648293F * 2.0F / 560.737F; }

  std::vector<grid_charge_entry> charge_entries_;
  grid_charge_list charges_;
};

TEST_F(SurfaceChargeTest, DimensionMismatchSaysWhichAndWritesNothing) {
  add_boundary(node(3, 3, 3));
  struct Case {
    int nx, ny, nz;
    const char* message;
  };
  // Each case sets all three dimensions, so just one axis disagrees at a time and no mismatch
  // carries over from the case before.
  for (const Case& c : {Case{5, kN, kN, "x dimension of grid and surface points did not agree!\n"},
                        Case{kN, 9, kN, "y dimension of grid and surface points did not agree!\n"},
                        Case{kN, kN, 3, "z dimension of grid and surface points did not agree!\n"}}) {
    boundary_.nx = c.nx;
    boundary_.ny = c.ny;
    boundary_.nz = c.nz;
    vq_printf(qel_, "%s", "");  // handle 0 prints at the last call's level
    std::vector<float> out;
    EXPECT_EQ(printed([&] { out = surface_charges(); }), c.message);
    EXPECT_EQ(out[0], -99.0F);
  }
}

TEST_F(SurfaceChargeTest, ChargeIsTheDiscreteLaplacianLessTheFixedCharge) {
  // phi = i^2: the node lies 1/3 below the mean of its six neighbours.
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) values_[static_cast<std::size_t>(node(i, j, k))] = static_cast<float>(i * i);
  // At i = 3 the neighbours are 4 and 16 along i and four 9s: mean 56/6 = 9.333, and 9 - 9.333 =
  // -1/3. With scale() near 8.5e-4 the expected charge is about -2.8e-4, far above the tolerance.
  add_boundary(node(3, 3, 3));
  EXPECT_NEAR(surface_charges()[0], -scale() / 3.0F, 1e-7);
  // A linear field, which the Laplacian does not see.

  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) values_[static_cast<std::size_t>(node(i, j, k))] = 2.0F * j - 0.5F * k + 1.0F;
  // The slopes along j and k cancel between opposite neighbours, so the mean equals the node's own
  // value.
  EXPECT_NEAR(surface_charges()[0], 0.0F, 1e-7);
}

TEST_F(SurfaceChargeTest, FixedChargeOnTheNodeAndOnANeighbour) {
  std::fill(values_.begin(), values_.end(), 3.0F);
  add_boundary(node(2, 3, 3));
  add_boundary(node(4, 3, 3));
  add_charge(node(2, 3, 3), 0.75F);  // on the first boundary node
  add_charge(node(5, 3, 3), -1.0F);  // beside the second
  add_charge(node(2, 3, 3), 0.25F);  // a second entry on the same node adds up
  const std::vector<float> before = values_;
  const std::vector<float> out = surface_charges();
  // A flat potential adds nothing, which leaves minus the fixed charge: -(0.75 + 0.25) = -1. The
  // second node gives 0, as a charge on its neighbour does not count for it.
  EXPECT_NEAR(out[0], -1.0F, 1e-5);
  EXPECT_NEAR(out[1], 0.0F, 1e-7);
  EXPECT_EQ(std::memcmp(before.data(), values_.data(), before.size() * sizeof(float)), 0);  // grid as it was
}

TEST_F(SurfaceChargeTest, WriteBackLeavesOnlyTheBoundaryCharges) {
  for (std::size_t n = 0; n < values_.size(); ++n) values_[n] = static_cast<float>(n % 5);
  add_boundary(node(1, 1, 1));
  add_boundary(node(3, 4, 5));
  // With write_back set, the potential is replaced: boundary nodes receive their charge and the
  // other nodes 0, hence the nonzero pattern beforehand.
  const std::vector<float> out = surface_charges(1);
  for (int n = 0; n < kN * kN * kN; ++n) {
    const float expected = n == node(1, 1, 1) ? out[0] : n == node(3, 4, 5) ? out[1] : 0.0F;
    EXPECT_EQ(values_[static_cast<std::size_t>(n)], expected) << n;
  }
}

TEST_F(SurfaceChargeTest, BadEntriesAndEmptyListsAreHarmless) {
  add_boundary(node(0, 3, 3));  // on a face: no six neighbours
  add_boundary(-4);
  add_boundary(kN * kN * kN + 10);
  add_charge(-1, 1.0F);
  add_charge(kN * kN * kN, 1.0F);
  std::fill(values_.begin(), values_.end(), 1.0F);
  // Entries on a face or outside the grid still get their slot set to 0; skipping them would leave
  // -99. Index kN^3 is the first one past the last node.
  EXPECT_EQ(surface_charges(), (std::vector<float>{0.0F, 0.0F, 0.0F}));
  boundary_.count = -3;  // a negated count is an empty list
  EXPECT_EQ(surface_charges(), (std::vector<float>{-99.0F, -99.0F, -99.0F}));
  // A grid too small to have an interior.
  grid_.nx = grid_.ny = grid_.nz = 2;
  boundary_.nx = boundary_.ny = boundary_.nz = 2;
  boundary_.count = 1;
  // Index 1 is a valid node of the 8 in a 2x2x2 grid, so it is the missing interior that makes the
  // charge 0.
  entries_[0].index = 1;
  std::vector<float> out(1, -99.0F);
  surface_charge_from_potential(grid_, boundary_, out.data(), plain_grid{}, charges_, 1);
  EXPECT_EQ(out[0], 0.0F);
}

TEST(CoulombAtPointsTest, AddsEachChargedAtomsPotential) {
  pdb_atom_record atoms[3]{};
  atoms[1].x = 2.0F;
  atoms[2].y = 5.0F;
  const float charges[3] = {1.0F, -0.5F, 0.0F};
  const float points[6] = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 4.0F};
  // Potentials are added to what the array holds, hence the start at 1. For the second point, 4
  // from atom 0 and sqrt(20) from atom 1, the sum is 35.05 - 15.67 = 19.37; atom 2 has no charge.
  // The factor 140.18425 is 560.737 / 4, with 4 the last argument.
  float potentials[2] = {1.0F, 0.0F};
  coulomb_potential_at_points(points, potentials, 2, atoms, charges, 3, 4.0F);
  // The point on atom 0 takes the softened value, finite.
  EXPECT_NEAR(potentials[0], 1.0F + 140.18425F / std::sqrt(1e-11F) - 0.5F * 140.18425F / 2.0F, 1.0F);
  EXPECT_TRUE(std::isfinite(potentials[0]));
  EXPECT_NEAR(potentials[1], 140.18425F / 4.0F - 0.5F * 140.18425F / std::sqrt(20.0F), 1e-4);
}

}  // namespace
