// Multigrid kernels: stencil choice and hand values on one interior node,
// the uniform stencil with boundary corrections against the variable one,
// residuals after a half-sweep, colour order independence, transfers, salt
// source, energy and the grid utilities.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/solver/multigrid_relaxation.h"
#include "toolkit/electrostatics/solver/multigrid_transfers.h"
#include "toolkit/electrostatics/solver/solver_grid_utilities.h"
#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

// A grid with its own storage; the plain_grid views it.
struct OwnedGrid {
  // The grid's pointer leads into this vector. Resizing it, or copying the whole object, would
  // leave the view on other storage.
  std::vector<float> values;
  plain_grid grid{};
  // With more than one block the maps lie one after another in the vector, while the view still
  // describes the size of a single block.
  OwnedGrid(int nx, int ny, int nz, float fill = 0.0F, int blocks = 1)
      : values(static_cast<std::size_t>(nx) * ny * nz * blocks, fill) {
    grid.values = values.data();
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = 1.0F;
    grid.inverse_spacing = 1.0F;
  }
  float& at(int i, int j, int k) { return values[i + grid.nx * (j + grid.ny * k)]; }
};

// Face maps with storage; five arrays of the node count.
struct OwnedMaps {
  std::vector<float> x, y, z, inverse, diagonal;
  explicit OwnedMaps(std::size_t n) : x(n), y(n), z(n), inverse(n), diagonal(n) {}
  // The pointers are taken anew on each call, so a test may replace one of the vectors and then
  // ask for the maps again.
  level_face_maps maps() { return level_face_maps{x.data(), y.data(), z.data(), inverse.data(), diagonal.data()}; }
};

class MultigridKernelsTest : public testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_electrostatics_state();
    printer_force_standard();
  }
  void TearDown() override { printer_override_off(); }
};

// One interior node (1, 1, 1) = 13 of a 3 x 3 x 3 grid, odd colour.
// Neighbours x+, y+, z+, x-, y-, z- hold 1..6 and their faces 1..6, so
// the variable stencil gives 91 / 21 and the uniform one 21 / 6.
struct OneNode {
  OwnedGrid phi{3, 3, 3};
  OwnedMaps faces{27};
  boundary_entry entry{};
  dielectric_boundary_list boundary{};
  OneNode() {
    // The steps from node 13 are 1, 3 and 9, for x, y and z on a 3 x 3 x 3 grid.
    const int neighbours[6] = {14, 16, 22, 12, 10, 4};
    for (int f = 0; f < 6; ++f) phi.values[neighbours[f]] = static_cast<float>(f + 1);
    // A face is stored at the lower of its two nodes. The + faces therefore sit at 13 itself and
    // the - faces at 12, 10 and 4.
    faces.x[13] = 1.0F;
    faces.y[13] = 2.0F;
    faces.z[13] = 3.0F;
    faces.x[12] = 4.0F;
    faces.y[10] = 5.0F;
    faces.z[4] = 6.0F;
    faces.diagonal[13] = 21.0F;
    faces.inverse[13] = 1.0F / 21.0F;
    entry.index = 13;
    const float face_values[6] = {1, 2, 3, 4, 5, 6};
    // The faces as weights around one sixth. Added to the uniform average, the weighted neighbours
    // give 21 / 6 + (91 / 21 - 21 / 6) = 91 / 21, the result of the variable stencil.
    for (int f = 0; f < 6; ++f) entry.weights[f] = face_values[f] / 21.0F - vlt::toolkit::kOneSixth;
    entry.diagonal = 21.0F;
    // Points at this object's own member, so a OneNode has to stay where it was built; a copy's
    // list would still refer to the first object's entry.
    boundary.entries = &entry;
    boundary.nx = boundary.ny = boundary.nz = 3;
  }
  // A negative count switches the list off, and even_count then takes the same negative value.
  void set_list(float outer, float inner, std::int32_t count) {
    boundary.outer_dielectric = outer;
    boundary.inner_dielectric = inner;
    boundary.count = count;
    boundary.even_count = count < 0 ? count : 0;  // the one entry is odd
  }
};

TEST_F(MultigridKernelsTest, StencilChoiceAndNodeUpdates) {
  struct Case {
    float outer, inner;
    std::int32_t count;
    bool with_source, with_charge;
    float expected;
  };
  // The sum of face times neighbour, 1 + 4 + 9 + 16 + 25 + 36 = 91, over the diagonal 21, about
  // 4.333.
  const float variable = 91.0F / 21.0F;
  const Case cases[] = {
      {80, 80, 0, false, false, 3.5F},            // equal dielectrics: uniform
      {80, 2, 0, false, false, variable},         // empty list, different: variable
      {80, 2, -1, false, false, 3.5F},            // negated list: uniform, entry not read
      {80, 2, 1, false, false, variable},         // uniform plus correction
      {80, 2, 0, true, false, variable + 0.5F},   // source grid
      {80, 80, 0, true, true, 3.5F + 0.5F},       // with a source the charge list is not read
      {80, 2, 0, false, true, variable + 0.25F},  // charge increment
      {80, 2, 1, false, true, variable + 0.25F},  // increment, then correction
  };
  for (const Case& c : cases) {
    // Built anew for each case, since a sweep overwrites node 13.
    OneNode level;
    level.set_list(c.outer, c.inner, c.count);
    OwnedGrid source(3, 3, 3);
    source.values[13] = 0.5F;
    grid_charge_entry charge{};
    charge.index = 13;
    charge.increment = 0.25F;
    grid_charge_list charges{&charge, c.with_charge ? 1 : 0, 0, 3, 3, 3};
    // A grid without values means that there is no source grid, and the charge list is used
    // instead.
    const plain_grid s = c.with_source ? source.grid : plain_grid{};
    // The first sweep takes the even colour, so node 13 must still be 0 after it.
    relax_red_black(level.phi.grid, level.faces.maps(), s, level.boundary, charges, 0);
    EXPECT_EQ(level.phi.values[13], 0.0F) << "the even colour has no interior node here";
    relax_red_black(level.phi.grid, level.faces.maps(), s, level.boundary, charges, 1);
    EXPECT_NEAR(level.phi.values[13], c.expected, 2e-6F) << c.outer << " " << c.inner << " " << c.count;
  }
}

TEST_F(MultigridKernelsTest, OverRelaxationHandValues) {
  OneNode level;
  level.phi.values[13] = 1.0F;
  grid_charge_entry charge{13, 0.0F, 0.25F, {}};
  grid_charge_list charges{&charge, 1, 0, 3, 3, 3};
  level.set_list(80, 80, 0);
  // (1 - 1.5) * 1 + 1.5 * 3.5 + 1.5 * 0.25
  relax_red_black_sor(level.phi.grid, level.faces.maps(), plain_grid{}, level.boundary, charges, 1, 1.5F);
  EXPECT_NEAR(level.phi.values[13], 5.125F, 1e-6F);
  // A negated list with different dielectrics sweeps with the variable stencil here.
  OneNode other;
  // The variable stencil gives -0.5 + 1.5 * 91 / 21 = 6. The uniform one, which relax_red_black
  // picks for such a list, would give -0.5 + 5.25 = 4.75.
  other.phi.values[13] = 1.0F;
  other.set_list(80, 2, -1);
  charges.count = 0;
  relax_red_black_sor(other.phi.grid, other.faces.maps(), plain_grid{}, other.boundary, charges, 1, 1.5F);
  EXPECT_NEAR(other.phi.values[13], 6.0F, 2e-6F);
}

TEST_F(MultigridKernelsTest, ResidualIntoOutputHandValues) {
  struct Case {
    float outer, inner;
    std::int32_t count;
    bool with_source;
    float expected;
  };
  // With the variable stencil the residual stays multiplied by the diagonal: 91 - 21 + 5.25 =
  // 75.25, or 80.5 with the source. With the uniform stencil it is in units of the potential:
  // 2.75, then 3, then about 3.583 with the correction. Where a source grid is given, the 0.25 of
  // the charge list does not enter.
  const Case cases[] = {
      {80, 2, 0, false, 91.0F - 21.0F + 21.0F * 0.25F},  // not divided by the diagonal
      {80, 2, 0, true, 91.0F - 21.0F * (1.0F - 0.5F)},
      {80, 80, 0, false, 3.5F - 1.0F + 0.25F},
      {80, 80, 0, true, 3.5F + 0.5F - 1.0F},
      {80, 2, 1, false, 91.0F / 21.0F - 1.0F + 0.25F},
  };
  for (const Case& c : cases) {
    OneNode level;
    level.set_list(c.outer, c.inner, c.count);
    level.phi.values[13] = 1.0F;
    OwnedGrid source(3, 3, 3);
    source.values[13] = 0.5F;
    grid_charge_entry charge{13, 0.0F, 0.25F, {}};
    grid_charge_list charges{&charge, 1, 0, 3, 3, 3};
    // The fill of -9 makes it visible when a node outside the colour is written.
    std::vector<float> output(27, -9.0F);
    const std::vector<float> before = level.phi.values;
    compute_residual(level.phi.grid, level.faces.maps(), c.with_source ? source.grid : plain_grid{}, level.boundary,
                     charges, 1, 1, output.data());
    EXPECT_NEAR(output[13], c.expected, 1e-5F) << c.outer << " " << c.count << " " << c.with_source;
    EXPECT_EQ(output[0], -9.0F);
    EXPECT_EQ(level.phi.values, before);
    // Mode 2 is neither of the two modes in use here, so the potential must come through it
    // unchanged.
    compute_residual(level.phi.grid, level.faces.maps(), plain_grid{}, level.boundary, charges, 1, 2, output.data());
    EXPECT_EQ(level.phi.values, before) << "unknown mode";
  }
}

// A medium of dielectric 80 with a block of 2 in it; face dielectrics are
// the mean of the two nodes. The boundary list holds every interior node
// whose six faces differ, even nodes first.
struct Medium {
  // Nine nodes per axis leave room around the block, so the jump in dielectric lies well inside
  // the grid.
  static constexpr int n = 9;
  OwnedGrid phi{n, n, n};
  OwnedMaps faces{static_cast<std::size_t>(n) * n * n};
  std::vector<boundary_entry> entries;
  dielectric_boundary_list boundary{};
  std::vector<grid_charge_entry> charge_entries;
  grid_charge_list charges{};
  OwnedGrid source{n, n, n};

  // Also answers for i, j or k equal to n, which the face loop asks for at the last nodes; outside
  // the block the result is 80.
  static float node_dielectric(int i, int j, int k) {
    return (i >= 3 && i <= 5 && j >= 2 && j <= 5 && k >= 3 && k <= 6) ? 2.0F : 80.0F;
  }
  static int index(int i, int j, int k) { return i + n * (j + n * k); }

  Medium() {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const int p = index(i, j, k);
          const float here = node_dielectric(i, j, k);
          // A face between the block and the medium gets (2 + 80) / 2 = 41.
          faces.x[p] = 0.5F * (here + node_dielectric(i + 1, j, k));
          faces.y[p] = 0.5F * (here + node_dielectric(i, j + 1, k));
          faces.z[p] = 0.5F * (here + node_dielectric(i, j, k + 1));
        }
    // One pass per colour puts the even nodes first, so the size after the first pass is the even
    // count.
    for (int parity = 0; parity <= 1; ++parity) {
      for (int k = 1; k < n - 1; ++k)
        for (int j = 1; j < n - 1; ++j)
          for (int i = 1; i < n - 1; ++i) {
            if ((i + j + k) % 2 != parity) continue;
            const int p = index(i, j, k);
            // In the order x+, y+, z+, x-, y-, z-, which is also the order of the weights in an
            // entry.
            const float six[6] = {faces.x[p],     faces.y[p],     faces.z[p],
                                  faces.x[p - 1], faces.y[p - n], faces.z[p - n * n]};
            float diagonal = 0.0F;
            bool differ = false;
            for (const float f : six) {
              diagonal += f;
              // An exact comparison works because the faces take just the values 2, 41 and 80.
              differ = differ || f != six[0];
            }
            faces.diagonal[p] = diagonal;
            faces.inverse[p] = 1.0F / diagonal;
            if (!differ) continue;
            boundary_entry entry{};
            entry.index = p;
            for (int f = 0; f < 6; ++f) entry.weights[f] = six[f] / diagonal - vlt::toolkit::kOneSixth;
            entry.diagonal = diagonal;
            entries.push_back(entry);
          }
      if (parity == 0) boundary.even_count = static_cast<std::int32_t>(entries.size());
    }
    // Taken after the last push_back, as a growing vector may move its storage.
    boundary.entries = entries.data();
    boundary.count = static_cast<std::int32_t>(entries.size());
    boundary.nx = boundary.ny = boundary.nz = n;
    boundary.outer_dielectric = 80.0F;
    boundary.inner_dielectric = 2.0F;
    // Charges inside the block (one even, one odd node), boundary faces at 1.
    const int charged[2][3] = {{4, 4, 4}, {4, 3, 4}};
    const float q[2] = {1.0F, -0.5F};
    for (int c = 0; c < 2; ++c) {
      const int p = index(charged[c][0], charged[c][1], charged[c][2]);
      // Both charged nodes have six faces of 2 and so a diagonal of 12. The increments are 7046.43
      // / 12, about 587.2, and -0.5 times that.
      const float increment = 7046.43F * q[c] / faces.diagonal[p];
      charge_entries.push_back(grid_charge_entry{p, q[c], increment, {}});
      // The same increments go into the source grid, so a sweep sees the same charges by either
      // route.
      source.values[p] = increment;
    }
    charges = grid_charge_list{charge_entries.data(), 2, 1, n, n, n};
    // The faces hold the fixed boundary values; sweeps change interior nodes alone.
    grid_set_faces(phi.grid, 1.0F);
  }
  // An empty list with differing dielectrics selects the variable stencil, as the stencil choice
  // test shows. The entries themselves stay in place.
  void set_variable() { boundary.count = boundary.even_count = 0; }
};

TEST_F(MultigridKernelsTest, UniformStencilWithCorrectionsMatchesVariableStencil) {
  for (const bool with_source : {false, true}) {
    Medium uniform;
    Medium variable;
    variable.set_variable();
    // Both colours need boundary nodes, or the corrections of one of them would go untested.
    ASSERT_GT(uniform.boundary.count, uniform.boundary.even_count);
    ASSERT_GT(uniform.boundary.even_count, 0);
    for (int sweep = 0; sweep < 30; ++sweep)
      for (int parity = 0; parity <= 1; ++parity) {
        // The two media advance in step, one colour at a time, so they stay comparable after each
        // half-sweep.
        for (Medium* m : {&uniform, &variable})
          relax_red_black(m->phi.grid, m->faces.maps(), with_source ? m->source.grid : plain_grid{}, m->boundary,
                          m->charges, parity);
      }
    float largest = 0.0F;
    for (std::size_t p = 0; p < uniform.phi.values.size(); ++p) {
      // The tolerance grows with the potential, because the two stencils round differently over 30
      // sweeps.
      EXPECT_NEAR(uniform.phi.values[p], variable.phi.values[p], 2e-4F * (1.0F + std::fabs(variable.phi.values[p])))
          << p;
      largest = std::max(largest, std::fabs(variable.phi.values[p]));
    }
    // The boundary is at 1, so without the charges nothing could rise above that and the
    // comparison would say little.
    EXPECT_GT(largest, 10.0F) << "the charges must have moved the potential";
  }
}

TEST_F(MultigridKernelsTest, ZeroBoundaryAndNoChargesStayZero) {
  Medium medium;
  grid_zero_values(medium.phi.grid);
  // Switches the charge list off, so nothing but the zero potential feeds the sweep.
  medium.charges.count = -1;
  // The braced list reads the count before the loop starts, so overwriting it in the body does no
  // harm. The first value tests the uniform stencil with corrections, the 0 the variable one.
  for (const std::int32_t count : {medium.boundary.count, 0})
    for (int parity = 0; parity <= 1; ++parity) {
      medium.boundary.count = count;
      relax_red_black(medium.phi.grid, medium.faces.maps(), plain_grid{}, medium.boundary, medium.charges, parity);
    }
  for (const float v : medium.phi.values) EXPECT_EQ(v, 0.0F);
}

TEST_F(MultigridKernelsTest, ResidualAfterHalfSweepIsZeroOnThatColour) {
  for (const bool uniform : {false, true})
    for (const bool with_source : {false, true})
      for (int parity = 0; parity <= 1; ++parity) {
        Medium m;
        if (!uniform) m.set_variable();
        const plain_grid s = with_source ? m.source.grid : plain_grid{};
        // The colour under test goes last. Its neighbours all have the other colour and do not
        // change afterwards, so its equation still holds when the residual is taken.
        relax_red_black(m.phi.grid, m.faces.maps(), s, m.boundary, m.charges, 1 - parity);
        relax_red_black(m.phi.grid, m.faces.maps(), s, m.boundary, m.charges, parity);
        const std::vector<float> relaxed = m.phi.values;
        std::vector<float> output(relaxed.size(), 0.0F);
        // Mode 1 has to come first: it writes to the output array, while mode 0 puts the residual
        // into the potential itself.
        compute_residual(m.phi.grid, m.faces.maps(), s, m.boundary, m.charges, parity, 1, output.data());
        compute_residual(m.phi.grid, m.faces.maps(), s, m.boundary, m.charges, parity, 0, nullptr);
        for (int k = 0; k < Medium::n; ++k)
          for (int j = 0; j < Medium::n; ++j)
            for (int i = 0; i < Medium::n; ++i) {
              const int p = Medium::index(i, j, k);
              const bool interior =
                  i > 0 && j > 0 && k > 0 && i < Medium::n - 1 && j < Medium::n - 1 && k < Medium::n - 1;
              if (interior && (i + j + k) % 2 == parity) {
                const float scale = 1e-5F * (1.0F + std::fabs(relaxed[p]));
                EXPECT_NEAR(m.phi.values[p], 0.0F, scale) << uniform << with_source << parity << " at " << p;
                // Scaled by the diagonal because mode 1 does not divide by it with the variable
                // stencil. For the uniform stencil the bound is merely looser.
                EXPECT_NEAR(output[p], 0.0F, scale * m.faces.diagonal[p]) << p;
              } else {
                EXPECT_EQ(m.phi.values[p], relaxed[p]) << "other colour and faces are untouched";
              }
            }
      }
}

TEST_F(MultigridKernelsTest, ColourNodesAreIndependentOfVisitingOrder) {
  Medium forward;
  forward.set_variable();
  // The copied grid view still points at forward's storage, so the walk below goes through
  // backward's vectors directly. The entry pointer is set again for the same reason.
  Medium backward = forward;
  backward.boundary.entries = backward.entries.data();
  // A naive reverse walk with the same per-node sum order.
  const int n = Medium::n;
  for (int parity = 0; parity <= 1; ++parity) {
    relax_red_black(forward.phi.grid, forward.faces.maps(), forward.source.grid, forward.boundary, forward.charges,
                    parity);
    float* phi = backward.phi.values.data();
    const OwnedMaps& f = backward.faces;
    const float* s = backward.source.values.data();
    for (int p = n * n * n - 1; p >= 0; --p) {
      const int i = p % n, j = (p / n) % n, k = p / (n * n);
      if (i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1 || (i + j + k) % 2 != parity) continue;
      // The order of the terms must match the kernel's, since float addition rounds differently in
      // another order and the final comparison is bit for bit.
      float v = f.x[p] * phi[p + 1];
      v += f.y[p] * phi[p + n];
      v += f.z[p] * phi[p + n * n];
      v += f.x[p - 1] * phi[p - 1];
      v += f.y[p - n] * phi[p - n];
      v += f.z[p - n * n] * phi[p - n * n];
      // Multiplies by the stored inverse; dividing by the diagonal could differ in the last bit.
      phi[p] = v * f.inverse[p] + s[p];
    }
  }
  // The size is in bytes, four for each float.
  EXPECT_EQ(std::memcmp(forward.phi.values.data(), backward.phi.values.data(), forward.phi.values.size() * 4), 0);
}

TEST_F(MultigridKernelsTest, ListCountsOutsideTheListAreClamped) {
  OneNode level;
  level.set_list(80, 2, 1);
  // Clamped to the count of 1, the odd run goes from 1 to 1 and is empty. No correction is made,
  // so the stencil part stays 3.5 instead of 91 / 21.
  level.boundary.even_count = 5;  // beyond the count: parity 1 sees no entry
  grid_charge_entry charge{13, 0.0F, 0.25F, {}};
  // Clamped to 0, the odd run starts at the first entry and the 0.25 is added.
  grid_charge_list charges{&charge, 1, -3, 3, 3, 3};  // negative even_count: parity 1 sees the entry
  relax_red_black(level.phi.grid, level.faces.maps(), plain_grid{}, level.boundary, charges, 1);
  EXPECT_NEAR(level.phi.values[13], 3.5F + 0.25F, 1e-6F);
  // Grids without an interior are left alone.
  OwnedGrid flat(5, 5, 2, 3.0F);
  OwnedMaps maps(50);
  relax_red_black(flat.grid, maps.maps(), plain_grid{}, dielectric_boundary_list{}, grid_charge_list{}, 0);
  scale_by_diagonal(flat.grid, maps.maps(), 0);
  for (const float v : flat.values) EXPECT_EQ(v, 3.0F);
}

TEST_F(MultigridKernelsTest, DiagonalScalings) {
  OneNode level;
  level.phi.values[13] = 42.0F;
  // Flags 0 and 1 both divide node 13 by its diagonal here: 42 / 21 = 2, then 2 / 21.
  scale_by_diagonal(level.phi.grid, level.faces.maps(), 0);
  EXPECT_FLOAT_EQ(level.phi.values[13], 2.0F);
  scale_by_diagonal(level.phi.grid, level.faces.maps(), 1);
  EXPECT_FLOAT_EQ(level.phi.values[13], 2.0F / 21.0F);
  EXPECT_EQ(level.phi.values[14], 1.0F) << "faces untouched";

  // The interior is i = 1 to 3, j = 1 to 2 and k = 1, six nodes in all, three of each colour.
  OwnedGrid grid(5, 4, 3, 1.0F);
  std::vector<float> diagonal(60);
  for (std::size_t p = 0; p < diagonal.size(); ++p) diagonal[p] = static_cast<float>(p);
  // With a flag of 1 the call does nothing, whatever the colour.
  multiply_parity_by_diagonal(grid.grid, diagonal.data(), 1, 0);
  for (const float v : grid.values) EXPECT_EQ(v, 1.0F) << "non-zero flag";
  multiply_parity_by_diagonal(grid.grid, diagonal.data(), 0, 0);
  OwnedMaps maps(60);
  // The other route takes the diagonal from the level's maps, so the same numbers are put there.
  maps.diagonal = diagonal;
  // The earlier call did the even nodes and this one does the odd ones. Had both taken the same
  // colour, those nodes would hold p * p and the others 1.
  multiply_level_parity_by_diagonal(grid.grid, maps.maps(), dielectric_boundary_list{}, 0, 1);
  for (std::size_t p = 0; p < 60; ++p) {
    const bool colour_node = p == 27 || p == 31 || p == 33 || p == 26 || p == 28 || p == 32;
    EXPECT_EQ(grid.values[p], colour_node ? static_cast<float>(p) : 1.0F) << p;
  }
}

TEST_F(MultigridKernelsTest, PackingFollowsTheColourWalk) {
  // 5 x 4 x 3: the even interior nodes are 27, 31, 33 and the odd ones 26, 28, 32.
  OwnedGrid grid(5, 4, 3);
  OwnedMaps maps(60);
  for (std::size_t p = 0; p < 60; ++p) {
    // Diagonals and values differ by a half, so the packed numbers show which array they came
    // from.
    maps.diagonal[p] = static_cast<float>(p);
    grid.values[p] = static_cast<float>(p) + 0.5F;
  }
  // One slot for each interior node of a colour; the packing routines get no length, so the caller
  // must provide the room.
  std::vector<float> packed(3, -1.0F);
  // The flag of 1 leaves the packed array alone, as in the scaling by the diagonal.
  pack_parity(grid.grid, maps.maps(), packed.data(), 1, 0);
  EXPECT_EQ(packed, (std::vector<float>{-1, -1, -1}));
  pack_parity(grid.grid, maps.maps(), packed.data(), 0, 0);
  EXPECT_EQ(packed, (std::vector<float>{27, 31, 33}));
  // Packs the grid's own values, not the diagonal, hence the halves.
  pack_odd_parity(grid.grid, packed.data());
  EXPECT_EQ(packed, (std::vector<float>{26.5F, 28.5F, 32.5F}));
  const std::vector<float> factors{2, 3, 4};
  // Factor number m belongs to the m-th odd node of the walk: 26.5 * 2, 28.5 * 3 and 32.5 * 4. The
  // array must be in the order in which packing writes it.
  multiply_parity_packed(grid.grid, factors.data(), 0, 1);
  EXPECT_EQ(grid.values[26], 53.0F);
  EXPECT_EQ(grid.values[28], 85.5F);
  EXPECT_EQ(grid.values[32], 130.0F);
  EXPECT_EQ(grid.values[27], 27.5F);
}

TEST_F(MultigridKernelsTest, SaltSourceAndEnergy) {
  OwnedGrid phi(3, 3, 3, 0.5F);
  // Two blocks: the first receives the source and the second holds the accessibility map, which
  // starts at index 27.
  OwnedGrid source(3, 3, 3, 3.0F, 2);  // second half: accessibility 3
  std::vector<grid_charge_entry> entries{{4, 2.0F, 1.0F, {}}, {13, -0.5F, 0.25F, {}}};
  phi.values[4] = 3.0F;
  phi.values[13] = 4.0F;
  grid_charge_list charges{entries.data(), 2, 1, 3, 3, 3};
  // Each node gets 2 * (3 - 1) * potential: 2 at 0.5, 12 at 3 and 16 at 4. The increments are
  // added after that.
  add_salt_source(2.0F, &phi.grid, &source.grid, &charges);
  EXPECT_EQ(source.values[0], 2.0F);          // 2 * (3 - 1) * 0.5
  EXPECT_EQ(source.values[4], 12.0F + 1.0F);  // both colours get their increment
  EXPECT_EQ(source.values[13], 16.0F + 0.25F);
  EXPECT_EQ(source.values[27], 3.0F) << "the accessibility map stays";
  charges.count = -1;
  // The source is computed afresh and not added to the last one, so 12 is expected, without the
  // increment of the disabled list.
  add_salt_source(2.0F, &phi.grid, &source.grid, &charges);
  EXPECT_EQ(source.values[4], 12.0F);

  // Starts at -1, so the zeros below must have been written by the call.
  float energy = -1.0F;
  EXPECT_EQ(grid_energy(&phi.grid, charges, &energy), 1);
  EXPECT_EQ(energy, 0.0F) << "disabled list";
  charges.count = 0;
  EXPECT_EQ(grid_energy(&phi.grid, charges, &energy), 1);
  EXPECT_EQ(energy, 0.0F);
  charges.count = 2;
  EXPECT_EQ(grid_energy(&phi.grid, charges, &energy), 1);
  EXPECT_EQ(energy, 2.0F);  // (2 * 3 - 0.5 * 4) / 2
}

TEST_F(MultigridKernelsTest, RestrictionOfConstantAndSingleValue) {
  for (const int part : {0, 1}) {
    OwnedGrid fine(9, 9, 9, 1.0F);
    OwnedGrid coarse(5, 5, 5, -7.0F);
    // Each part contributes 2 for a constant 1. Part 0 takes half the centre and an eighth of its
    // 12 edge neighbours, 0.5 + 1.5. Coarse face nodes are not written.
    restrict_grid(fine.grid, coarse.grid, part);
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
          const bool interior = i > 0 && j > 0 && k > 0 && i < 4 && j < 4 && k < 4;
          EXPECT_EQ(coarse.at(i, j, k), interior ? 2.0F : -7.0F);
        }
  }
  OwnedGrid fine(9, 9, 9);
  OwnedGrid coarse(5, 5, 5);
  // Coarse node (2, 2, 2) lies on fine node (4, 4, 4), twice its indices.
  fine.at(4, 4, 4) = 1.0F;
  fine.at(5, 5, 4) = 8.0F;    // an edge neighbour of (4, 4, 4), (6, 6, 4), (4, 6, 4) and (6, 4, 4)
  fine.at(3, 4, 4) = 100.0F;  // odd: not read by part 0
  restrict_grid(fine.grid, coarse.grid, 0);
  // Half of the 1 at the centre plus an eighth of the 8 on the edge.
  EXPECT_EQ(coarse.at(2, 2, 2), 0.5F + 1.0F);
  EXPECT_EQ(coarse.at(3, 3, 2), 1.0F);
  EXPECT_EQ(coarse.at(2, 3, 2), 1.0F);
  EXPECT_EQ(coarse.at(3, 2, 2), 1.0F);
  EXPECT_EQ(coarse.at(1, 2, 2), 0.0F);
  // Part 1 reads the odd fine nodes, with a quarter for a face neighbour: 100 / 4 = 25. The coarse
  // values are replaced, not added to; otherwise (2, 2, 2) would hold 26.5.
  restrict_grid(fine.grid, coarse.grid, 1);
  EXPECT_EQ(coarse.at(2, 2, 2), 25.0F);  // face neighbour of (4, 4, 4)
  EXPECT_EQ(coarse.at(1, 2, 2), 25.0F);  // face neighbour of (2, 4, 4)
  EXPECT_EQ(coarse.at(3, 3, 2), 0.0F);
}

TEST_F(MultigridKernelsTest, ProlongationOfSingleValue) {
  for (const int part : {0, 1}) {
    OwnedGrid fine(9, 9, 9);
    OwnedGrid coarse(5, 5, 5);
    coarse.at(2, 2, 2) = 8.0F;
    coarse.at(0, 2, 2) = 5.0F;  // a coarse face node contributes nothing
    prolongate_grid(fine.grid, coarse.grid, part);
    // The coarse grid is changed as well: its interior values are left scaled, by 1 / 4 in part 0
    // and by 1 / 8 in part 1, so the caller cannot reuse them as they were.
    EXPECT_EQ(coarse.at(2, 2, 2), part == 0 ? 2.0F : 1.0F);
    EXPECT_EQ(coarse.at(0, 2, 2), 5.0F);
    for (int k = 0; k < 9; ++k)
      for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
          // The number of steps from the fine node above the coarse one: 0 is the node itself, 1 a
          // face neighbour, 2 an edge and 3 a corner. The value 8 is halved with each step, giving
          // 8, 4, 2, 1, and even and odd distances belong to different parts.
          const int off = std::abs(i - 4) + std::abs(j - 4) + std::abs(k - 4);
          const bool near = std::abs(i - 4) <= 1 && std::abs(j - 4) <= 1 && std::abs(k - 4) <= 1;
          float expected = 0.0F;
          if (near && part == 0) expected = off == 0 ? 8.0F : (off == 2 ? 2.0F : 0.0F);
          if (near && part == 1) expected = off == 1 ? 4.0F : (off == 3 ? 1.0F : 0.0F);
          EXPECT_EQ(fine.at(i, j, k), expected) << part << " " << i << j << k;
        }
  }
}

TEST_F(MultigridKernelsTest, TransferDimensionMismatchIsReportedAndChangesNothing) {
  struct Case {
    int cx, cy, cz;
    bool restrict;
    const char* message;
  };
  // A fine axis of 9 needs a coarse one of 5. The axes are checked in the order x, y, z and the
  // first mismatch ends the check, so the second case reports x alone.
  const Case cases[] = {
      {4, 5, 5, true, "wrong X dimensioned grids for restrict routine: 5 vs 4\n"},
      {4, 4, 4, true, "wrong X dimensioned grids for restrict routine: 5 vs 4\n"},
      {5, 6, 5, false, "wrong Y dimensioned grids for prolongate routine: 5 vs 6\n"},
      {5, 5, 3, false, "wrong Z dimensioned grids for prolongate routine: 5 vs 3\n"},
  };
  for (const Case& c : cases) {
    OwnedGrid fine(9, 9, 9, 1.0F);
    OwnedGrid coarse(c.cx, c.cy, c.cz, 3.0F);
    testing::internal::CaptureStdout();
    if (c.restrict)
      restrict_grid(fine.grid, coarse.grid, 0);
    else
      prolongate_grid(fine.grid, coarse.grid, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    for (const float v : fine.values) ASSERT_EQ(v, 1.0F);
    for (const float v : coarse.values) ASSERT_EQ(v, 3.0F);
  }
}

TEST_F(MultigridKernelsTest, CopyGridValuesChecksBeforeCopying) {
  OwnedGrid source(3, 3, 3, 4.0F);
  OwnedGrid destination(3, 3, 3, 1.0F);
  OwnedGrid other(3, 3, 2, 1.0F);
  // Keeps the dimensions and loses just the values, so the size check passes and the check for
  // memory is reached.
  plain_grid empty = destination.grid;
  empty.values = nullptr;
  plain_grid empty_source = source.grid;
  empty_source.values = nullptr;
  struct Case {
    plain_grid to, from;
    const char* message;
  };
  const Case cases[] = {
      {other.grid, source.grid, "grids not the same size!\n"},
      {empty, source.grid, "first grid has no memory allocated for the val array!\n"},
      {destination.grid, empty_source, "second grid has no memory allocated for the val array!\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    copy_grid_values(c.to, c.from);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  for (const float v : destination.values) EXPECT_EQ(v, 1.0F);
  for (const float v : other.values) EXPECT_EQ(v, 1.0F);
  // The refused calls above left the destination at 1, so the 4s can come only from this copy.
  copy_grid_values(destination.grid, source.grid);
  EXPECT_EQ(destination.values, source.values);
}

TEST_F(MultigridKernelsTest, ReportGridChangeAndSwap) {
  OwnedGrid a(2, 2, 1, 1.0F);
  OwnedGrid b(2, 2, 1, 1.0F);
  testing::internal::CaptureStdout();
  report_grid_change(a.grid, b.grid);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rms change= 0.000000, maximum change= 0.000000 at 0\n");
  // Assigning four numbers to a vector of four reuses its storage, so the grid's pointer stays
  // good.
  a.values = {1.0F, 4.0F, -3.0F, 5.0F};
  // The root mean square is sqrt(41 / 4) = 3.201562. The largest change is judged by size but
  // printed with its sign, and of the equal sizes at 2 and 3 the first one is kept.
  b.values = {1.0F, 1.0F, 1.0F, 1.0F};  // changes 0, 3, -4, 4: sum 41
  testing::internal::CaptureStdout();
  report_grid_change(a.grid, b.grid);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rms change= 3.201562, maximum change= -4.000000 at 2\n");

  plain_grid first = a.grid;
  plain_grid second = b.grid;
  second.centre[1] = 7.0F;
  second.spacing = 0.5F;
  // Swaps the descriptions, pointer, centre and spacing included; the numbers stay where they are
  // in each vector.
  swap_grids(&first, &second);
  EXPECT_EQ(first.values, b.values.data());
  EXPECT_EQ(first.centre[1], 7.0F);
  EXPECT_EQ(first.spacing, 0.5F);
  EXPECT_EQ(second.values, a.values.data());
  EXPECT_EQ(second.spacing, 1.0F);
}

}  // namespace
