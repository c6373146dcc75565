/*
 * Tests the dielectric maps of a grid level: making faces from node densities, coarsening them to
 * the next level, summing them into the operator diagonal, restoring them from a boundary list,
 * and sampling them from a grid or a grid file. A face is stored at the lower of its two nodes, in
 * the array of its axis. Smoothed faces read an exponential table that lives in the electrostatics
 * state and is reused between calls, so the fixture resets that state around each test. Many tests
 * prefill arrays with a marker value to see what a call leaves alone.
 */
#include "toolkit/electrostatics/solver/dielectric_face_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/files/grid_files.h"

namespace {

namespace tk = vlt::toolkit;

// Node values and the five arrays of an n^3 level.
struct Level {
  // The maps start at 0, a value refill_face_maps takes for a missing face; grid() and maps()
  // point into these vectors.
  explicit Level(int n, float fill = 0.0F)
      : n(n), v(cells(n), fill), x(cells(n), 0.0F), y(cells(n), 0.0F), z(cells(n), 0.0F),
        inverse(cells(n), 0.0F), diagonal(cells(n), 0.0F) {}
  static std::size_t cells(int n) { return static_cast<std::size_t>(n) * n * n; }
  std::size_t at(int i, int j, int k) const { return static_cast<std::size_t>(i + n * (j + n * k)); }
  level_face_maps maps() { return {x.data(), y.data(), z.data(), inverse.data(), diagonal.data()}; }
  plain_grid grid() {
    plain_grid g;
    g.values = v.data();
    g.nx = g.ny = g.nz = n;
    g.spacing = g.inverse_spacing = 1.0F;
    return g;
  }
  int n;
  std::vector<float> v, x, y, z, inverse, diagonal;
};

class DielectricFaceMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    // Several tests compare captured standard output, so the printer has to write there.
    printer_force_standard();
    table = make_memory_table(0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  int table = 0;
};

int count_of(const std::string& text, const std::string& word) {
  int count = 0;
  // The search resumes one character on, so overlapping matches count too: "aa" occurs twice in
  // "aaa".
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST_F(DielectricFaceMapsTest, EqualDielectricsFillEverythingWithInnerAndBuildNoTable) {
  Level level(3, 0.5F);
  testing::internal::CaptureStdout();
  // After the two dielectrics come A, a flag for converting the node values, the face mode and B.
  make_dielectric_map(level.grid(), level.maps(), 4.0F, 4.0F, 1.0F, 1, 2, 0.0F);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The exact match also rules out the message printed when the exponential table is constructed.
  EXPECT_EQ(printed, "Making dielectric map with A= 1.000000, B=0.000000\n");
  for (std::size_t p = 0; p < level.v.size(); ++p) {
    EXPECT_EQ(level.v[p], 4.0F);
    EXPECT_EQ(level.x[p], 4.0F);
    EXPECT_EQ(level.z[p], 4.0F);
  }
  EXPECT_EQ(tk::electrostatics_state().exponential_table.built, 0);
}

TEST_F(DielectricFaceMapsTest, SharpAndHarmonicFacesOfOnePair) {
  struct Case {
    int mode;
    float vp, vq;
    float expected;
  };
  const float inner = 2.0F, outer = 80.0F, a = 1.0F;
  // The harmonic mean of 2 and 80, 320 / 82 or about 3.90, for a crossing midway between the
  // nodes.
  const float halfway = 2.0F * inner * outer / (inner + outer);
  // Mode 3 picks one dielectric per face. The pair 1.25 and 0.75 averages exactly to a, and the
  // first node then decides: inner one way round, outer the other. Two nodes at exactly a count as
  // solvent. Mode 4 mixes by the place of the crossing, so 0 and 2 give the halfway value in
  // either order.
  const Case cases[] = {
      {3, 1.0F, 1.0F, outer},    {3, 1.25F, 0.75F, inner}, {3, 0.75F, 1.25F, outer},
      {3, 3.0F, 0.0F, inner},    {4, 0.0F, 2.0F, halfway}, {4, 2.0F, 0.0F, halfway},
      {4, 0.5F, 0.9F, outer},    {4, 1.5F, 1.2F, inner},
  };
  for (const Case& c : cases) {
    Level level(2);
    level.v[level.at(0, 0, 0)] = c.vp;
    level.v[level.at(1, 0, 0)] = c.vq;
    testing::internal::CaptureStdout();
    make_dielectric_map(level.grid(), level.maps(), inner, outer, a, 0, c.mode, 0.0F);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(level.x[0], c.expected, 1e-4) << c.mode << " " << c.vp << " " << c.vq;
  }
}

TEST_F(DielectricFaceMapsTest, SmoothedFacesFollowTheExponentialAndTheTableIsBuiltOnce) {
  const float inner = 2.0F, outer = 80.0F, a = 1.0F;
  struct Case {
    float vp, vq, b;
    float expected;
    float tolerance;
  };
  const float at_one = inner + (outer - inner) * std::exp(-1.0F);
  const float at_half = inner + (outer - inner) * std::exp(-0.5F);
  // Only a density below 0.001 is solvent: 0.009 is on the exponential, 0.7
  // below the outer value. The table's step of 1/946 in density is worth
  // at most 0.08 here, hence the tolerance of 0.1.
  const float faint = inner + (outer - inner) * std::exp(-0.009F);
  // The density on the face starts from the mean of the two nodes, and b lowers it where they
  // differ: for 0.5 and 1.5 the mean is 1, and b = 1 brings it to 0.5. A b of -1e-9 is too small
  // to matter. The mean of 20 and 30 lies past the table's cutoff and gives exactly inner.
  const Case cases[] = {
      {0.0F, 0.0F, 0.0F, outer, 0.0F},   {20.0F, 30.0F, 0.0F, inner, 0.0F},  {1.0F, 1.0F, 0.0F, at_one, 0.1F},
      {0.5F, 1.5F, 0.0F, at_one, 0.1F},  {0.5F, 1.5F, -1e-9F, at_one, 0.1F}, {0.5F, 1.5F, 1.0F, at_half, 0.1F},
      {0.5F, 1.5F, -1.0F, outer, 0.0F},  // the mean less the squared difference: 0
      {0.009F, 0.009F, 0.0F, faint, 0.1F},
  };
  // Collects the output of all eight calls, so that the count below covers the whole run.
  std::string printed;
  for (const Case& c : cases) {
    Level level(2);
    level.v[level.at(0, 0, 0)] = c.vp;
    level.v[level.at(0, 1, 0)] = c.vq;
    testing::internal::CaptureStdout();
    make_dielectric_map(level.grid(), level.maps(), inner, outer, a, 0, 2, c.b);
    printed += testing::internal::GetCapturedStdout();
    EXPECT_NEAR(level.y[0], c.expected, c.tolerance) << c.vp << " " << c.vq << " " << c.b;
  }
  EXPECT_EQ(count_of(printed, "exponentiating lookup table constructed\n"), 1);
  const tk::DielectricExponentialTable& table = tk::electrostatics_state().exponential_table;
  // The table ends where 78 * exp(-x) has dropped to 0.002, at x of about 10.57. Its 10001 values
  // span 10000 steps of about 0.00106.
  EXPECT_NEAR(table.cutoff, -std::log(0.002 / 78.0), 1e-4);
  ASSERT_EQ(table.values.size(), 10001U);
  EXPECT_EQ(table.values[0], outer);
  EXPECT_NEAR(table.values[10000], inner + 0.002, 1e-4);  // 0.1 % of inner above it
}

TEST_F(DielectricFaceMapsTest, NodeDielectricsAndAZeroATable) {
  Level level(2);
  level.v = {0.0F, 0.001F, 100.0F, 1.0F, 0.009F, 0.0F, 0.0F, 0.0F};
  testing::internal::CaptureStdout();
  make_dielectric_map(level.grid(), level.maps(), 2.0F, 80.0F, 0.0F, 1, 0, 0.0F);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Making dielectric map with A= 0.000000, B=0.000000\n");
  // The second call relies on this: it converts the same densities, which the first call must not
  // have changed.
  EXPECT_EQ(level.v[2], 100.0F);  // no table for A = 0: left alone
  testing::internal::CaptureStdout();
  make_dielectric_map(level.grid(), level.maps(), 2.0F, 80.0F, -1.0F, 1, 0, 0.0F);  // |A| is used
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(level.v[0], 80.0F);
  EXPECT_EQ(level.v[1], 80.0F);  // at 0.001 still solvent
  EXPECT_EQ(level.v[2], 2.0F);
  EXPECT_NEAR(level.v[3], 2.0F + 78.0F * std::exp(-1.0F), 0.1F);
  EXPECT_NEAR(level.v[4], 2.0F + 78.0F * std::exp(-0.009F), 0.1F);  // above 0.001: not solvent
  EXPECT_EQ(level.x[0], 0.0F);  // mode 0 makes no faces
}

TEST_F(DielectricFaceMapsTest, CoarseningMeansAndInjection) {
  Level fine(5, 0.0F);
  Level coarse(3);
  // Every fine node holds its own index, so an injected value tells which node it came from.
  for (std::size_t p = 0; p < fine.v.size(); ++p) fine.v[p] = static_cast<float>(p);
  fine.x[fine.at(0, 0, 0)] = 2.0F;
  fine.x[fine.at(1, 0, 0)] = 6.0F;
  fine.y[fine.at(0, 0, 0)] = 0.0F;
  fine.y[fine.at(0, 1, 0)] = 5.0F;
  fine.z[fine.at(2, 2, 2)] = 3.0F;
  fine.z[fine.at(2, 2, 3)] = 3.0F;
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 1, 1);
  // Mode 1 is the arithmetic mean of the two fine faces in a row: (2 + 6) / 2 = 4, and (0 + 5) / 2
  // = 2.5 for y.
  EXPECT_FLOAT_EQ(coarse.x[0], 4.0F);
  EXPECT_FLOAT_EQ(coarse.y[0], 2.5F);
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 2, 1);
  // Mode 2 is the harmonic mean: 2 * 2 * 6 / (2 + 6) = 3.
  EXPECT_FLOAT_EQ(coarse.x[0], 3.0F);
  EXPECT_EQ(coarse.y[0], 0.0F);  // a zero face makes the harmonic mean 0
  EXPECT_FLOAT_EQ(coarse.z[coarse.at(1, 1, 1)], 3.0F);
  // The harmonic formula would divide 0 by 0 here; the result has to be a plain 0.
  EXPECT_EQ(coarse.z[0], 0.0F);  // both faces 0
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 0, 1);
  // Mode 0 copies the fine node value at the middle of the coarse face. Coarse x face (1, 1, 0)
  // runs from fine i = 2 to 4, so it takes node (3, 2, 0), which holds 13.
  EXPECT_EQ(coarse.x[coarse.at(1, 1, 0)], fine.v[fine.at(3, 2, 0)]);
  EXPECT_EQ(coarse.y[coarse.at(1, 0, 1)], fine.v[fine.at(2, 1, 2)]);
  EXPECT_EQ(coarse.z[0], fine.v[fine.at(0, 0, 1)]);
}

// The coarse x face at (0, 1, 1) spans the fine x faces (0..1, 1..3, 1..3):
// nine lines across it, weighted 4 in the middle, 2 at the sides and 1 at
// the corners (of 16), each line two faces in series.
TEST_F(DielectricFaceMapsTest, CoarseningOverTheFaceAreaPutsLinesInParallelAndFacesInSeries) {
  Level fine(5);
  Level coarse(3);
  for (auto* map : {&fine.x, &fine.y, &fine.z}) map->assign(map->size(), 80.0F);
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 3, 1);
  // A uniform map stays uniform, also on the outer planes where lines are missing.
  for (const std::size_t p : {coarse.at(0, 1, 1), coarse.at(0, 0, 0), coarse.at(1, 0, 1)}) {
    EXPECT_FLOAT_EQ(coarse.x[p], 80.0F);
    EXPECT_FLOAT_EQ(coarse.y[p], 80.0F);
    EXPECT_FLOAT_EQ(coarse.z[p], 80.0F);
  }
  // One line of solute through the middle of a solvent face: the face stays
  // mostly solvent, where the two faces along it alone would make it solute.
  fine.x[fine.at(0, 2, 2)] = 1.0F;
  fine.x[fine.at(1, 2, 2)] = 1.0F;
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 3, 1);
  // The middle line has weight 4 of 16: (4 + 960) / 16 = 60.25.
  EXPECT_FLOAT_EQ(coarse.x[coarse.at(0, 1, 1)], (4.0F * 1.0F + 12.0F * 80.0F) / 16.0F);
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 1, 1);
  // Mode 1 looks at the two faces along the middle line alone and so returns their 1.
  EXPECT_FLOAT_EQ(coarse.x[coarse.at(0, 1, 1)], 1.0F);
  // A side line half solute, half solvent counts as the two in series.
  fine.x[fine.at(1, 2, 2)] = 80.0F;
  fine.x[fine.at(0, 1, 2)] = 1.0F;
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 3, 1);
  const float series = 2.0F * 80.0F / 81.0F;
  // Two faces of 1 and 80 in series give 160 / 81, about 1.98. The middle line (4) and one side
  // line (2) now have that value and the remaining weight of 10 stays at 80, which makes about
  // 50.74.
  EXPECT_NEAR(coarse.x[coarse.at(0, 1, 1)], (4.0F * series + 2.0F * series + 10.0F * 80.0F) / 16.0F, 1e-4F);
}

TEST_F(DielectricFaceMapsTest, SmoothingKeepsAConstantMapAndClearsTheLastPlane) {
  for (const int smoothing : {2, 3, 4, 5, 6}) {
    Level fine(13);
    Level coarse(7);
    for (auto* map : {&fine.x, &fine.y, &fine.z}) map->assign(map->size(), 3.0F);
    // Filled with 1 so that clearing the last z plane can be seen. Smoothing 2 to 5 sets that
    // plane to 0, 6 leaves it, and the plane before it keeps its 1 in each case.
    coarse.inverse.assign(coarse.inverse.size(), 1.0F);
    coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 1, smoothing);
    EXPECT_NEAR(coarse.x[coarse.at(1, 3, 3)], 3.0F, 1e-5F) << smoothing;
    EXPECT_NEAR(coarse.y[coarse.at(3, 3, 3)], 3.0F, 1e-5F);
    EXPECT_NEAR(coarse.z[coarse.at(3, 3, 5)], 3.0F, 1e-5F);
    const float last = smoothing > 5 ? 1.0F : 0.0F;
    EXPECT_EQ(coarse.inverse[coarse.at(3, 3, 6)], last);
    EXPECT_EQ(coarse.inverse[coarse.at(3, 3, 5)], 1.0F);
  }
}

TEST_F(DielectricFaceMapsTest, SmoothingAveragesInThePlaneOnly) {
  Level fine(13);
  Level coarse(7);
  // One coarse z face of 9 at (3, 3, 2): fine z faces (6, 6, 4) and (6, 6, 5).
  fine.z[fine.at(6, 6, 4)] = 9.0F;
  fine.z[fine.at(6, 6, 5)] = 9.0F;
  coarsen_dielectric_maps(table, fine.maps(), coarse.maps(), fine.grid(), 1, 7);  // box mean only
  // The mean over 3 by 3 faces spreads the 9 evenly, 9 / 9 = 1, and the diagonal neighbour (2, 4,
  // 2) gets the same. The next z plane stays 0, so nothing is averaged along the face's own axis.
  EXPECT_NEAR(coarse.z[coarse.at(3, 3, 2)], 1.0F, 1e-6F);
  EXPECT_NEAR(coarse.z[coarse.at(2, 4, 2)], 1.0F, 1e-6F);
  EXPECT_EQ(coarse.z[coarse.at(3, 3, 3)], 0.0F);
}

TEST_F(DielectricFaceMapsTest, DiagonalOfInteriorNodesOnly) {
  Level level(3);
  for (std::size_t p = 0; p < level.x.size(); ++p) {
    level.x[p] = 1.0F;
    level.y[p] = 2.0F;
    level.z[p] = 3.0F;
  }
  level.diagonal.assign(level.diagonal.size(), -1.0F);
  operator_diagonal(level.maps(), level.grid());
  // Node 13 is (1, 1, 1), the one interior node of a 3^3 grid. Its faces add up to 2 * (1 + 2 + 3)
  // = 12.
  EXPECT_EQ(level.diagonal[13], 12.0F);
  EXPECT_FLOAT_EQ(level.inverse[13], 1.0F / 12.0F);
  for (std::size_t p = 0; p < level.diagonal.size(); ++p)
    if (p != 13) {
      EXPECT_EQ(level.diagonal[p], -1.0F) << p;
    }
}

TEST_F(DielectricFaceMapsTest, RefillRestoresBoundaryFacesAndFillsZeroFaces) {
  Level level(5);
  level.x.assign(level.x.size(), 1.0F);
  level.y.assign(level.y.size(), 1.0F);
  level.z.assign(level.z.size(), 1.0F);
  const std::size_t n = level.at(2, 2, 2);
  level.x[n] = 7.0F;
  // Stored one plane of 25 nodes lower, this is the z- face of node n.
  level.z[n - 25] = 3.0F;
  dielectric_boundary_list list;
  // Built before the maps are wiped: the list is then the sole record of the unusual faces. Node n
  // has a diagonal of 7 + 3 + 4 = 14, and (weight + 1/6) * 14 gives back 7 for its x+ face.
  make_dielectric_boundary_list(table, level.maps(), level.grid(), &list, 2);
  ASSERT_GT(list.count, 0);
  level.x.assign(level.x.size(), 0.0F);
  level.y.assign(level.y.size(), 0.0F);
  level.z.assign(level.z.size(), 0.0F);
  level.y[level.at(0, 0, 0)] = 4.0F;  // only y set at the corner: x and z take it
  refill_face_maps(level.grid(), level.maps(), list, 9.0F);
  EXPECT_NEAR(level.x[n], 7.0F, 1e-5F);
  EXPECT_NEAR(level.z[n - 25], 3.0F, 1e-5F);
  EXPECT_NEAR(level.x[n - 1], 1.0F, 1e-5F);
  EXPECT_EQ(level.x[0], 4.0F);
  EXPECT_EQ(level.z[0], 4.0F);
  // With no nonzero face at the node to copy from, the fallback value passed to the call is used.
  EXPECT_EQ(level.x[level.at(3, 0, 3)], 9.0F);  // far from every entry: all three were 0
  EXPECT_EQ(level.y[level.at(3, 0, 3)], 9.0F);
}

TEST_F(DielectricFaceMapsTest, FacesSampledHalfASpacingAlongTheirAxis) {
  Level level(4);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) level.v[level.at(i, j, k)] = static_cast<float>(i + 10 * j);
  // Marks the faces whose half step leaves the grid, which the interpolation has to skip.
  level.x.assign(level.x.size(), -1.0F);
  interpolate_face_maps(table, level.grid(), level.x.data(), level.y.data(), level.z.data());
  // The interpolator shrinks a step by 1e-5 where the grids share a face.
  EXPECT_NEAR(level.x[level.at(1, 2, 0)], 21.5F, 1e-4F);
  EXPECT_NEAR(level.y[level.at(1, 2, 0)], 26.0F, 1e-4F);
  EXPECT_NEAR(level.z[level.at(1, 2, 0)], 21.0F, 1e-4F);
  EXPECT_EQ(level.x[level.at(3, 2, 0)], -1.0F);  // past the last plane: left alone
}

TEST_F(DielectricFaceMapsTest, FaceMapsFromAGridFileAndAMissingFile) {
  Level source(4);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) source.v[source.at(i, j, k)] = static_cast<float>(2 * k);
  const std::string path = ::testing::TempDir() + "face_maps_source.grid";
  ASSERT_EQ(write_grid_file(table, source.grid(), tk::kGridBinaryMode, path.c_str(), tk::kGridValuesKind), 1);
  Level target(4);
  // Counted after the write and before the read, so that arrays left behind by reading would show
  // up as a longer table.
  const int before = tk::table_of(table)->length();
  face_maps_from_file(table, target.grid(), target.maps(), path.c_str());
  // Values of 2 k sampled half a step up in z give 2 * 1.5 = 3; the x face stays in its plane and
  // gives 2.
  EXPECT_NEAR(target.z[target.at(1, 1, 1)], 3.0F, 1e-4F);
  EXPECT_NEAR(target.x[target.at(1, 1, 1)], 2.0F, 1e-4F);
  EXPECT_EQ(tk::table_of(table)->length(), before);  // the file's arrays are gone again
  std::remove(path.c_str());
  // The file is gone now. The call has to report that and leave the maps alone, which the 5 makes
  // visible.
  target.z.assign(target.z.size(), 5.0F);
  testing::internal::CaptureStdout();
  face_maps_from_file(table, target.grid(), target.maps(), path.c_str());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot open file"), std::string::npos);
  EXPECT_EQ(target.z[0], 5.0F);
}

}  // namespace
