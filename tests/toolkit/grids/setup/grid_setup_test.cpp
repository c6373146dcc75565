/*
 * Feeds three fixed spheres to setup_grid_for_atoms and checks the node counts, spacing, centre
 * and multigrid level count it leaves in a plain_grid. One table pairs inputs with expected
 * results, and two fixture helpers turn a row into the record and the grid that the call reads and
 * updates. Later tests pick rows of that table by position, so new rows belong at its end. The
 * record carries state from one call to the next, so each independent check starts from a freshly
 * initialised one.
 */
#include "toolkit/grids/setup/grid_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"

namespace {

// Atoms and radii are parallel arrays: the setup call takes two pointers and a single count, so
// add() must grow both together.
struct atom_input {
  std::vector<pdb_atom_record> atoms;
  std::vector<float> radii;

  void add(float x, float y, float z, float r) {
    pdb_atom_record atom{};
    atom.x = x;
    atom.y = y;
    atom.z = z;
    atoms.push_back(atom);
    radii.push_back(r);
  }
  int count() const { return static_cast<int>(atoms.size()); }
};

// Spheres of non-zero radius span x -1.5 .. 6, y -1.5 .. 3, z -4 .. 1.5
// (midpoint 2.25, 0.75, -1.25); the radius-0 atom lies beyond them.
atom_input three_atoms() {
  atom_input input;
  input.add(0.0F, 0.0F, 0.0F, 1.5F);
  input.add(4.0F, 1.0F, -2.0F, 2.0F);
  // This atom shows whether zero radii are counted. Left out, the centre is (2.25, 0.75, -1.25).
  // Counted, x spans -1.5 .. 10 and y -3 .. 3, which moves the centre to (4.25, 0, -1.25), as the
  // row "zero radii in the centre" expects.
  input.add(10.0F, -3.0F, 1.0F, 0.0F);
  return input;
}

// One row of inputs and expected results. The four given flags, extents and buffers go into the
// record, while counts, spacing, centre and name go into the grid. An array written as {} is all
// zeros.
struct setup_case {
  const char* label;
  int dimensions_given, extents_given, spacing_given, centre_given;
  int counts[3];
  float spacing;
  float extents[3];
  float centre[3];
  int buffer_points[3];
  float buffer_distances[3];
  const char* name;
  int include_zero_radius;
  // Expected.
  int counts_out[3];
  int levels;
  float spacing_out;
  float centre_out[3];
  float margin;  // probe widening the box must hold around each sphere; < 0: not measured
};

// Rows 0, 1, 9 and 14 are used by index in the tests below. With extents given, spacing is extent
// / (n - 1), so 16 / 32 = 0.5 in the first row; with spacing given, n is extent / spacing + 1, so
// 10 / 0.5 + 1 = 21. The name "accessible" doubles the probe margin: the x span 7.5 grows by 4
// instead of 2, giving 11.5 / 32.
const setup_case kCases[] = {
    {"counts and extents", 1, 1, 0, 0, {33, 33, 33}, 0.0F, {16, 16, 16}, {}, {}, {}, "", 0,
     {33, 33, 33}, 3, 0.5F, {2.25F, 0.75F, -1.25F}, -1.0F},
    {"counts and spacing", 1, 0, 1, 1, {20, 10, 10}, 1.0F, {}, {1, 2, 3}, {}, {}, "", 0,
     {21, 11, 11}, 2, 1.0F, {1, 2, 3}, -1.0F},
    {"65 stays with 4 levels", 1, 0, 1, 1, {65, 10, 10}, 1.0F, {}, {}, {}, {}, "", 0,
     {65, 17, 17}, 4, 1.0F, {}, -1.0F},
    {"50 rounds up with 4 levels", 1, 0, 1, 1, {50, 10, 10}, 1.0F, {}, {}, {}, {}, "", 0,
     {57, 17, 17}, 4, 1.0F, {}, -1.0F},
    {"81 stays with 5 levels", 1, 0, 1, 1, {81, 10, 10}, 1.0F, {}, {}, {}, {}, "", 0,
     {81, 17, 17}, 5, 1.0F, {}, -1.0F},
    {"79 passes the threshold", 1, 0, 1, 1, {79, 10, 10}, 1.0F, {}, {}, {}, {}, "", 0,
     {81, 17, 17}, 4, 1.0F, {}, -1.0F},
    {"spacing and extents", 0, 1, 1, 1, {}, 0.5F, {10, 12, 14}, {}, {}, {}, "", 0,
     {21, 25, 29}, 3, 0.5F, {}, -1.0F},
    {"neither counts nor spacing", 0, 0, 0, 1, {17, 17, 17}, 0.8F, {}, {}, {}, {}, "", 0,
     {17, 17, 17}, 2, 0.8F, {}, -1.0F},
    {"zero radii in the centre", 1, 0, 1, 0, {9, 9, 9}, 1.0F, {}, {}, {}, {}, "", 1,
     {9, 9, 9}, 2, 1.0F, {4.25F, 0.0F, -1.25F}, -1.0F},
    // Counts only: spacing = (span + 2 probe + 2 buffer distance) / (n - 2 buffer points - 1).
    {"counts only", 1, 0, 0, 0, {33, 33, 33}, 0.0F, {}, {}, {}, {}, "", 0,
     {33, 33, 33}, 3, 9.5F / 32.0F, {2.25F, 0.75F, -1.25F}, 1.0F},
    {"counts only, accessible", 1, 0, 0, 0, {33, 33, 33}, 0.0F, {}, {}, {}, {}, "accessible", 0,
     {33, 33, 33}, 3, 11.5F / 32.0F, {2.25F, 0.75F, -1.25F}, 2.0F},
    {"counts only, buffers", 1, 0, 0, 0, {33, 33, 33}, 0.0F, {}, {}, {2, 0, 0}, {1, 0, 0}, "", 0,
     {33, 33, 33}, 3, 11.5F / 28.0F, {2.25F, 0.75F, -1.25F}, 1.0F},
    // Spacing only, centre given at the origin: the widened box is made
    // symmetric (x -2.5 .. 7 becomes -7 .. 7), then buffers are added.
    {"spacing only, centre given", 0, 0, 1, 1, {}, 1.0F, {}, {}, {1, 0, 0}, {0, 0.5F, 0}, "", 0,
     {19, 11, 13}, 2, 1.0F, {}, 1.0F},
    {"spacing only, centre given, accessible", 0, 0, 1, 1, {}, 1.0F, {}, {}, {1, 0, 0}, {0, 0.5F, 0}, "accessible",
     0, {21, 13, 15}, 2, 1.0F, {}, 2.0F},
    {"spacing only, centre computed", 0, 0, 1, 0, {}, 1.0F, {}, {}, {}, {}, "", 0,
     {11, 9, 9}, 2, 1.0F, {2.25F, 0.75F, -1.25F}, 1.0F},
};

class GridSetup : public grid_testing::GridTest {
 protected:
  static grid_setup_record record_for(const setup_case& c) {
    grid_setup_record record;
    // Must run before the assignments below, because a full initialisation clears the extents, the
    // buffers and centre_given. It also leaves box_done at 0, so the first call measures a box.
    init_grid_setup(&record, 1);
    for (int axis = 0; axis < 3; ++axis) {
      record.extents[axis] = c.extents[axis];
      record.buffer_points[axis] = c.buffer_points[axis];
      record.buffer_distances[axis] = c.buffer_distances[axis];
    }
    record.dimensions_given = c.dimensions_given;
    record.extents_given = c.extents_given;
    record.spacing_given = c.spacing_given;
    record.centre_given = c.centre_given;
    return record;
  }

  // The grid keeps a bare pointer into the caller's string, so that string must outlive the grid
  // and stay unchanged while the grid is in use. The inverse spacing is not filled in here; the
  // setup call is expected to derive it.
  static plain_grid grid_for(const setup_case& c, std::string& name) {
    plain_grid grid;
    name = c.name;
    grid.name = name.data();
    grid.nx = c.counts[0];
    grid.ny = c.counts[1];
    grid.nz = c.counts[2];
    grid.spacing = c.spacing;
    for (int axis = 0; axis < 3; ++axis) grid.centre[axis] = c.centre[axis];
    return grid;
  }
};

TEST_F(GridSetup, TableOfSettings) {
  const atom_input input = three_atoms();
  for (const setup_case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new record for each row: one with box_done already set would make the call keep the
    // previous box.
    grid_setup_record record = record_for(c);
    std::string name;
    plain_grid grid = grid_for(c, name);
    int levels = 0;
    setup_grid_for_atoms(0, &record, &grid, input.atoms.data(), input.radii.data(), input.count(), 1.0F, &levels,
                         c.include_zero_radius);
    const int counts[3] = {grid.nx, grid.ny, grid.nz};
    EXPECT_EQ(levels, c.levels);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(counts[axis], c.counts_out[axis]) << axis;
      // With L levels, n - 1 must be a multiple of 2^(L-1), so that the grid can be halved L - 1
      // times with its end nodes kept. For 50 nodes and 4 levels the step is 8: 49 intervals grow
      // to 56, hence 57 nodes.
      EXPECT_EQ((counts[axis] - 1) % (1 << (levels - 1)), 0) << axis;
      EXPECT_FLOAT_EQ(grid.centre[axis], c.centre_out[axis]) << axis;
    }
    EXPECT_FLOAT_EQ(grid.spacing, c.spacing_out);
    EXPECT_FLOAT_EQ(grid.inverse_spacing, 1.0F / c.spacing_out);
    // Set to 1 even for rows that started with 0: a computed centre is stored as if it had been
    // given, and later calls keep it.
    EXPECT_EQ(record.centre_given, 1);
    EXPECT_EQ(record.box_done, 1);
    if (c.margin < 0.0F) continue;
    // The grid holds every sphere with its probe margin and buffer distance.
    for (int n = 0; n < input.count(); ++n) {
      // The radius-0 atom at x = 10 does not count towards the box and may lie outside the grid.
      if (input.radii[n] == 0.0F) continue;
      const float position[3] = {input.atoms[n].x, input.atoms[n].y, input.atoms[n].z};
      for (int axis = 0; axis < 3; ++axis) {
        // In the row with buffers, x has radius 1.5, probe 1, distance 1 and two points of 11.5 /
        // 28, so the reach is 4.3214. The low node lies at 2.25 - 16 * 11.5 / 28 = -4.3214, an
        // exact fit, which is why the comparisons need a small tolerance for rounding.
        const double reach = input.radii[n] + c.margin + c.buffer_distances[axis] +
                             c.buffer_points[axis] * static_cast<double>(grid.spacing);
        EXPECT_LE(grid_testing::node_position(grid, axis, 0), position[axis] - reach + 1e-4) << axis;
        EXPECT_GE(grid_testing::node_position(grid, axis, counts[axis] - 1), position[axis] + reach - 1e-4) << axis;
      }
    }
  }
}

TEST_F(GridSetup, MessagesGoThroughTheHandle) {
  const atom_input input = three_atoms();
  const int handle = vq_make_molecule();
  vq_set_verbosity("standard", handle);
  grid_setup_record record = record_for(kCases[0]);
  // The x axis then gives 17 / 32 = 0.53125 and y gives 16 / 32 = 0.5. The log below shows that
  // the mismatch is only reported and that the x value is used.
  record.extents[0] = 17.0F;  // inconsistent with y; z agrees with y
  std::string name;
  plain_grid grid = grid_for(kCases[0], name);
  int levels = 0;
  testing::internal::CaptureStdout();
  setup_grid_for_atoms(handle, &record, &grid, input.atoms.data(), input.radii.data(), input.count(), 1.0F, &levels, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "calculating center of grid\n"
            "We have grid dimensions and grid extents, but no grid spacing\n"
            "grid dimensions inconsistent with volume specifications!!\n"
            "grid spacing set to: 0.531250\n"
            "grid dimensions before mgrid adjustment= 33 33 33\n"
            "set for 3 multigrid levels\n"
            "grid dimensions after mg adjustment= 33 33 33\n");

  const int quiet = vq_make_molecule();
  // Clears centre_given and box_done, so this call has the centre and the box to work out again.
  // The silence therefore comes from the handle's verbosity, which was not set, and not from
  // skipped work.
  init_grid_setup(&record, 0);
  testing::internal::CaptureStdout();
  setup_grid_for_atoms(quiet, &record, &grid, input.atoms.data(), input.radii.data(), input.count(), 1.0F, &levels, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(GridSetup, RecordCarriesStateBetweenCalls) {
  const atom_input input = three_atoms();
  const setup_case& c = kCases[14];  // spacing only, centre computed
  grid_setup_record record = record_for(c);
  std::string name;
  plain_grid grid = grid_for(c, name);
  int levels = 0;
  setup_grid_for_atoms(0, &record, &grid, input.atoms.data(), input.radii.data(), input.count(), 1.0F, &levels, 0);
  const plain_grid first = grid;
  // Moved atoms change nothing while box_done stays set.
  atom_input moved = input;
  // The sphere now ends at x = 42 instead of 6, so a box measured again could not keep its old
  // size.
  moved.atoms[1].x = 40.0F;
  setup_grid_for_atoms(0, &record, &grid, moved.atoms.data(), moved.radii.data(), moved.count(), 1.0F, &levels, 0);
  EXPECT_EQ(grid.nx, first.nx);
  EXPECT_FLOAT_EQ(grid.centre[0], first.centre[0]);
  // A new box about the kept centre once box_done is cleared.
  record.box_done = 0;
  // The first call left centre_given at 1, so the centre stays at x = 2.25. With the probe the far
  // sphere reaches 43, which needs 40.75 on both sides of the centre and far more nodes than the
  // first 11.
  setup_grid_for_atoms(0, &record, &grid, moved.atoms.data(), moved.radii.data(), moved.count(), 1.0F, &levels, 0);
  EXPECT_GT(grid.nx, first.nx);
  EXPECT_FLOAT_EQ(grid.centre[0], first.centre[0]);

  grid_setup_record full;
  // Each array gets one non-zero element, enough to show whether a reset cleared that array.
  full.extents[1] = 3.0F;
  full.fractional_offsets[2] = 0.5F;
  full.buffer_points[0] = 4;
  full.buffer_distances[2] = 2.0F;
  full.centre_given = full.box_done = 1;
  full.dimensions_given = full.extents_given = full.spacing_given = 1;
  grid_setup_record partial = full;
  // A second argument of 0 drops only what earlier calls worked out and keeps the settings, here
  // the buffer points.
  init_grid_setup(&partial, 0);
  EXPECT_EQ(partial.buffer_points[0], 4);
  EXPECT_EQ(partial.centre_given + partial.box_done, 0);
  init_grid_setup(&full, 1);
  EXPECT_EQ(full.extents[1] + full.fractional_offsets[2] + full.buffer_distances[2], 0.0F);
  EXPECT_EQ(full.buffer_points[0], 0);
  // These three flags survive even a full reset, so a caller must set them itself before reusing a
  // record.
  EXPECT_EQ(full.dimensions_given + full.extents_given + full.spacing_given, 3);
}

TEST_F(GridSetup, NoRadiusWarnsForTheCentreAndEndsWhereTheBoxNeedsOne) {
  atom_input zero;
  zero.add(3.0F, 4.0F, 5.0F, 0.0F);
  zero.add(-1.0F, 2.0F, 0.0F, 0.0F);
  const int handle = vq_make_molecule();
  vq_set_verbosity("standard", handle);
  const setup_case& given = kCases[1];  // counts and spacing: no measuring
  grid_setup_record record = record_for(given);
  // Forces the centre to be computed from atoms that have no usable radius.
  record.centre_given = 0;
  std::string name;
  plain_grid grid = grid_for(given, name);
  int levels = 0;
  testing::internal::CaptureStdout();
  setup_grid_for_atoms(handle, &record, &grid, zero.atoms.data(), zero.radii.data(), zero.count(), 1.0F, &levels, 0);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("WARNING! no atoms had non-zero radius. center set to zero\n"), std::string::npos);
  // The row's own centre is (1, 2, 3), so the sum would be 6 had the call left it alone.
  EXPECT_FLOAT_EQ(grid.centre[0] + grid.centre[1] + grid.centre[2], 0.0F);

  for (const int index : {9, 14}) {  // counts only; spacing only
    grid_setup_record measuring = record_for(kCases[index]);
    plain_grid box = grid_for(kCases[index], name);
    // The call ends the process, so it runs in a child process and this test goes on to the next
    // row. Both rows need the span of the spheres to get a box, and without any radius there is
    // none. The empty pattern accepts any error output.
    EXPECT_EXIT(setup_grid_for_atoms(handle, &measuring, &box, zero.atoms.data(), zero.radii.data(), zero.count(),
                                     1.0F, &levels, 0),
                testing::ExitedWithCode(1), "");
  }
}

TEST_F(GridSetup, UnusableLayoutsAreRefused) {
  const atom_input input = three_atoms();
  struct row {
    const char* label;
    int dimensions_given, extents_given, spacing_given;
    int counts[3];
    float spacing;
    float extents;
  };
  // One node with extents would divide by n - 1 = 0. The "too many nodes" row asks for 1e4 / 1e-3
  // = 1e7 intervals per axis, about 1e21 nodes, more than a 64-bit count can hold.
  const row rows[] = {
      {"zero spacing with extents", 0, 1, 1, {5, 5, 5}, 0.0F, 10.0F},
      {"zero spacing from atoms", 0, 0, 1, {5, 5, 5}, 0.0F, 0.0F},
      {"one node with extents", 1, 1, 0, {1, 9, 9}, 0.0F, 10.0F},
      {"too many nodes", 0, 1, 1, {5, 5, 5}, 1e-3F, 1e4F},
      {"no nodes given", 0, 0, 0, {0, 0, 0}, 1.0F, 0.0F},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    grid_setup_record record;
    init_grid_setup(&record, 1);
    record.dimensions_given = r.dimensions_given;
    record.extents_given = r.extents_given;
    record.spacing_given = r.spacing_given;
    record.centre_given = 1;
    for (float& e : record.extents) e = r.extents;
    plain_grid grid;
    grid.nx = r.counts[0];
    grid.ny = r.counts[1];
    grid.nz = r.counts[2];
    grid.spacing = r.spacing;
    // No level count can be -7, so finding it afterwards proves that the output was not written.
    int levels = -7;
    // The error count keeps growing from row to row, so each row compares with the value just
    // before its own call.
    const auto errors = vlt::toolkit::message_queues().errors.count;
    setup_grid_for_atoms(0, &record, &grid, input.atoms.data(), input.radii.data(), input.count(), 1.0F, &levels, 0);
    EXPECT_GT(vlt::toolkit::message_queues().errors.count, errors);
    EXPECT_EQ(levels, -7);
    EXPECT_EQ(grid.nx, r.counts[0]);
    EXPECT_FLOAT_EQ(grid.spacing, r.spacing);
    // A refused call must not mark the box as done, or a later call with corrected settings would
    // keep a box that was never made.
    EXPECT_EQ(record.box_done, 0);
  }
}

}  // namespace
