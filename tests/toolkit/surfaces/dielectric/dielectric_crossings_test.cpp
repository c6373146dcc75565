/*
 * Checks how dielectric values are put on the edges of a cubic grid, and how the points where a
 * boundary cuts those edges are found. One group of tests fills three maps, one per axis, from
 * node values, from given points or from nearby spheres, and reads back single entries. The other
 * lists crossings from integer labels or from node values and compares them with edge midpoints
 * worked out independently. Entry (i, j, k) of a map stands for the edge leaving that node in the
 * positive direction of the map's axis. The listing calls hand back an array tied to an owner
 * molecule, which they reuse, so a list must be copied if it is to outlast the next call.
 */
#include "toolkit/surfaces/dielectric/dielectric_crossings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace {

using surfaces_testing::SurfacesTest;

constexpr float kInner = 2.0F;
constexpr float kOuter = 80.0F;

// A cube of n^3 nodes about the origin with its own arrays and maps.
struct EdgeGrid {
  // The maps start at -1, which no expected dielectric equals, so an entry that was not written
  // shows up. Members are initialised in declaration order: n must stay ahead of the vectors sized
  // by it, and values ahead of x, y and z. The grid keeps raw pointers into values and labels, so
  // a copied EdgeGrid would still point at the original's arrays.
  EdgeGrid(int nodes, float spacing)
      : n(nodes), values(static_cast<std::size_t>(n * n * n), 0.0F),
        labels(static_cast<std::size_t>(n * n * n), 0), x(values.size(), -1.0F), y(values.size(), -1.0F),
        z(values.size(), -1.0F) {
    grid.values = values.data();
    grid.integers = labels.data();
    grid.nx = grid.ny = grid.nz = n;
    grid.spacing = spacing;
    grid.inverse_spacing = 1.0F / spacing;
  }
  face_dielectric_maps maps() { return {x.data(), y.data(), z.data(), nullptr, nullptr}; }
  // The x index runs fastest. With n = 5, node (3, 3, 2) is at 3 + 5 * (3 + 5 * 2) = 68.
  std::size_t index(int i, int j, int k) const { return static_cast<std::size_t>(i + n * (j + n * k)); }
  // Coordinate of node 0 on each axis. Five nodes at spacing 1 start at -2, which puts node 2 at
  // the origin.
  float low() const { return -0.5F * grid.spacing * static_cast<float>(n - 1); }
  int n;
  std::vector<float> values;
  std::vector<std::int32_t> labels;
  std::vector<float> x, y, z;
  plain_grid grid;
};

// The molecule owns the crossing lists, and its verbosity lets the tests capture the printed
// counts. It is created after the base set-up and deleted before the base tear-down, so it lives
// entirely within the base fixture's span.
class DielectricCrossingsTest : public SurfacesTest {
 protected:
  void SetUp() override {
    SurfacesTest::SetUp();
    owner_ = vq_make_molecule();
    vq_set_verbosity("standard", owner_);
  }
  void TearDown() override {
    vq_delete_molecule(owner_);
    SurfacesTest::TearDown();
  }
  int owner_ = 0;
};

// The blend is linear, with a node value of 1 meaning fully inner: 0.5 gives 0.5 * 2 + 0.5 * 80 =
// 41.
TEST_F(DielectricCrossingsTest, FillMapsBlendsInnerAndOuterIntoAllThreeMaps) {
  const std::array<std::array<float, 2>, 3> cases = {{{0.0F, kOuter}, {1.0F, kInner}, {0.5F, 41.0F}}};
  for (const auto& [value, expected] : cases) {
    EdgeGrid g(3, 1.0F);
    std::fill(g.values.begin(), g.values.end(), value);
    fill_dielectric_maps(g.grid, g.maps(), kInner, kOuter);
    for (std::size_t i = 0; i < g.values.size(); ++i) {
      ASSERT_FLOAT_EQ(g.x[i], expected) << value;
      ASSERT_FLOAT_EQ(g.y[i], expected) << value;
      ASSERT_FLOAT_EQ(g.z[i], expected) << value;
    }
  }
}

// The point lies at fraction 0 of its edge, so the node's label alone decides, in both modes. No
// axis is longest, and the value goes into the x map only.
TEST_F(DielectricCrossingsTest, PointOnANodeTakesTheMediumOppositeItsLabel) {
  for (const int mode : {0, 1}) {
    for (const int label : {0, 3}) {
      EdgeGrid g(5, 1.0F);
      g.labels[g.index(2, 2, 2)] = label;
      const float node[3] = {0.0F, 0.0F, 0.0F};
      set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, nullptr, 0, node, 1, mode);
      EXPECT_FLOAT_EQ(g.x[g.index(2, 2, 2)], label != 0 ? kOuter : kInner) << mode << " " << label;
      EXPECT_EQ(g.y[g.index(2, 2, 2)], -1.0F);
      EXPECT_EQ(g.z[g.index(2, 2, 2)], -1.0F);
    }
  }
}

TEST_F(DielectricCrossingsTest, EdgeValuesFollowTheFractionAlongTheLongestAxis) {
  EdgeGrid g(5, 1.0F);
  g.labels[g.index(2, 2, 2)] = 1;
  // (0, 0.3, 0.3) ties y and z: y wins. Harmonic inside: 2 * 80 / (0.7 * 2 + 0.3 * 80).
  const float tie[3] = {0.0F, 0.3F, 0.3F};
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, nullptr, 0, tie, 1, 0);
  EXPECT_NEAR(g.y[g.index(2, 2, 2)], 160.0F / 25.4F, 1e-3F);
  EXPECT_EQ(g.z[g.index(2, 2, 2)], -1.0F);
  // A crossing at the middle of an edge is outer either side of it.
  mesh_vertex middle;
  middle.z = -0.5F;  // node (2, 2, 1), unlabelled, half-way up its z edge
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, &middle, 1, nullptr, 0, 1);
  EXPECT_EQ(g.z[g.index(2, 2, 1)], kOuter);
  middle.z = 0.5F;  // the labelled node
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, &middle, 1, nullptr, 0, 1);
  EXPECT_EQ(g.z[g.index(2, 2, 2)], kOuter);
  // With the labelled node at 0 and the crossing at 0.7, the edge's middle at 0.5 is still inside,
  // so mode 1 stores the inner value unblended.
  middle.z = 0.7F;
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, &middle, 1, nullptr, 0, 1);
  EXPECT_EQ(g.z[g.index(2, 2, 2)], kInner);
}

TEST_F(DielectricCrossingsTest, NothingIsWrittenForOtherModesNoPointsOrPointsOffTheGrid) {
  EdgeGrid g(5, 1.0F);
  // Two points share this buffer. The first is on the grid, which spans -2 to 2, so only the mode
  // or the zero count can keep it from being written. The second, reached with points + 3, lies
  // beyond the last node.
  const float points[6] = {0.2F, 0.0F, 0.0F, 9.0F, 0.0F, 0.0F};
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, nullptr, 0, points, 1, 2);
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, nullptr, 0, points, 0, 1);
  set_face_dielectric_at_points(g.maps(), g.grid, kInner, kOuter, nullptr, 0, points + 3, 1, 1);
  EXPECT_EQ(set_face_dielectric_near_spheres(g.maps(), g.grid, kInner, kOuter, 1.4F, nullptr, 0, nullptr, 0, nullptr,
                                             0, points, 0),
            4);
  for (std::size_t i = 0; i < g.x.size(); ++i) ASSERT_TRUE(g.x[i] == -1.0F && g.y[i] == -1.0F && g.z[i] == -1.0F);
}

TEST_F(DielectricCrossingsTest, SphereTestUsesTheSpheresTheNeighbourLabelsName) {
  EdgeGrid g(5, 1.0F);
  // Only a side neighbour of the point's x edge names the sphere.
  g.labels[g.index(3, 3, 2)] = 2;
  // Labels count spheres from 1, so label 2 names the second group of four floats: centre (1, 1,
  // 0), radius 0.5. The first sphere is far away and would give outer if it were picked by
  // mistake. The probe radius 0.6 is added to the sphere's own, giving the reach of 1.1.
  const std::vector<float> spheres = {9.0F, 9.0F, 9.0F, 0.5F, 1.0F, 1.0F, 0.0F, 0.5F};
  const float points[6] = {0.4F, 0.1F, 0.0F, -1.6F, 0.1F, 0.0F};
  EXPECT_EQ(set_face_dielectric_near_spheres(g.maps(), g.grid, kInner, kOuter, 0.6F, spheres.data(), 2, nullptr, 0,
                                             nullptr, 0, points, 2),
            2);
  EXPECT_EQ(g.x[g.index(2, 2, 2)], kInner);  // 0.6^2 + 0.9^2 < 1.1^2
  EXPECT_EQ(g.x[g.index(0, 2, 2)], kOuter);  // no label near
  // Sphere points: probe spheres only.
  const float centre[3] = {1.0F, 1.0F, 0.0F};
  // The list of centres passed next has one entry, so the label must now be 1. These centres carry
  // no radius of their own, and the probe radius alone is compared: 1.0 misses the point, and 1.1
  // reaches it because 1.21 exceeds 1.17.
  g.labels[g.index(3, 3, 2)] = 1;
  set_face_dielectric_near_spheres(g.maps(), g.grid, kInner, kOuter, 1.0F, nullptr, 0, centre, 1, nullptr, 0, points,
                                   1);
  EXPECT_EQ(g.x[g.index(2, 2, 2)], kOuter);  // 1.17 > 1
  set_face_dielectric_near_spheres(g.maps(), g.grid, kInner, kOuter, 1.1F, nullptr, 0, centre, 1, nullptr, 0, points,
                                   1);
  EXPECT_EQ(g.x[g.index(2, 2, 2)], kInner);
}

TEST_F(DielectricCrossingsTest, OneLabelledNodeGivesItsSixEdgeMidpoints) {
  EdgeGrid g(5, 0.5F);
  g.labels[g.index(2, 2, 2)] = 1;
  float* points = nullptr;
  int count = -1;
  testing::internal::CaptureStdout();
  grid_label_crossings(owner_, g.grid, &points, &count);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "looks like there are 6 cuts\n");
  ASSERT_EQ(count, 6);
  std::vector<std::array<float, 3>> got;
  for (int i = 0; i < count; ++i) got.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
  // Points come in the order of each edge's lower node, x index fastest, then by axis at that
  // node. The three edges that end at the labelled node thus precede the three that start there.
  // Quarter steps are exact in binary, so plain equality is enough.
  const std::vector<std::array<float, 3>> expected = {{0.0F, 0.0F, -0.25F}, {0.0F, -0.25F, 0.0F},
                                                      {-0.25F, 0.0F, 0.0F}, {0.25F, 0.0F, 0.0F},
                                                      {0.0F, 0.25F, 0.0F},  {0.0F, 0.0F, 0.25F}};
  EXPECT_EQ(got, expected);
  // The same array comes back for the next list.
  float* again = points;
  grid_label_crossings(owner_, g.grid, &again, &count);
  EXPECT_EQ(again, points);
}

// A lower node at exactly 0.5 crosses to 0.2 above it, but a lower node at 0.2 does not cross to
// exactly 0.5. The count is 3 both ways, because in the second case the 0.5 node sits at (1, 0, 0)
// and crosses to the zeros on its own three upper edges.
TEST_F(DielectricCrossingsTest, ValueBoundaryIsAsymmetricAtOneHalf) {
  for (const bool half_first : {true, false}) {
    EdgeGrid g(3, 1.0F);
    std::fill(g.values.begin(), g.values.end(), 0.0F);
    g.values[g.index(0, 0, 0)] = half_first ? 0.5F : 0.2F;
    g.values[g.index(1, 0, 0)] = half_first ? 0.2F : 0.5F;
    float* points = nullptr;
    int count = -1;
    testing::internal::CaptureStdout();
    grid_value_crossings(owner_, g.grid, &points, &count);
    testing::internal::GetCapturedStdout();
    // The 0.5 node also crosses to the 0 nodes above it along +y and +z.
    const std::vector<float> x_edge = {-0.5F, -1.0F, -1.0F};
    bool found = false;
    for (int c = 0; c < count; ++c) found |= std::vector<float>(points + 3 * c, points + 3 * c + 3) == x_edge;
    EXPECT_EQ(found, half_first);
    EXPECT_EQ(count, 3);
  }
}

// Every crossing of a sharp sphere lies at the middle of an edge whose ends
// straddle it, and every such edge has one.
TEST_F(DielectricCrossingsTest, SphereCrossingsAreTheMidpointsOfStraddlingEdges) {
  EdgeGrid g(13, 0.5F);
  const float sphere[4] = {0.1F, -0.2F, 0.05F, 1.7F};
  label_grid_by_spheres(sphere, nullptr, nullptr, nullptr, g.grid, 0.0F, 0, 1, 0, 0, 1.0F);
  float* points = nullptr;
  int label_count = 0;
  int value_count = 0;
  testing::internal::CaptureStdout();
  grid_label_crossings(owner_, g.grid, &points, &label_count);
  // Copied out because the next call is handed the same pointer and can write its list over this
  // one.
  std::vector<float> labels(points, points + 3 * label_count);
  grid_value_crossings(owner_, g.grid, &points, &value_count);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<float>(points, points + 3 * value_count), labels);
  const auto inside = [&](float x, float y, float z) {
    return std::hypot(x - sphere[0], y - sphere[1], z - sphere[2]) < sphere[3];
  };
  int straddling = 0;
  for (int k = 0; k < g.n; ++k)
    for (int j = 0; j < g.n; ++j)
      for (int i = 0; i < g.n; ++i) {
        const float p[3] = {g.low() + 0.5F * i, g.low() + 0.5F * j, g.low() + 0.5F * k};
        // Only nodes with a neighbour above them on all three axes are counted. The edges this
        // leaves out lie on the upper faces at 3, beyond the sphere's furthest reach of 1.8, so no
        // straddling edge is lost.
        straddling += (i + 1 < g.n && j + 1 < g.n && k + 1 < g.n) *
                      ((inside(p[0], p[1], p[2]) != inside(p[0] + 0.5F, p[1], p[2])) +
                       (inside(p[0], p[1], p[2]) != inside(p[0], p[1] + 0.5F, p[2])) +
                       (inside(p[0], p[1], p[2]) != inside(p[0], p[1], p[2] + 0.5F)));
      }
  ASSERT_EQ(label_count, straddling);
  // Guards against the checks below passing on an empty or tiny list.
  ASSERT_GT(label_count, 50);
  for (int c = 0; c < label_count; ++c) {
    const float* p = &labels[3 * static_cast<std::size_t>(c)];
    int off_node = 0;
    std::array<float, 3> lo{};
    std::array<float, 3> hi{};
    for (int a = 0; a < 3; ++a) {
      // Position in grid steps: a whole number is a node and a half is an edge midpoint. For p =
      // -2.75 and a low of -3 this gives 0.5, so the edge runs from -3 to -2.5.
      const float steps = (p[a] - g.low()) / 0.5F;
      const bool half = std::fabs(steps - std::round(steps)) > 0.25F;
      off_node += half;
      lo[a] = half ? p[a] - 0.25F : p[a];
      hi[a] = half ? p[a] + 0.25F : p[a];
    }
    // An edge midpoint is off the nodes on exactly one axis; lo and hi are then the two ends of
    // that edge.
    ASSERT_EQ(off_node, 1);
    ASSERT_NE(inside(lo[0], lo[1], lo[2]), inside(hi[0], hi[1], hi[2]));
  }
  // Snapped along their edges, the crossings lie on the sphere.
  testing::internal::CaptureStdout();
  snap_points_to_spheres(0, g.grid, nullptr, 0, labels.data(), label_count, sphere, 1, nullptr, 0, 0.0F);
  testing::internal::GetCapturedStdout();
  for (int c = 0; c < label_count; ++c) {
    const float* p = &labels[3 * static_cast<std::size_t>(c)];
    ASSERT_NEAR(std::hypot(p[0] - sphere[0], p[1] - sphere[1], p[2] - sphere[2]), sphere[3], 1e-4F);
  }
}

// A row can add three points per node; the list grows ahead of it.
TEST_F(DielectricCrossingsTest, ListGrowsBeforeARowCouldOverrunIt) {
  plain_grid grid;
  grid.nx = 41;
  grid.ny = 2;
  grid.nz = 2;
  grid.spacing = 1.0F;
  grid.inverse_spacing = 1.0F;
  std::vector<std::int32_t> labels(static_cast<std::size_t>(41 * 4), 0);
  // Labelling alternate nodes makes each of the 40 x edges in this row a crossing. The other three
  // rows stay unlabelled, so the +y and +z edges of the labelled nodes cross as well.
  for (int i = 0; i < 41; i += 2) labels[static_cast<std::size_t>(i)] = 1;
  grid.integers = labels.data();
  float* points = nullptr;
  int count = 0;
  testing::internal::CaptureStdout();
  grid_label_crossings(owner_, grid, &points, &count);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("making more room for more points!\n"), std::string::npos);
  EXPECT_NE(out.find("looks like there are 80 cuts\n"), std::string::npos);
  // 40 x edges, and the +y and +z edges of the 20 labelled nodes before the last.
  ASSERT_EQ(count, 80);
  // The final point is the x edge from node 39 at 19 to node 40 at 20. Checking the last entry
  // shows that the list stayed intact through its growth.
  EXPECT_EQ(std::vector<float>(points + 3 * 79, points + 3 * 80), (std::vector<float>{19.5F, -0.5F, -0.5F}));
}

}  // namespace
