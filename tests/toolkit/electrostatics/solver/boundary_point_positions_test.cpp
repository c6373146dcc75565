/*
 * Turns boundary list entries back into positions in space, as plain coordinates or as atom
 * records. Each test adds entries by node index to the fixture's list, sets face weights where
 * they matter, and compares the output with hand values. Coordinates follow from the node and the
 * spacing of 0.5, and an optional shift moves a point away from faces with a negative weight. The
 * results come back through pointers that start out null.
 */
#include "toolkit/electrostatics/solver/boundary_point_positions.h"

#include <gtest/gtest.h>

#include "tests/toolkit/electrostatics/boundary_list_fixture.h"

namespace {

namespace tk = vlt::toolkit;

int node(int i, int j, int k) { return qel_testing::boundary_grid_node(i, j, k); }

class BoundaryPointPositionsTest : public qel_testing::BoundaryListTest {};

TEST_F(BoundaryPointPositionsTest, BoundaryPointsSitOnTheirNodesAndMoveOffLowFaces) {
  add_boundary(node(1, 2, 3));
  add_boundary(node(4, 4, 4));
  // The first entry: all faces at or above the average, no move.
  entries_[0].weights[0] = 0.0F;
  // The second: x+ and z- below the average.
  entries_[1].weights[kFaceXPlus] = -0.1F;
  // Much smaller than the x+ weight, yet the expected shift is the same 0.075: the sign decides,
  // not the size. The positive y+ weight below causes no shift.
  entries_[1].weights[kFaceZMinus] = -0.02F;
  entries_[1].weights[kFaceYPlus] = 0.05F;
  float* points = nullptr;
  boundary_points_to_coordinates(qel_, boundary_, grid_, &points, 1);
  ASSERT_NE(points, nullptr);
  // Node 0 lies at centre - 1.5 = (-0.5, -3.5, 1.5).
  EXPECT_FLOAT_EQ(points[0], -0.5F + 0.5F);
  EXPECT_FLOAT_EQ(points[1], -3.5F + 1.0F);
  EXPECT_FLOAT_EQ(points[2], 1.5F + 1.5F);
  EXPECT_FLOAT_EQ(points[3], -0.5F + 2.0F - 0.075F);
  EXPECT_FLOAT_EQ(points[4], -3.5F + 2.0F);
  EXPECT_FLOAT_EQ(points[5], 1.5F + 2.0F + 0.075F);
  // With the last argument 0 the same entry stays on its node: -0.5 + 4 * 0.5 = 1.5 in x and 1.5 +
  // 4 * 0.5 = 3.5 in z.
  float* plain = nullptr;
  boundary_points_to_coordinates(qel_, boundary_, grid_, &plain, 0);
  EXPECT_FLOAT_EQ(plain[3], 1.5F);
  EXPECT_FLOAT_EQ(plain[5], 3.5F);
}

TEST_F(BoundaryPointPositionsTest, BoundaryPointsAsPseudoAtoms) {
  add_boundary(node(1, 2, 3));
  add_boundary(node(4, 4, 4));
  pdb_atom_record* records = nullptr;
  boundary_points_to_atoms(qel_, boundary_, grid_, &records);
  ASSERT_NE(records, nullptr);
  EXPECT_FLOAT_EQ(records[1].x, 1.5F);
  EXPECT_FLOAT_EQ(records[1].z, 3.5F);
  EXPECT_EQ(tk::field_text(records[1].chain), "A");
  EXPECT_EQ(tk::field_text(records[1].atom_name), "O   ");
  EXPECT_EQ(tk::field_text(records[1].residue_name), "VAT");
  // Serial numbers count up from 1 with the entries, while the second record still has residue
  // number 1.
  EXPECT_EQ(records[1].residue_number, 1);
  EXPECT_EQ(records[0].serial_number, 1);
  EXPECT_EQ(records[1].serial_number, 2);
  EXPECT_EQ(records[1].record_kind, tk::kRecordHetatm);
}

}  // namespace
