/*
 * Tests the routines that gather a grid's charged nodes into a list and those that turn the listed
 * charges into source terms. A list holds its even nodes first and its odd nodes after them, with
 * even_count as the border between the two runs. The collecting tests fill a small cube by hand,
 * run a collector and compare the entries with indices worked out from the node coordinates; the
 * source term tests build the list themselves. The cube's numbers live in the fixture, so a grid
 * is only a view of them, and collecting near atoms also changes them.
 */
#include "toolkit/electrostatics/solver/grid_charge_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "tests/support/atom_records.h"

namespace {

namespace tk = vlt::toolkit;

class GridChargeListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    printer_force_standard();
    table = make_memory_table(0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }

  // A cube of n nodes per axis at the origin, spacing h.
  plain_grid cube(int n, float h = 1.0F) {
    // Refilling with zeros lets a test call cube again for a fresh start. A grid from an earlier
    // call views the same vector, so it must not be used after the next call.
    values.assign(static_cast<std::size_t>(n) * n * n, 0.0F);
    plain_grid grid;
    grid.values = values.data();
    grid.nx = grid.ny = grid.nz = n;
    grid.spacing = h;
    grid.inverse_spacing = 1.0F / h;
    return grid;
  }
  // x runs fastest: on a cube of 5, node (2, 1, 1) is 2 + 5 * (1 + 5 * 1) = 32.
  int at(const plain_grid& g, int i, int j, int k) const { return i + g.nx * (j + g.ny * k); }

  int table = 0;
  std::vector<float> values;
};

TEST_F(GridChargeListsTest, FaceValuesAloneGiveAnEmptyListAndTotalZero) {
  plain_grid grid = cube(4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      values[static_cast<std::size_t>(at(grid, i, j, 0))] = 1.0F;
      values[static_cast<std::size_t>(at(grid, 0, i, j))] = 2.0F;
    }
  grid_charge_list list;
  // A stale count, so the zero expected below has to come from the call.
  list.count = 7;
  testing::internal::CaptureStdout();
  collect_grid_charges(table, grid, &list);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "total charge in array= 0.000000\n");
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.even_count, 0);
  EXPECT_EQ(list.nx, 4);
}

TEST_F(GridChargeListsTest, InteriorNodesSplitByParityEvenFirstAndRebuildFreesTheOldArray) {
  plain_grid grid = cube(5);
  // The listed nodes are 31, 32 and 68, with i + j + k of 3, 4 and 8. Evens first gives 32, 68,
  // 31, and the total is 0.5 - 1 + 0.25 = -0.25, without the 9 on the face.
  values[static_cast<std::size_t>(at(grid, 1, 1, 1))] = 0.5F;   // odd
  values[static_cast<std::size_t>(at(grid, 2, 1, 1))] = -1.0F;  // even
  values[static_cast<std::size_t>(at(grid, 3, 3, 2))] = 0.25F;  // even
  values[static_cast<std::size_t>(at(grid, 4, 2, 2))] = 9.0F;   // face: left out
  grid_charge_list list;
  testing::internal::CaptureStdout();
  collect_grid_charges(table, grid, &list);
  // The list now owns an array from the first call. Collecting into it again must replace that
  // array, which the table length of 1 below confirms.
  collect_grid_charges(table, grid, &list);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "total charge in array= -0.250000\ntotal charge in array= -0.250000\n");
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.even_count, 2);
  EXPECT_EQ(list.entries[0].index, at(grid, 2, 1, 1));
  EXPECT_EQ(list.entries[1].index, at(grid, 3, 3, 2));
  EXPECT_EQ(list.entries[2].index, at(grid, 1, 1, 1));
  EXPECT_FLOAT_EQ(list.entries[2].charge, 0.5F);
  EXPECT_EQ(tk::table_of(table)->length(), 1);
  EXPECT_EQ(values[static_cast<std::size_t>(at(grid, 1, 1, 1))], 0.5F);
}

TEST_F(GridChargeListsTest, MarginZeroUsesLinearParityAndLargerMarginsTheNodeParity) {
  // With an even nx the two parities differ: (0, 1, 0) has index 4 and
  // (1, 2, 1) index 25.
  plain_grid grid = cube(4);
  values[static_cast<std::size_t>(at(grid, 0, 1, 0))] = 1.0F;
  values[static_cast<std::size_t>(at(grid, 1, 1, 1))] = 2.0F;  // 21, odd either way
  values[static_cast<std::size_t>(at(grid, 1, 2, 1))] = 3.0F;
  grid_charge_list list;
  // Margin 0 takes face nodes too and splits by the index itself: 4 is even, 21 and 25 are odd.
  collect_grid_charges_margin(table, grid, 0, &list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.even_count, 1);
  EXPECT_EQ(list.entries[0].index, 4);
  EXPECT_EQ(list.entries[1].index, 21);
  EXPECT_EQ(list.entries[2].index, 25);
  // Margin 1 drops the face node 4. The split now goes by i + j + k, so 25 with sum 4 is even and
  // comes before 21 with sum 3.
  collect_grid_charges_margin(table, grid, 1, &list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.even_count, 1);
  EXPECT_EQ(list.entries[0].index, 25);
  EXPECT_EQ(list.entries[1].index, 21);
  // Two layers off each side of a 4-node axis leave no node at all.
  collect_grid_charges_margin(table, grid, 2, &list);
  EXPECT_EQ(list.count, 0);
}

using vlt_test::atom_at;

TEST_F(GridChargeListsTest, AtomsInOneCellTakeEachNodeOnceAndClearIt) {
  // 7 nodes, centre 0: node i lies at i - 3.
  plain_grid grid = cube(7);
  for (float& v : values) v = 1.0F;
  // The first two atoms lie at (3.2, 3.3, 3.4) and (3.6, 3.7, 3.1) in node units, both in the cell
  // from node 3 to node 4, so they share its eight corners.
  const std::vector<pdb_atom_record> atoms = {atom_at(0.2F, 0.3F, 0.4F), atom_at(0.6F, 0.7F, 0.1F),
                                              atom_at(-2.5F, -2.5F, -2.5F)};
  const std::vector<float> charges = {1.0F, -1.0F, 0.0F};  // the third has no charge
  grid_charge_list list;
  collect_charges_near_atoms(table, atoms.data(), 3, charges.data(), grid, 0, 0, &list);
  ASSERT_EQ(list.count, 8);
  EXPECT_EQ(list.even_count, 4);
  for (int e = 0; e < list.count; ++e) {
    const int index = list.entries[e].index;
    const int i = index % 7, j = (index / 7) % 7, k = index / 49;
    EXPECT_TRUE(i >= 3 && i <= 4 && j >= 3 && j <= 4 && k >= 3 && k <= 4);
    EXPECT_EQ((i + j + k) % 2, e < 4 ? 0 : 1);
    // A taken node is set to zero in the grid, so the second atom finds nothing left to take in
    // the same cell.
    EXPECT_EQ(values[static_cast<std::size_t>(index)], 0.0F);
  }
  EXPECT_EQ(values[static_cast<std::size_t>(at(grid, 0, 0, 0))], 1.0F);  // near the uncharged atom
}

TEST_F(GridChargeListsTest, NearestNodeOfOrderOneTakesTheLowerNodeAtAnExactHalf) {
  struct Case {
    float coordinate;  // on x; y and z on node 3
    int centre_i;
  };
  // In node units x is 3, 3.5, 3.75 and 2.5; the two exact halves go down, to 3 and 2.
  const Case cases[] = {{0.0F, 3}, {0.5F, 3}, {0.75F, 4}, {-0.5F, 2}};
  for (const Case& c : cases) {
    // Collecting clears the nodes it takes, so each case needs a refilled grid.
    plain_grid grid = cube(7);
    for (float& v : values) v = 1.0F;
    const pdb_atom_record atom = atom_at(c.coordinate, 0.0F, 0.0F);
    const float charge = 1.0F;
    grid_charge_list list;
    collect_charges_near_atoms(table, &atom, 1, &charge, grid, 0, 1, &list);
    ASSERT_EQ(list.count, 27) << c.coordinate;
    // 13 nodes share the centre's parity, 14 have the other.
    EXPECT_EQ(list.even_count, (c.centre_i + 6) % 2 == 0 ? 13 : 14);
    int lowest_i = 7;
    for (int e = 0; e < list.count; ++e) lowest_i = std::min(lowest_i, list.entries[e].index % 7);
    EXPECT_EQ(lowest_i, c.centre_i - 1) << c.coordinate;
  }
}

TEST_F(GridChargeListsTest, AtomsByTheFaceUseOnlyTheBandInsideTheMargin) {
  plain_grid grid = cube(7);
  for (float& v : values) v = 1.0F;
  // x is 0.1 in node units, so the nearest node is 0 and its block covers i = -1 to 1. Margin 1
  // leaves i = 1, while j and k keep 2 to 4.
  const pdb_atom_record atom = atom_at(-2.9F, 0.0F, 0.0F);  // next to node 0 on x
  const float charge = 1.0F;
  grid_charge_list list;
  collect_charges_near_atoms(table, &atom, 1, &charge, grid, 1, 1, &list);
  ASSERT_EQ(list.count, 9);  // i = 1 only, 3 x 3 in j and k
  for (int e = 0; e < list.count; ++e) EXPECT_EQ(list.entries[e].index % 7, 1);
  const pdb_atom_record far_atom = atom_at(-9.0F, 0.0F, 0.0F);
  collect_charges_near_atoms(table, &far_atom, 1, &charge, grid, 1, 1, &list);
  EXPECT_EQ(list.count, 0);
}

TEST_F(GridChargeListsTest, SourceTermsFromFacesAndFromTheInverseDiagonalAgree) {
  const int n = 3;
  std::vector<float> x(27, 2.0F), y(27, 2.0F), z(27, 2.0F), inverse(27, 1.0F / 12.0F);
  level_face_maps maps{x.data(), y.data(), z.data(), inverse.data(), nullptr};
  std::vector<grid_charge_entry> entries(2);
  entries[0].index = 13;  // the centre
  entries[0].charge = 1.0F;
  entries[1].index = 0;  // a corner: its lower faces lie outside, so it is left alone
  entries[1].increment = -5.0F;
  // Six faces of 2 give node 13 a diagonal of 12, so both modes should reach 14092.86 / 12, about
  // 1174.4.
  grid_charge_list list{entries.data(), 2, 1, n, n, n};
  charge_source_terms(list, maps, 0.5F, 0);
  EXPECT_NEAR(entries[0].increment, 14092.86 / 12.0, 1e-2);
  EXPECT_EQ(entries[1].increment, -5.0F);
  // Cleared so that the second mode must write the value itself.
  entries[0].increment = 0.0F;
  charge_source_terms(list, maps, 0.5F, 1);
  EXPECT_NEAR(entries[0].increment, 14092.86 / 12.0, 1e-2);
  list.count = -1;  // a disabled list is empty
  entries[0].increment = 0.0F;
  charge_source_terms(list, maps, 0.5F, 0);
  EXPECT_EQ(entries[0].increment, 0.0F);
}

TEST_F(GridChargeListsTest, MarkedSourceTermsUseTheBoundaryDiagonalElseTheThreshold) {
  plain_grid grid = cube(3);
  // By the threshold alone this node would count as inner and give 2 / 12; the expected 0.5 is 2 /
  // 4, from the entry's own diagonal.
  values[13] = 0.0F;  // boundary entry 0 on a zero map value is still a boundary node
  values[4] = 0.2F;   // at or below a: inner
  values[22] = 0.8F;  // above a: outer
  std::vector<float> before = values;
  std::vector<boundary_entry> boundary_entries(1);
  boundary_entries[0].index = 13;
  boundary_entries[0].diagonal = 4.0F;
  dielectric_boundary_list boundary;
  boundary.entries = boundary_entries.data();
  boundary.count = 1;
  std::vector<grid_charge_entry> entries(3);
  entries[0].index = 13;
  entries[1].index = 4;
  entries[2].index = 22;
  for (auto& entry : entries) entry.charge = 2.0F;
  grid_charge_list list{entries.data(), 3, 1, 3, 3, 3};
  // Away from the boundary entry the diagonal is six times one dielectric: 6 * 2 = 12 for the
  // inner node and 6 * 80 = 480 for the outer one.
  charge_source_terms_marked(list, boundary, grid, 0.5F, 80.0F, 2.0F, 0, 10.0F);
  EXPECT_FLOAT_EQ(entries[0].increment, 0.5F);
  EXPECT_FLOAT_EQ(entries[1].increment, 2.0F / 12.0F);
  EXPECT_FLOAT_EQ(entries[2].increment, 2.0F / 480.0F);
  // The map must come back as it was, whatever the call writes into it on the way.
  EXPECT_EQ(values, before);
}

}  // namespace
