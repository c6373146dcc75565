/*
 * Checks the grid sampling, spreading and re-gridding kernels against fields whose exact answer is
 * known in closed form. A grid over its own vector is filled from a function of position, a kernel
 * runs on it, and the outcome is compared with the same function, or with sums that must be
 * conserved. Fill values such as -99 mark outputs that a kernel must leave alone. Messages are
 * part of the contract too: tests that capture stdout first call print_standard, while others read
 * the warning queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "tests/support/atom_records.h"

namespace {

using grid_testing::node_index;
using grid_testing::node_position;

using field = std::function<double(double, double, double)>;

// A plain grid over its own vector of values.
struct owned_grid {
  // Keeps its size after construction, because grid.values points into this buffer and a
  // reallocation would leave it dangling. A copy of the struct would still point at the original's
  // values.
  std::vector<float> values;
  plain_grid grid;

  owned_grid(int nx, int ny, int nz, float spacing, float cx, float cy, float cz, float fill = 0.0F)
      : values(static_cast<std::size_t>(nx) * ny * nz, fill) {
    grid.values = values.data();
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = spacing;
    // Stored beside spacing, so a test that changed one would have to change the other.
    grid.inverse_spacing = 1.0F / spacing;
    grid.centre[0] = cx;
    grid.centre[1] = cy;
    grid.centre[2] = cz;
  }

  // Takes the whole node index but uses just the entry for axis. With 9 nodes, spacing 0.5 and
  // centre 0.3 on x, node 0 lies at 0.3 - 4 * 0.5 = -1.7.
  double at(std::int64_t i, std::int64_t j, std::int64_t k, int axis) const {
    const std::int64_t node[3] = {i, j, k};
    return node_position(grid, axis, node[axis]);
  }

  // Overwrites the whole grid, including the fill and anything a kernel wrote before. The field is
  // evaluated in double and narrowed once on storing, so node values carry just float rounding.
  void set(const field& f) {
    for (int k = 0; k < grid.nz; ++k) {
      for (int j = 0; j < grid.ny; ++j) {
        for (int i = 0; i < grid.nx; ++i) {
          values[static_cast<std::size_t>(node_index(grid, i, j, k))] =
              static_cast<float>(f(at(i, j, k, 0), at(i, j, k, 1), at(i, j, k, 2)));
        }
      }
    }
  }

  // Gives write access as well and does no range check, so indices must lie within the counts.
  float& value(std::int64_t i, std::int64_t j, std::int64_t k) {
    return values[static_cast<std::size_t>(node_index(grid, i, j, k))];
  }
};

// The three slopes differ in size and sign, so a kernel that swaps two axes gives a wrong value.
// Linear interpolation and the quadratic B-spline both reproduce such a field exactly, which
// leaves rounding as the sole error.
double linear_field(double x, double y, double z) { return 1.5 + 2.0 * x - 0.7 * y + 0.4 * z; }

// Points inside the grid's box shrunk by inset on every side.
std::vector<float> points_inside(const plain_grid& grid, double inset, int count, unsigned seed) {
  // A fixed seed makes a failing point come back on the next run.
  std::mt19937 generator(seed);
  std::vector<float> points;
  const int counts[3] = {grid.nx, grid.ny, grid.nz};
  for (int p = 0; p < count; ++p) {
    for (int axis = 0; axis < 3; ++axis) {
      // The inset must stay below half the box on each axis, or low would exceed high and the
      // distribution would be undefined.
      const double low = node_position(grid, axis, 0) + inset;
      const double high = node_position(grid, axis, counts[axis] - 1) - inset;
      points.push_back(static_cast<float>(std::uniform_real_distribution<double>(low, high)(generator)));
    }
  }
  return points;
}

using vlt_test::atom_at;

// Reads x, y, z triples. Testing p + 2 against the size drops an incomplete triple at the end and
// gives no atoms for an empty vector.
std::vector<pdb_atom_record> atoms_of(const std::vector<float>& points) {
  std::vector<pdb_atom_record> atoms;
  for (std::size_t p = 0; p + 2 < points.size(); p += 3) {
    atoms.push_back(atom_at(points[p], points[p + 1], points[p + 2]));
  }
  return atoms;
}

class InterpolationKernels : public grid_testing::GridTest {};

// Runs six kinds over the same points in three source layouts, two kinds per layout. The inset
// 0.26 is just over half the spacing of 0.5, because the quadratic rule treats a point within half
// a node of a face as outside. The unequal counts 9, 8 and 7 expose mixed-up strides.
TEST_F(InterpolationKernels, AtPointsBothRulesReproduceALinearField) {
  owned_grid g(9, 8, 7, 0.5F, 0.3F, -0.2F, 1.0F);
  g.set(linear_field);
  const std::vector<float> points = points_inside(g.grid, 0.26, 40, 7);
  const std::vector<pdb_atom_record> atoms = atoms_of(points);
  // Widened from the floats, so the three layouts describe identical positions and can share one
  // expected value.
  std::vector<double> doubles(points.begin(), points.end());
  const int count = static_cast<int>(atoms.size());
  for (int kind = 0; kind <= 5; ++kind) {
    const int form = kind / 2;  // 0 atoms, 1 floats, 2 doubles
    const void* source = form == 0 ? static_cast<const void*>(atoms.data())
                                   : form == 1 ? static_cast<const void*>(points.data()) : doubles.data();
    // A point that the kernel skipped would keep -99 and fail the comparison.
    std::vector<float> out(atoms.size(), -99.0F);
    grid_interpolate_at_points(source, count, out.data(), g.grid, kind);
    for (int p = 0; p < count; ++p) {
      EXPECT_NEAR(out[p], linear_field(points[3 * p], points[3 * p + 1], points[3 * p + 2]), 2e-5) << kind;
    }
  }
}

// Node coordinates here are position + 2. The first point gives 1.5, 2.5 and 3.5, which go down to
// node (1, 2, 3); the second gives 1.51, 2.51 and 3.51, which go up to (2, 3, 4). The last two
// points lie on the high x face and below the low y face.
TEST_F(InterpolationKernels, NearestNodeAndPointsOutside) {
  owned_grid g(5, 5, 5, 1.0F, 0.0F, 0.0F, 0.0F);  // nodes at -2 .. 2
  g.set(linear_field);
  // Has to come before the captures: the count of outside points is expected on stdout, and a
  // message with handle 0 takes its level from the call before it.
  print_standard();
  // Fractions of exactly 0.5 go to the floor node; above it to the next.
  const std::vector<float> points = {-0.5F, 0.5F, 1.5F, -0.49F, 0.51F, 1.51F, 2.0F, 0.0F, 0.0F, 0.0F, -3.0F, 0.0F};
  const std::vector<double> doubles(points.begin(), points.end());
  const std::vector<pdb_atom_record> atoms = atoms_of(points);
  for (const int kind : {6, 7, 8}) {
    const void* source = kind == 6 ? static_cast<const void*>(atoms.data())
                                   : kind == 7 ? static_cast<const void*>(points.data()) : doubles.data();
    std::vector<float> out(4, -99.0F);
    testing::internal::CaptureStdout();
    grid_interpolate_at_points(source, 4, out.data(), g.grid, kind);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NB! 2 points not inside of map!\n");
    EXPECT_FLOAT_EQ(out[0], g.value(1, 2, 3));
    EXPECT_FLOAT_EQ(out[1], g.value(2, 3, 4));
    EXPECT_FLOAT_EQ(out[2], -99.0F);  // on the high face: not strictly inside
    EXPECT_FLOAT_EQ(out[3], -99.0F);
  }
  // Kind 9 matches no rule, so even a point well inside the map leaves its output untouched.
  std::vector<float> out(4, -99.0F);
  grid_interpolate_at_points(points.data(), 4, out.data(), g.grid, 9);
  EXPECT_FLOAT_EQ(out[0], -99.0F);
}

// f = x^2 + 2yz - 0.5 z^2 + y: the B-spline smooths its value by the
// closed form s^2 / 8 * (laplacian of f) and gives its gradient exactly.
TEST_F(InterpolationKernels, QuadraticValueAndGradientOfAQuadraticField) {
  // With spacing 0.5 the gradients below come out at half the true derivative, so a kernel that
  // divides by the spacing is told apart from one that does not.
  const float spacing = 0.5F;
  owned_grid g(10, 9, 11, spacing, 0.2F, -0.3F, 0.1F);
  g.set([](double x, double y, double z) { return x * x + 2.0 * y * z - 0.5 * z * z + y; });
  const std::vector<float> points = points_inside(g.grid, 0.26, 30, 11);
  const int count = static_cast<int>(points.size() / 3);
  using routine = void (*)(const float*, int, float*, float*, plain_grid);
  // Three routines with one signature must agree with the same closed form, so any of them can
  // replace another.
  const routine routines[] = {grid_values_at_points_quadratic_direct, grid_values_at_points_quadratic,
                              grid_values_at_points_quadratic_rows};
  // The second derivatives are 2 along x, 0 along y and -1 along z, so the laplacian is 1 and the
  // offset is 0.25 / 8 = 0.03125. The mixed term 2yz adds nothing.
  const double smoothing = spacing * spacing / 8.0 * (2.0 - 1.0);
  for (const routine r : routines) {
    std::vector<float> values(count);
    std::vector<float> gradients(3 * static_cast<std::size_t>(count));
    r(points.data(), count, values.data(), gradients.data(), g.grid);
    for (int p = 0; p < count; ++p) {
      const double x = points[3 * p];
      const double y = points[3 * p + 1];
      const double z = points[3 * p + 2];
      EXPECT_NEAR(values[p], x * x + 2.0 * y * z - 0.5 * z * z + y + smoothing, 1e-4);
      // Gradients are per node step, not per Angstrom: the derivative times the spacing. At x = 1
      // the derivative is 2 and the expected component is 1.
      EXPECT_NEAR(gradients[3 * p], spacing * 2.0 * x, 1e-4);
      EXPECT_NEAR(gradients[3 * p + 1], spacing * (2.0 * z + 1.0), 1e-4);
      EXPECT_NEAR(gradients[3 * p + 2], spacing * (2.0 * y - z), 1e-4);
    }
  }
  // Interpolation at points by the quadratic kind follows the same rule.
  std::vector<float> out(count);
  grid_interpolate_at_points(points.data(), count, out.data(), g.grid, kInterpolateFloatsQuadratic);
  EXPECT_NEAR(out[0], points[0] * points[0] + 2.0 * points[1] * points[2] - 0.5 * points[2] * points[2] + points[1] +
                          smoothing,
              1e-4);

  // A point within half a node of a face is outside for this rule.
  const float outside[] = {static_cast<float>(node_position(g.grid, 0, 0) + 0.2), 0.0F, 0.0F};
  // Start values other than 0 show which outputs an outside point changes: the value is set to 0,
  // while the gradient keeps its 7. A caller must not read the gradient of such a point as zero.
  float value = 5.0F;
  float gradient[3] = {7.0F, 7.0F, 7.0F};
  for (const routine r : routines) {
    r(outside, 1, &value, gradient, g.grid);
    EXPECT_FLOAT_EQ(value, 0.0F);
    EXPECT_FLOAT_EQ(gradient[0], 7.0F);
    EXPECT_EQ(last_warning(), "NB! 1 points not inside of map!\n");
  }
}

// Stencil weights sum to 1 and their mean position is the atom's, so the grid must carry the same
// total charge and the same first moment as the point. On x the moment is -1.75 * 0.83 = -1.4525.
TEST_F(InterpolationKernels, SpreadingConservesChargeAndDipole) {
  for (const int mode : {kStencilLinear, kStencilQuadratic}) {
    owned_grid g(12, 12, 12, 0.7F, 0.1F, 0.2F, -0.3F);
    // Lies off the nodes on all three axes, for example at node coordinate 6.54 on x, so no
    // stencil weight is zero and the count of touched nodes is exact.
    const pdb_atom_record charge = atom_at(0.83F, -0.41F, 0.57F);
    const float q = -1.75F;
    grid_spread_points(0, &charge, 1, &q, g.grid, 1, mode);
    double total = 0.0;
    double dipole[3] = {0.0, 0.0, 0.0};
    int touched = 0;
    for (int k = 0; k < 12; ++k) {
      for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
          const double v = g.value(i, j, k);
          if (v == 0.0) continue;
          ++touched;
          total += v;
          for (int axis = 0; axis < 3; ++axis) dipole[axis] += v * g.at(i, j, k, axis);
        }
      }
    }
    // Two nodes per axis for the linear stencil give 2 * 2 * 2 = 8, three for the quadratic give
    // 27.
    EXPECT_EQ(touched, mode == kStencilLinear ? 8 : 27);
    EXPECT_NEAR(total, q, 1e-5);
    EXPECT_NEAR(dipole[0], q * charge.x, 1e-5);
    EXPECT_NEAR(dipole[1], q * charge.y, 1e-5);
    EXPECT_NEAR(dipole[2], q * charge.z, 1e-5);

    // Reading back a linear field through the same stencil is exact, and adds.
    g.set(linear_field);
    // Starts at 1 rather than 0 so that a routine which overwrites its output instead of adding to
    // it would fail.
    float read = 1.0F;
    grid_values_at_points(0, &charge, 1, &read, g.grid, 1, mode);
    EXPECT_NEAR(read, 1.0 + linear_field(charge.x, charge.y, charge.z), 2e-5);
  }
}

// An atom counts when its stencil has some weight on a node inside the band, which spans -1.5 to
// 1.5. The linear stencil reaches one step, 0.5, so the limit is 2.0; the quadratic reaches one
// and a half, 0.75, so the limit is 2.25. An atom exactly on the limit is refused.
TEST_F(InterpolationKernels, AtomsNearTheBandAreAcceptedStrictlyAndClipped) {
  // Nodes at -2 .. 2 in steps of 0.5; margin 1 keeps nodes 1 .. 7.
  struct row {
    int mode;
    float x;
    bool used;
  };
  const row rows[] = {
      {kStencilLinear, -2.0F, false},    {kStencilLinear, -1.99F, true},    {kStencilLinear, 2.0F, false},
      {kStencilLinear, 1.99F, true},     {kStencilQuadratic, -2.25F, false}, {kStencilQuadratic, -2.24F, true},
      {kStencilQuadratic, 2.25F, false}, {kStencilQuadratic, 2.24F, true},
  };
  for (const row& r : rows) {
    // A new zeroed grid per row, since marks left by the previous atom would be counted again.
    owned_grid g(9, 9, 9, 0.5F, 0.0F, 0.0F, 0.0F);
    const pdb_atom_record atom = atom_at(r.x, 0.1F, -0.2F);
    grid_mark_points(0, &atom, 1, 3.0F, g.grid, 1, r.mode);
    int marked = 0;
    bool outside_band = false;
    for (int k = 0; k < 9; ++k) {
      for (int j = 0; j < 9; ++j) {
        for (int i = 0; i < 9; ++i) {
          if (g.value(i, j, k) == 0.0F) continue;
          ++marked;
          // Checking x is enough: y and z keep the stencil well inside the band in all rows.
          outside_band = outside_band || i < 1 || i > 7;
        }
      }
    }
    EXPECT_EQ(marked > 0, r.used) << r.mode << " " << r.x;
    EXPECT_FALSE(outside_band);
  }
  // A clipped stencil keeps each node's own weight: the part inside the band.
  owned_grid g(9, 9, 9, 0.5F, 0.0F, 0.0F, 0.0F);
  // Halfway between nodes 0 and 1, so each has weight 0.5 and would receive 1.0 of the charge 2.0.
  // Node 0 is outside the band and stays 0. The remaining weight is not scaled up, so clipping
  // loses charge.
  const pdb_atom_record atom = atom_at(-1.75F, 0.0F, 0.0F);  // u = 0.5 on x
  const float q = 2.0F;
  grid_spread_points(0, &atom, 1, &q, g.grid, 1, kStencilLinear);
  EXPECT_FLOAT_EQ(g.value(0, 4, 4), 0.0F);
  EXPECT_FLOAT_EQ(g.value(1, 4, 4), 1.0F);
  // A negative margin never reaches past the faces.
  owned_grid edge(4, 4, 4, 1.0F, 0.0F, 0.0F, 0.0F);
  // At node coordinate -0.1 the three-node stencil starts at index -1, outside the array. Even
  // with margin -3 the range has to be cut at node 0.
  const pdb_atom_record corner = atom_at(-1.6F, -1.6F, -1.6F);
  grid_mark_points(0, &corner, 1, 1.0F, edge.grid, -3, kStencilQuadratic);
  EXPECT_FLOAT_EQ(edge.value(0, 0, 0), 1.0F);
}

// The fine grid runs from -0.5 to 5.5 on x while the source ends at 4, so nodes from i = 9 on have
// no source values. On y and z it lies wholly inside.
TEST_F(InterpolationKernels, GridToGridReproducesALinearField) {
  print_standard();
  owned_grid coarse(9, 9, 9, 1.0F, 0.0F, 0.0F, 0.0F);  // -4 .. 4
  coarse.set(linear_field);
  for (const int kind : {0, 1, 2, 3, 4, 5}) {
    // Finer and partly beyond the source on +x: nodes beyond stay as they were.
    owned_grid fine(13, 9, 9, 0.5F, 2.5F, 0.25F, -0.5F, -99.0F);
    testing::internal::CaptureStdout();
    grid_interpolate(coarse.grid, fine.grid, kind);
    const std::string log = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match just at the start, so this tests the prefix of
    // the log.
    EXPECT_EQ(log.rfind(kind > 2 ? "Quadratic" : "Linear", 0), 0U) << log;
    // The remainder selects the nodes to write: 0 the faces, 1 the interior, 2 all of them. Kinds
    // 3 to 5 repeat this with the quadratic rule.
    const int region = kind % 3;
    for (int k = 0; k < 9; ++k) {
      for (int j = 0; j < 9; ++j) {
        for (int i = 0; i < 13; ++i) {
          const double x = fine.at(i, j, k, 0);
          const bool face = i == 0 || i == 12 || j == 0 || j == 8 || k == 0 || k == 8;
          // For regions 0 and 1 the comparison is true when a face node meets region 0 or an
          // interior node meets region 1.
          const bool selected = region == 2 || (region == 0) == face;
          const double v = fine.value(i, j, k);
          // The node on the source's high face (x = 4) is outside its range too.
          if (x > 3.9 || !selected) {
            EXPECT_FLOAT_EQ(v, -99.0F) << kind << " " << i << " " << j << " " << k;
          } else {
            EXPECT_NEAR(v, linear_field(x, fine.at(i, j, k, 1), fine.at(i, j, k, 2)), 1e-4) << kind;
          }
        }
      }
    }
  }
}

TEST_F(InterpolationKernels, GridToGridCountsAndDisjointGrids) {
  print_standard();
  owned_grid source(5, 5, 5, 1.0F, 0.0F, 0.0F, 0.0F);
  source.set(linear_field);
  struct row {
    int kind;
    const char* log;
  };
  // Equal geometry: every node (125), or the faces with edges counted twice
  // and corners three times (6 * 25), or the 27 interior nodes. The
  // quadratic rule at face nodes moves its stencil inside the source.
  const row rows[] = {
      {2, "Linear Interpolating from a Spacing of 1.000000 to 0.999990\ndone, 125 points interpolated\n"},
      {5, "Quadratic Interpolating from a Spacing of 1.000000 to 0.999990\ndone, 125 points interpolated\n"},
      {0, "Linear Interpolating from a Spacing of 1.000000 to 0.999990\ndone, 150 points interpolated\n"},
      {1, "Linear Interpolating from a Spacing of 1.000000 to 1.000000\ndone, 27 points interpolated\n"}};
  // The copy starts at 0, so nodes that the kind does not select are expected to read 0
  // afterwards.
  for (const row& r : rows) {
    owned_grid copy(5, 5, 5, 1.0F, 0.0F, 0.0F, 0.0F);
    testing::internal::CaptureStdout();
    grid_interpolate(source.grid, copy.grid, r.kind);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.log);
    // The 0.99999 contraction keeps face nodes inside and blends only slightly.
    EXPECT_NEAR(copy.value(4, 4, 4), r.kind == 1 ? 0.0F : source.value(4, 4, 4), 1e-3);
    EXPECT_NEAR(copy.value(0, 4, 0), r.kind == 1 ? 0.0F : source.value(0, 4, 0), 1e-3);
    // An interior node, unlike the two corners above, so it is the one that kind 0 skips and kind
    // 1 fills.
    EXPECT_NEAR(copy.value(2, 3, 1), r.kind == 0 ? 0.0F : source.value(2, 3, 1), 1e-3);
  }
  // Spans 8 to 12 on x against -2 to 2 for the source. Without overlap the call returns before its
  // opening message and writes nothing.
  owned_grid apart(5, 5, 5, 1.0F, 10.0F, 0.0F, 0.0F, -99.0F);
  testing::internal::CaptureStdout();
  grid_interpolate(source.grid, apart.grid, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FLOAT_EQ(apart.value(0, 0, 0), -99.0F);
}

// The box runs from the lowest centre minus its reach to the highest centre plus its reach, and
// the grid is centred on its midpoint. On x that is (-2.1 + 6.1) / 2 = 2.
TEST_F(InterpolationKernels, GaussianSphereBoxHoldsEveryReach) {
  // Amplitude 1, exponent 1, cut-off e^-4.41: each reach is 2.1.
  const float centres[] = {0.0F, 0.0F, 0.0F, 4.0F, 1.0F, 0.0F};
  const float exponents[] = {1.0F, 1.0F};
  const float amplitudes[] = {1.0F, 1.0F};
  float cx = 0.0F;
  float cy = 0.0F;
  float cz = 0.0F;
  int nx = 0;
  int ny = 0;
  int nz = 0;
  EXPECT_EQ(gaussian_sphere_box(2, centres, exponents, amplitudes, std::exp(-4.41F), 0.5F, &cx, &cy, &cz, &nx, &ny,
                                &nz),
            11);
  EXPECT_NEAR(cx, 2.0F, 1e-5);
  EXPECT_NEAR(cy, 0.5F, 1e-5);
  EXPECT_NEAR(cz, 0.0F, 1e-5);
  // The half width in steps is cut to a whole number, 4.1 / 0.5 = 8.2 to 8, then one node is added
  // at each end besides the middle one. The 19 nodes reach 4.5 from the centre, which covers 4.1.
  EXPECT_EQ(nx, 2 * 8 + 3);  // -2.1 .. 6.1: half 4.1
  EXPECT_EQ(ny, 2 * 5 + 3);  // -2.1 .. 3.1: half 2.6
  EXPECT_EQ(nz, 2 * 4 + 3);  // half 2.1
  // No spheres or a spacing of 0 gives the return value 0, which callers can use to detect that
  // there is no box.
  EXPECT_EQ(gaussian_sphere_box(0, centres, exponents, amplitudes, 0.01F, 0.5F, &cx, &cy, &cz, &nx, &ny, &nz), 0);
  EXPECT_EQ(gaussian_sphere_box(2, centres, exponents, amplitudes, 0.01F, 0.0F, &cx, &cy, &cz, &nx, &ny, &nz), 0);
}

}  // namespace
