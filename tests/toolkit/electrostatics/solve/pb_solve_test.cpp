// The solve action as a run sees it: its parameters and messages, its
// refusals, and a solved potential checked against a direct solve of the
// same discrete equation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"

namespace {

using qel_testing::contains;
using qel_testing::PbSolveTest;
using qel_testing::solve_script;
using vlt::toolkit::grid_node_count;

TEST_F(PbSolveTest, DefaultGaussianParametersFollowTheDielectricRatio) {
  struct row {
    float inner, outer, spacing;
    int doubled;
    float a, b;
  };
  // A from the tabled ratios or 3.131 r^0.307 (times 0.98164 just below 80);
  // B = 0.1314 h^2 + 0.1761 h + 0.0739, doubled with the doubled spacing.
  const row rows[] = {
      {1.0F, 80.0F, 0.5F, 0, 11.8F, 0.1948F},  {1.0F, 79.9F, 0.5F, 0, 11.7955F, 0.1948F},
      {1.0F, 80.1F, 0.5F, 0, 12.0254F, 0.1948F}, {2.0F, 1.0F, 0.5F, 0, 2.4F, 0.1948F},
      {2.0F, 2.0F, 0.5F, 0, 0.0F, 0.0F},       {1.0F, 80.0F, 0.5F, 1, 11.8F, 0.3896F},
      {4.0F, 1.0F, 0.5F, 0, 7.5F, 0.1948F},  // ratio 0.25: A keeps the value it had
  };
  load_atoms({{0, 0, 0, 2.0F, 1.0F}});
  for (const row& x : rows) {
    fresh_state();
    state_->model_name = "gaussian exponential";
    state_->internal_gaussian_parameters = 1;
    // A starting value that the other rows must replace. The last row, with ratio 0.25, expects to
    // find it again, which shows that the preamble left A alone there.
    state_->a_parameter = 7.5F;
    state_->inner_dielectric = x.inner;
    state_->outer_dielectric = x.outer;
    state_->grid.spacing = x.spacing;
    state_->doubled_spacing_on = x.doubled;
    vlt_test::printed(
        [&] { EXPECT_EQ(vlt::toolkit::run_action_preamble(qel_, *state_), vlt::toolkit::QelStep::next); });
    EXPECT_NEAR(state_->a_parameter, x.a, 2e-4F) << x.outer / x.inner;
    EXPECT_NEAR(state_->midpoint_weight, x.b, 1e-5F) << x.outer / x.inner;
  }
}

// A and B set on the object win even though the internal parameters are switched on. B = 0 is a
// choice of model and not a missing value: it turns on exact midpoints, and the preamble reports
// this.
TEST_F(PbSolveTest, ObjectValuesOverrideTheDefaultsAndBZeroMeansMidpoints) {
  load_atoms({{0, 0, 0, 2.0F, 1.0F}});
  state_->model_name = "gaussian exponential";
  state_->internal_gaussian_parameters = 1;
  state_->grid.spacing = 0.5F;
  vq_set_qel_a_parameter(5.0F, qel_);
  vq_set_qel_b_parameter(0.0F, qel_);
  const std::string out = vlt_test::printed([&] { vlt::toolkit::run_action_preamble(qel_, *state_); });
  EXPECT_FLOAT_EQ(state_->a_parameter, 5.0F);
  EXPECT_EQ(state_->exact_midpoints, 1);
  EXPECT_TRUE(contains(out, "B averaging turned off, midpoint model adopted\n")) << out;
  EXPECT_TRUE(contains(out, "A:B are 5.000000: 0.000000\n")) << out;
}

// The atom has a radius but no charge, so the sum of absolute charges is 0 and the run stops with
// result 0. The exit action must still succeed on the same atoms.
TEST_F(PbSolveTest, EveryActionButExitNeedsCharges) {
  load_atoms({{0, 0, 0, 2.0F, 0.0F}});
  for (const char* script : {"action: solve\n", "action: memory\n"}) {
    fresh_state();
    const auto r = run(script);
    EXPECT_EQ(r.result, 0) << script;
    EXPECT_TRUE(contains(r.out, "total charge= 0.000000, sum of absolute charges= 0.000000\nno charges!\n")) << r.out;
  }
  fresh_state();
  EXPECT_EQ(run("action: exit\n").result, 1);
}

// Each row must end with result 0 and its own message. No final energy line may appear, which
// shows that the run stopped before the solve reported a result.
TEST_F(PbSolveTest, SolvesThatCannotRunAreRefused) {
  struct row {
    const char* extra;
    float inner, outer;
    const char* solve;
    const char* message;
  };
  const row rows[] = {
      {"", 1.0F, 80.0F, "action: solve, iterations=-2\n", "the solve needs at least one iteration; run stopped\n"},
      // Ratio 0.25 is not fitted: the exponential model has no A for it.
      {"dielectric model: gaussian exponential\n", 8.0F, 2.0F, "action: solve\n",
       "the gaussian dielectric model needs a non-zero A parameter; run stopped\n"},
  };
  load_atoms({{0, 0, 0, 2.0F, 1.0F}});
  for (const row& x : rows) {
    fresh_state();
    const auto r = run(solve_script(x.inner, x.outer, 0.5F, 8.0F, x.extra, x.solve));
    EXPECT_EQ(r.result, 0) << x.message;
    EXPECT_TRUE(contains(r.out, x.message)) << r.out;
    EXPECT_FALSE(contains(r.out, "FINAL grid energy")) << x.message;
  }
}

TEST_F(PbSolveTest, SurfaceModelsWithEqualDielectricsSolveUniformly) {
  load_atoms({{0, 0, 0, 2.0F, 1.0F}});
  const auto r = run(solve_script(2.0F, 2.0F, 0.5F, 8.0F, "dielectric model: vanderwaals, probe radius=1.4\n"));
  EXPECT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "Solve PB, with a vanderwaals dielectric model\n")) << r.out;
  EXPECT_EQ(state_->model_name, "vanderwaals");
  // Equal dielectrics leave no jump at the surface, so the finest boundary list stays empty. The
  // solve must accept that empty list and still reach its final energy.
  EXPECT_EQ(state_->level_boundary_lists[0].count, 0);
  EXPECT_TRUE(contains(r.out, "FINAL grid energy")) << r.out;
}

// Three runs check which energy lines are printed. With one iteration there is just the FINAL
// line, with four there is a progress line for iteration 3 and a FINAL line for 4, and without the
// uniform look-up the energy line ends right after its unit.
TEST_F(PbSolveTest, IterationLimitsAndMessages) {
  load_atoms({{0.2F, 0.1F, 0.0F, 2.0F, 1.0F}});
  auto r = run(solve_script(1.0F, 80.0F, 0.5F, 8.0F, "", "action: solve, iterations=1\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "default dielectric model assumed\n"));
  EXPECT_TRUE(contains(r.out, "Solve PB, with a gaussian (default) dielectric model\n"));
  // The leading line break tells a progress line from the FINAL line, which holds the same words
  // after "FINAL ".
  EXPECT_FALSE(contains(r.out, "\ngrid energy at iteration 1 is"));
  EXPECT_TRUE(contains(r.out, "FINAL grid energy at iteration 1 is")) << r.out;
  // Convergence 0 never stops the loop early.
  fresh_state();
  r = run(solve_script(1.0F, 80.0F, 0.5F, 8.0F, "", "action: solve, iterations=4\n"));
  EXPECT_TRUE(contains(r.out, "\ngrid energy at iteration 3 is")) << r.out;
  EXPECT_TRUE(contains(r.out, "FINAL grid energy at iteration 4 is")) << r.out;
  // Without the uniform look-up, E is the whole energy.
  fresh_state();
  r = run(solve_script(1.0F, 80.0F, 0.5F, 8.0F, "action: no uniform lookup\n", "action: solve, iterations=3\n"));
  EXPECT_TRUE(contains(r.out, "kt \n")) << r.out;
  EXPECT_FALSE(contains(r.out, "dif from uniform")) << r.out;
  EXPECT_EQ(state_->uniform_grid_energy, 0.0F);
}

TEST_F(PbSolveTest, RepeatedSolvesGiveTheSameBits) {
  load_atoms({{0.3F, 0.1F, -0.2F, 1.8F, 0.6F}, {2.1F, 0.4F, 0.3F, 1.6F, -0.4F}, {-1.2F, 1.5F, 0.2F, 1.7F, 0.3F}});
  const std::string script = solve_script(2.0F, 80.0F, 0.5F, 10.0F, "", "action: solve, iterations=6\n");
  ASSERT_EQ(run(script).result, 1);
  // Copied out before fresh_state and the second run, which produce the values to compare with.
  const std::vector<float> first(state_->grid.values, state_->grid.values + grid_node_count(state_->grid));
  const float energy = state_->last_grid_energy;
  fresh_state();
  ASSERT_EQ(run(script).result, 1);
  // The sizes must agree before memcmp, which reads first.size() values from the new grid.
  ASSERT_EQ(static_cast<std::size_t>(grid_node_count(state_->grid)), first.size());
  // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as different here.
  EXPECT_EQ(std::memcmp(first.data(), state_->grid.values, first.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(&energy, &state_->last_grid_energy, sizeof(float)), 0);
}

TEST_F(PbSolveTest, AnAtomWithoutRadiusShapesNoDielectric) {
  // The uncharged radius-0 atom must leave every face dielectric as it was.
  const std::vector<qel_testing::test_atom> base = {{0, 0, 0, 2.0F, 1.0F}};
  load_atoms(base);
  const std::string script = solve_script(1.0F, 80.0F, 0.5F, 8.0F, "", "action: solve, iterations=1\n");
  ASSERT_EQ(run(script).result, 1);
  const auto n = static_cast<std::size_t>(grid_node_count(state_->grid));
  // Reads 3 * n floats starting at x, one n for each of the three face directions. The maps must
  // therefore lie one after another in a single block that begins at x.
  const std::vector<float> maps(state_->level_face_maps_table[0].x, state_->level_face_maps_table[0].x + 3 * n);
  std::vector<qel_testing::test_atom> more = base;
  // Placed 1 Angstrom from the charged atom, with neither radius nor charge, so any change in the
  // maps could come only from how the dielectric is shaped.
  more.push_back({1.0F, 0.0F, 0.0F, 0.0F, 0.0F});
  load_atoms(more);
  fresh_state();
  ASSERT_EQ(run(script).result, 1);
  // The extra atom must not change the grid size either, or the two blocks of maps could not be
  // compared byte by byte.
  ASSERT_EQ(static_cast<std::size_t>(grid_node_count(state_->grid)), n);
  EXPECT_EQ(std::memcmp(maps.data(), state_->level_face_maps_table[0].x, 3 * n * sizeof(float)), 0);
}

// Half the box is 4.0, so charges at +3.5 and -3.5 lie one spacing of 0.5 inside opposite faces.
// Each of them alone is reason to warn, yet the text may appear once.
TEST_F(PbSolveTest, ChargeNextToTheBoundaryWarnsOnce) {
  // Two charges one node inside the box: both overwrite boundary values.
  load_atoms({{0, 0, 0, 2.0F, 0.5F}, {3.5F, 0, 0, 0.0F, 0.5F}, {-3.5F, 0, 0, 0.0F, 0.5F}});
  const auto r = run(solve_script(1.0F, 80.0F, 0.5F, 8.0F, "", "action: solve, iterations=1\n"));
  ASSERT_EQ(r.result, 1) << r.out;
  const std::string warning = "WARNING! grid preconditioning is overwriting boundary values!!!\n";
  const auto first = r.out.find(warning);
  EXPECT_NE(first, std::string::npos) << r.out;
  // Searches again from just past the first hit. Had there been no hit, npos + 1 wraps to 0 and
  // this search finds nothing as well, so the check above is the one that fails.
  EXPECT_EQ(r.out.find(warning, first + 1), std::string::npos);
}

// The discrete equation of the solver: at every interior node
// sum_f eps_f (phi_f - phi_p) + (7046.43 / h) q_p = 0, the boundary fixed.
// Conjugate gradients in double precision on the same face dielectrics.
std::vector<double> direct_solve(const plain_grid& grid, const level_face_maps& maps, const grid_charge_list& charges) {
  const std::int64_t nx = grid.nx;
  const std::int64_t ny = grid.ny;
  const std::int64_t nz = grid.nz;
  const std::int64_t plane = nx * ny;
  const auto n = static_cast<std::size_t>(nx * ny * nz);
  // Splits a node index into i, j and k and is true off the six outer planes. With nx = ny = 5,
  // node 88 is i = 3, j = 2, k = 3.
  auto interior = [&](std::int64_t p) {
    const std::int64_t i = p % nx, j = (p / nx) % ny, k = p / plane;
    return i > 0 && j > 0 && k > 0 && i < nx - 1 && j < ny - 1 && k < nz - 1;
  };
  // A phi over interior nodes; boundary values enter b.
  auto apply = [&](const std::vector<double>& v, std::vector<double>& out) {
    for (std::size_t u = 0; u < n; ++u) {
      const auto p = static_cast<std::int64_t>(u);
      if (!interior(p)) {
        // Boundary rows give 0, so the vectors of the iteration stay 0 there and the sums over all
        // n nodes count just the unknowns.
        out[u] = 0.0;
        continue;
      }
      // A map entry at p belongs to the face between p and its next node along that axis, so the
      // three lower faces are read at p - 1, p - nx and p - plane. The order must match nb below,
      // as both are indexed by f.
      const double faces[6] = {maps.x[p], maps.y[p], maps.z[p], maps.x[p - 1], maps.y[p - nx], maps.z[p - plane]};
      const std::int64_t nb[6] = {p + 1, p + nx, p + plane, p - 1, p - nx, p - plane};
      double sum = 0.0;
      double diagonal = 0.0;
      for (int f = 0; f < 6; ++f) {
        diagonal += faces[f];
        // A boundary neighbour still adds to the diagonal, but its product is left out here and
        // goes into b instead. That keeps the matrix symmetric, which conjugate gradients need.
        if (interior(nb[f])) sum += faces[f] * v[static_cast<std::size_t>(nb[f])];
      }
      out[u] = diagonal * v[u] - sum;
    }
  };
  std::vector<double> b(n, 0.0);
  const double k = 7046.43 / grid.spacing;
  for (int e = 0; e < charges.count; ++e) {
    // Adds rather than assigns, so two entries on the same node sum up. At h = 0.5 a unit charge
    // contributes 7046.43 / 0.5 = 14092.86. Entries must sit on interior nodes, because apply
    // gives 0 on the boundary and a residual there would never shrink.
    b[static_cast<std::size_t>(charges.entries[e].index)] += k * charges.entries[e].charge;
  }
  std::vector<double> boundary(n, 0.0);
  for (std::size_t u = 0; u < n; ++u) {
    // The fixed values are taken from the solved grid itself, so both solutions share the same
    // boundary and differ just in how the interior was found.
    if (!interior(static_cast<std::int64_t>(u))) boundary[u] = grid.values[u];
  }
  // b gains the coupling of the fixed boundary values.
  for (std::size_t u = 0; u < n; ++u) {
    const auto p = static_cast<std::int64_t>(u);
    if (!interior(p)) continue;
    const double faces[6] = {maps.x[p], maps.y[p], maps.z[p], maps.x[p - 1], maps.y[p - nx], maps.z[p - plane]};
    const std::int64_t nb[6] = {p + 1, p + nx, p + plane, p - 1, p - nx, p - plane};
    for (int f = 0; f < 6; ++f) {
      if (!interior(nb[f])) b[u] += faces[f] * boundary[static_cast<std::size_t>(nb[f])];
    }
  }
  // The start is x = 0, so the first residual and the first search direction are both b.
  std::vector<double> x(n, 0.0), r = b, d = b, ad(n);
  double rr = 0.0;
  for (double v : r) rr += v * v;
  // rr is a squared norm, so the factor 1e-24 asks for a residual 1e-12 times the starting one. If
  // b is all zero, rr > target fails at once and the divisions below are not reached.
  const double target = rr * 1e-24;
  for (int it = 0; it < 5000 && rr > target; ++it) {
    apply(d, ad);
    double dad = 0.0;
    for (std::size_t u = 0; u < n; ++u) dad += d[u] * ad[u];
    const double alpha = rr / dad;
    double next = 0.0;
    for (std::size_t u = 0; u < n; ++u) {
      x[u] += alpha * d[u];
      r[u] -= alpha * ad[u];
      next += r[u] * r[u];
    }
    // Needs the old rr in next / rr, so rr is updated only after this loop.
    for (std::size_t u = 0; u < n; ++u) d[u] = r[u] + next / rr * d[u];
    rr = next;
  }
  for (std::size_t u = 0; u < n; ++u) {
    // The iteration leaves 0 on the boundary. The fixed values are put back so that the caller can
    // compare whole grids.
    if (!interior(static_cast<std::int64_t>(u))) x[u] = boundary[u];
  }
  return x;
}

TEST_F(PbSolveTest, MultigridPotentialMatchesADirectSolve) {
  load_atoms({{0.3F, 0.1F, -0.2F, 1.8F, 0.6F}, {2.1F, 0.4F, 0.3F, 1.6F, -0.4F}, {-1.2F, 1.5F, 0.2F, 1.7F, 0.3F}});
  // With an inner dielectric of 2, the first pass is a uniform medium and the second has a jump
  // from 2 to 80.
  for (const float outer : {2.0F, 80.0F}) {
    fresh_state();
    const auto out =
        run(solve_script(2.0F, outer, 0.5F, 12.0F, "", "action: solve, convergence=0.000001, iterations=60\n"));
    ASSERT_EQ(out.result, 1) << out.out;
    const plain_grid& grid = state_->grid;
    // The direct solve uses the face dielectrics and charges that the run left at level 0. The
    // comparison thus tests the multigrid iteration, not the way atoms are turned into maps.
    const std::vector<double> exact =
        direct_solve(grid, state_->level_face_maps_table[0], state_->level_charge_arrays[0]);
    double largest = 0.0;
    double worst = 0.0;
    for (std::size_t u = 0; u < exact.size(); ++u) {
      largest = std::max(largest, std::fabs(exact[u]));
      worst = std::max(worst, std::fabs(exact[u] - static_cast<double>(grid.values[u])));
    }
    // The worst node error is measured against the largest potential anywhere on the grid, because
    // a relative error per node would blow up where the potential passes through zero.
    EXPECT_LT(worst, 2e-4 * largest) << outer << ": " << worst << " of " << largest;
  }
}

}  // namespace
