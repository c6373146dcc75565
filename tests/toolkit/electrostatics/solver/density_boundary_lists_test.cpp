/*
 * Tests two things on small cubic grids: building a list of boundary nodes straight from a node
 * density, and filling the inverse operator diagonal with the help of such a list. The density
 * tests work one edge at a time: where the density falls through the threshold between two nodes,
 * the face between them mixes the two dielectrics, and both end nodes enter the list. Such a list
 * puts odd nodes (i + j + k) first, and its weights are plain face shares of the diagonal. The
 * list made from face maps puts even nodes first and subtracts 1/6 from each weight, so comparing
 * the two means undoing both differences.
 */
#include "toolkit/electrostatics/solver/density_boundary_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"
#include "toolkit/electrostatics/solver/dielectric_face_maps.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

namespace tk = vlt::toolkit;

constexpr float kInner = 2.0F;
constexpr float kOuter = 80.0F;

// Cubic grid of densities with x running fastest. The plain_grid it hands out borrows the vector's
// storage, so the Density has to outlive any use of that grid.
struct Density {
  explicit Density(int n) : n(n), values(static_cast<std::size_t>(n) * n * n, 0.0F) {}
  int at(int i, int j, int k) const { return i + n * (j + n * k); }
  float& operator()(int i, int j, int k) { return values[static_cast<std::size_t>(at(i, j, k))]; }
  plain_grid grid() {
    plain_grid g;
    g.values = values.data();
    g.nx = g.ny = g.nz = n;
    g.spacing = g.inverse_spacing = 1.0F;
    return g;
  }
  int n;
  std::vector<float> values;
};

// 1 / (a / inner + b / outer): a face of which the fraction a lies in the
// solute.
float harmonic(float a) { return 1.0F / (a / kInner + (1.0F - a) / kOuter); }

class DensityBoundaryListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    table = make_memory_table(0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  // Returns the list struct by value, while its entries pointer refers to an array kept in the
  // memory table under a name; the entries are therefore read before TearDown resets the state.
  dielectric_boundary_list build(Density& d, float threshold) {
    dielectric_boundary_list list;
    boundary_list_from_density(table, d.grid(), &list, kInner, kOuter, threshold, 10.0F, -1.0e6F);
    return list;
  }
  int table = 0;
};

TEST_F(DensityBoundaryListsTest, ADensityBelowTheThresholdEverywhereGivesAnEmptyList) {
  Density d(6);
  for (float& v : d.values) v = 0.4F;
  const dielectric_boundary_list list = build(d, 0.5F);
  // No edge crosses at a uniform 0.4 under a threshold of 0.5. The grid size is still written, so
  // an empty list describes its grid.
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.even_count, 0);
  EXPECT_EQ(list.nx, 6);
}

TEST_F(DensityBoundaryListsTest, ASingleSoluteNodeGivesItselfAndSixNeighbours) {
  Density d(7);
  d(3, 3, 3) = 0.8F;
  // Copy taken to prove that the builder leaves the caller's density as it was.
  const std::vector<float> before = d.values;
  const dielectric_boundary_list list = build(d, 0.6F);
  EXPECT_EQ(d.values, before);
  ASSERT_EQ(list.count, 7);
  // The centre (odd) leads; even_count holds the size of that first part.
  ASSERT_EQ(list.even_count, 1);
  EXPECT_EQ(get_named_array("darray2.v", table), list.entries);
  // The threshold lies a quarter of the way from the centre to each
  // neighbour: a quarter of every face is solute.
  const float crossing = harmonic(0.25F);
  const boundary_entry& centre = list.entries[0];
  EXPECT_EQ(centre.index, d.at(3, 3, 3));
  // harmonic(0.25) = 1 / (0.125 + 0.009375), about 7.44, so six such faces add up to about 44.65
  // and each has a sixth of the total.
  EXPECT_NEAR(centre.diagonal, 6.0F * crossing, 1e-4F);
  for (const float w : centre.weights) EXPECT_NEAR(w, 1.0F / 6.0F, 1e-6F);
  // Neighbours ascending: z-, y-, x-, x+, y+, z+; the face toward the
  // centre is the centre's opposite face.
  const int neighbours[6] = {d.at(3, 3, 2), d.at(3, 2, 3), d.at(2, 3, 3), d.at(4, 3, 3), d.at(3, 4, 3),
                             d.at(3, 3, 4)};
  const int toward[6] = {kFaceZPlus, kFaceYPlus, kFaceXPlus, kFaceXMinus, kFaceYMinus, kFaceZMinus};
  // A neighbour has one mixed face and five pure solvent ones: 7.44 + 400 is about 407.44.
  const float diagonal = crossing + 5.0F * kOuter;
  for (int e = 0; e < 6; ++e) {
    const boundary_entry& entry = list.entries[e + 1];
    EXPECT_EQ(entry.index, neighbours[e]);
    EXPECT_NEAR(entry.diagonal, diagonal, 1e-3F);
    for (int f = 0; f < 6; ++f)
      EXPECT_NEAR(entry.weights[f], (f == toward[e] ? crossing : kOuter) / diagonal, 1e-6F) << e << " " << f;
  }
}

TEST_F(DensityBoundaryListsTest, AFirstNodeAtTheThresholdCrossesAndASecondOneDoesNot) {
  Density d(7);
  // The first node of an edge counts as solute at the threshold itself, while the second has to
  // lie above it. The edge from (2, 3, 3) to (3, 3, 3) therefore crosses and the one from (1, 3,
  // 3) to (2, 3, 3) does not.
  d(2, 3, 3) = 0.5F;
  const dielectric_boundary_list list = build(d, 0.5F);
  // Only the three edges leaving the node cross; the three arriving at it
  // (below, then exactly at the threshold) do not.
  ASSERT_EQ(list.count, 4);
  std::vector<int> nodes;
  for (int e = 0; e < list.count; ++e) nodes.push_back(list.entries[e].index);
  // The node (2, 3, 3) is even and its three neighbours odd.
  EXPECT_EQ(list.even_count, 3);
  // The even node has the smallest index, 170 against 171, 177 and 219, yet stands last because
  // the odd part leads.
  EXPECT_EQ(nodes, (std::vector<int>{d.at(3, 3, 3), d.at(2, 4, 3), d.at(2, 3, 4), d.at(2, 3, 3)}));
  // The crossing sits on the node itself: the whole face is solvent.
  for (const float w : list.entries[3].weights) EXPECT_NEAR(w, 1.0F / 6.0F, 1e-6F);
  // The solute fraction is (0.5 - 0.5) / 0.5 = 0, and harmonic(0) is the outer dielectric, which
  // gives 6 * 80 = 480.
  EXPECT_NEAR(list.entries[3].diagonal, 6.0F * kOuter, 1e-3F);
}

// A smooth blob well inside the grid: the list equals the one built from
// harmonic face maps of the same density, up to the -1/6 shift and the
// order of the parts.
TEST_F(DensityBoundaryListsTest, TheListEqualsTheFaceMapBoundaryList) {
  const int n = 13;
  Density d(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float r2 = static_cast<float>((i - 6) * (i - 6) + (j - 5) * (j - 5) + (k - 6) * (k - 6));
        const float r2b = static_cast<float>((i - 7) * (i - 7) + (j - 7) * (j - 7) + (k - 6) * (k - 6));
        // Two overlapping off-centre bumps leave no mirror symmetry in x or y, so swapped faces or
        // axes would show up as differences.
        d(i, j, k) = std::exp(-r2 / 6.3F) + 0.7F * std::exp(-r2b / 3.1F);
      }
  const float threshold = 0.37F;
  const dielectric_boundary_list list = build(d, threshold);

  const std::size_t cells = d.values.size();
  std::vector<float> x(cells), y(cells), z(cells), scratch(cells, 0.0F);
  // The inverse and diagonal maps stay null: this path needs no more than the three face arrays.
  const level_face_maps maps{x.data(), y.data(), z.data(), nullptr, nullptr};
  vlt_test::printed([&] { make_dielectric_map(d.grid(), maps, kInner, kOuter, threshold, 0, 4, 0.0F); });
  plain_grid work = d.grid();
  // The list builder gets a separate zeroed array as grid values, not the density itself.
  work.values = scratch.data();
  dielectric_boundary_list reference;
  make_dielectric_boundary_list(table, maps, work, &reference, 2);

  // Guards against a comparison that passes because both lists are nearly empty.
  ASSERT_GT(reference.count, 50);
  ASSERT_EQ(list.count, reference.count);
  // even_count is the size of the leading part in both lists, but that part is odd here and even
  // in the reference.
  EXPECT_EQ(list.even_count, reference.count - reference.even_count);
  // Looked up by node index, since the two lists hold the same nodes at different positions.
  std::map<int, const boundary_entry*> by_node;
  for (int e = 0; e < reference.count; ++e) by_node[reference.entries[e].index] = &reference.entries[e];
  for (int e = 0; e < list.count; ++e) {
    const boundary_entry& entry = list.entries[e];
    const auto found = by_node.find(entry.index);
    ASSERT_NE(found, by_node.end()) << entry.index;
    EXPECT_NEAR(entry.diagonal, found->second->diagonal, 1e-3F);
    for (int f = 0; f < 6; ++f) EXPECT_NEAR(entry.weights[f], found->second->weights[f] + tk::kOneSixth, 1e-6F);
    // Odd nodes first, each part ascending.
    const int i = entry.index % n, j = (entry.index / n) % n, k = entry.index / (n * n);
    EXPECT_EQ((i + j + k) % 2, e < list.even_count ? 1 : 0);
    // The first entry of the second part is skipped: its index may be lower than the last one of
    // the first part.
    if (e != 0 && e != list.even_count) {
      EXPECT_LT(list.entries[e - 1].index, entry.index);
    }
  }
}

// Face maps with one starting value throughout. The inverse starts at -1, which no real inverse
// diagonal can be, so untouched nodes can be recognised. grid() sets no values array; a caller
// that needs one assigns it.
struct Faces {
  explicit Faces(int n, float value)
      : n(n), x(cells(n), value), y(cells(n), value), z(cells(n), value), inverse(cells(n), -1.0F),
        diagonal(cells(n), 0.0F) {}
  static std::size_t cells(int n) { return static_cast<std::size_t>(n) * n * n; }
  level_face_maps maps() { return {x.data(), y.data(), z.data(), inverse.data(), diagonal.data()}; }
  plain_grid grid() {
    plain_grid g;
    g.nx = g.ny = g.nz = n;
    g.spacing = g.inverse_spacing = 1.0F;
    return g;
  }
  int n;
  std::vector<float> x, y, z, inverse, diagonal;
};

TEST_F(DensityBoundaryListsTest, AnEmptyListFillsEveryNodeFromTheFirstKnownDielectric) {
  struct row {
    float face;
    float expected;
  };
  // Faces of 2 give 1/12 and faces of 80 give 1/480. A face of 7 matches neither dielectric, and
  // the fill falls back to the inner one, 1/12.
  for (const row r : {row{kInner, 1.0F / (6.0F * kInner)}, row{kOuter, 1.0F / (6.0F * kOuter)},
                      row{7.0F, 1.0F / (6.0F * kInner)}}) {
    Faces faces(5, r.face);
    dielectric_boundary_list list;
    list.nx = list.ny = list.nz = 5;
    list.inner_dielectric = kInner;
    list.outer_dielectric = kOuter;
    // Parity 0 is requested, yet the loop below expects a value at all 125 nodes: with an empty
    // list the fill is uniform.
    inverse_diagonal_fill(faces.maps(), list, 0);
    for (const float v : faces.inverse) EXPECT_FLOAT_EQ(v, r.expected) << r.face;
  }
}

TEST_F(DensityBoundaryListsTest, TheFillMatchesTheOperatorDiagonalAtTheRequestedParity) {
  const int n = 9;
  Faces faces(n, kOuter);
  for (int k = 2; k <= 5; ++k)
    for (int j = 3; j <= 6; ++j)
      for (int i = 2; i <= 6; ++i) {
        const auto p = static_cast<std::size_t>(i + n * (j + n * k));
        // A face turns to solute if both its ends lie in the box, hence the strict upper bounds.
        // Corner node (2, 3, 2) then has three faces of 2 and three of 80, a diagonal of 246.
        if (i < 6) faces.x[p] = kInner;
        if (j < 6) faces.y[p] = kInner;
        if (k < 5) faces.z[p] = kInner;
      }
  std::vector<float> scratch(Faces::cells(n), 0.0F);
  plain_grid work = faces.grid();
  work.values = scratch.data();
  dielectric_boundary_list list;
  make_dielectric_boundary_list(table, faces.maps(), work, &list, 2);
  ASSERT_GT(list.count, 0);
  // The face map builder is not given the two dielectrics, so they are set by hand before the fill
  // reads the list.
  list.inner_dielectric = kInner;
  list.outer_dielectric = kOuter;
  operator_diagonal(faces.maps(), faces.grid());
  // A deep copy that keeps the inverse from operator_diagonal, because the loop below overwrites
  // the one in faces.
  Faces reference = faces;
  for (const int parity : {0, 1}) {
    std::fill(faces.inverse.begin(), faces.inverse.end(), -1.0F);
    inverse_diagonal_fill(faces.maps(), list, parity);
    // Interior nodes only, as operator_diagonal computes no others.
    for (int k = 1; k < n - 1; ++k)
      for (int j = 1; j < n - 1; ++j)
        for (int i = 1; i < n - 1; ++i) {
          const auto p = static_cast<std::size_t>(i + n * (j + n * k));
          if ((i + j + k) % 2 == parity) {
            EXPECT_NEAR(faces.inverse[p], reference.inverse[p], 1e-6F * reference.inverse[p]) << i << j << k;
          } else {
            // Nodes of the other parity still hold the -1 marker.
            EXPECT_EQ(faces.inverse[p], -1.0F);
          }
        }
  }
}

}  // namespace
