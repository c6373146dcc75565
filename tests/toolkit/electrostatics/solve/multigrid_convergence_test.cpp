// The multigrid solve on sharp and smooth dielectric surfaces: on ions and
// small organic-like molecules, every dielectric model converges to its stop
// rule wherever the lattice lies, to a potential that solves the discrete
// equation; and a solve whose V-cycles diverge ends the run as a failure
// instead of handing on its energy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "tests/toolkit/electrostatics/synthetic_molecules.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace {

using qel_testing::contains;
using qel_testing::PbSolveTest;
using qel_testing::solve_script;
using qel_testing::SyntheticMolecule;
using qel_testing::test_atom;

// Room for every molecule below with its probe-enlarged atoms.
constexpr float kBoxEdge = 20.0F;
constexpr int kIterationCap = 200;
const std::string kSolve =
    "action: solve, convergence=0.0001, iterations=" + std::to_string(kIterationCap) + "\n";

// The end of a run's output, where a failing check finds the last cycles.
std::string tail(const std::string& out) { return out.substr(out.size() > 800 ? out.size() - 800 : 0); }

// ||r|| / ||b|| over the interior of grid 0 for the equation the solver
// discretises: r_p = sum_f eps_f (phi_f - phi_p) + K q_p, b_p = K q_p. A
// solve that stopped short, or on a number the cycles merely oscillate
// about, leaves a residual near the size of b.
double relative_residual(const vlt::toolkit::qel_run_state& s) {
  const plain_grid& g = s.grid;
  const level_face_maps& m = s.level_face_maps_table[0];
  const std::int64_t nx = g.nx;
  const std::int64_t plane = nx * g.ny;
  std::vector<double> source(static_cast<std::size_t>(plane * g.nz), 0.0);
  const grid_charge_list& charges = s.level_charge_arrays[0];
  const double k = vlt::toolkit::kGridChargeConstant / g.spacing;
  for (int e = 0; e < charges.count; ++e)
    source[static_cast<std::size_t>(charges.entries[e].index)] += k * charges.entries[e].charge;
  double residual = 0.0;
  double norm = 0.0;
  const float* phi = g.values;
  for (std::int64_t z = 1; z < g.nz - 1; ++z)
    for (std::int64_t y = 1; y < g.ny - 1; ++y)
      for (std::int64_t x = 1; x < nx - 1; ++x) {
        const std::int64_t p = x + nx * y + plane * z;
        const double faces[6] = {m.x[p], m.y[p], m.z[p], m.x[p - 1], m.y[p - nx], m.z[p - plane]};
        const std::int64_t next[6] = {p + 1, p + nx, p + plane, p - 1, p - nx, p - plane};
        double r = source[static_cast<std::size_t>(p)];
        for (int f = 0; f < 6; ++f) r += faces[f] * (static_cast<double>(phi[next[f]]) - phi[p]);
        residual += r * r;
        norm += source[static_cast<std::size_t>(p)] * source[static_cast<std::size_t>(p)];
      }
  return std::sqrt(residual / norm);
}

struct Molecule {
  const char* name;
  std::vector<test_atom> atoms;
};

// side^3 united-atom ethanols (CH3, CH2, O, H) 5 Angstrom apart, centred on
// the origin: many strong, closely packed charges on small radii.
std::vector<test_atom> ethanol_cluster(int side) {
  const test_atom shape[4] = {{0.0F, 0.0F, 0.0F, 1.7F, 0.0F},
                              {1.53F, 0.0F, 0.0F, 1.7F, 0.265F},
                              {2.01F, 1.35F, 0.0F, 1.6F, -0.7F},
                              {2.97F, 1.36F, 0.1F, 1.2F, 0.435F}};
  const float middle = 0.5F * (5.0F * static_cast<float>(side - 1) + 2.97F);
  std::vector<test_atom> atoms;
  for (int m = 0; m < side * side * side; ++m)
    for (const test_atom& a : shape) {
      test_atom placed = a;
      placed.x += 5.0F * static_cast<float>(m % side) - middle;
      placed.y += 5.0F * static_cast<float>((m / side) % side) - middle;
      placed.z += 5.0F * static_cast<float>(m / (side * side)) - middle;
      atoms.push_back(placed);
    }
  return atoms;
}

std::vector<Molecule> molecules() {
  return {
      {"Born ion", {{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}}},
      {"dipole pair", {{-1.4F, 0.2F, 0.1F, 1.7F, 0.5F}, {1.3F, -0.2F, 0.0F, 1.6F, -0.5F}}},
      {"18 atoms", SyntheticMolecule::build(2, 8)},
      {"39 atoms", SyntheticMolecule::build(3, 18)},
      {"55 atoms", SyntheticMolecule::build(4, 24)},
  };
}

struct Model {
  const char* line;
  // How far E - Eu may move as the lattice shifts under the molecule, as a
  // share of it, at 0.5 and at 0.25 Angstrom: a sharp surface is resolved to
  // a spacing, the Gaussian density is smooth.
  double shift_tolerance[2];
};

const Model kModels[] = {
    {"dielectric model: vanderwaals, smoothing=discrete\n", {0.1, 0.05}},
    {"dielectric model: vanderwaals, smoothing=harmonic\n", {0.1, 0.05}},
    {"dielectric model: accessible, probe=1.4, smoothing=discrete\n", {0.1, 0.05}},
    {"dielectric model: accessible, probe=1.4, smoothing=harmonic\n", {0.1, 0.05}},
    {"dielectric model: molecular, probe=1.4\n", {0.1, 0.05}},
    {"dielectric model: gaussian\n", {0.03, 0.02}},
};

// Lattice shifts in spacings, along a direction off every axis and diagonal.
constexpr float kShifts[] = {0.0F, 0.35F, 0.7F};
constexpr float kShiftDirection[3] = {1.0F, 0.7F, 0.4F};

class MultigridConvergenceTest : public PbSolveTest {
 protected:
  // E - Eu of one solve with the grid centre moved by shift spacings; every
  // solve must meet the energy stop rule well before the cap, on a
  // potential that solves the discrete equation.
  double converged_energy(const Model& model, float spacing, float shift, float edge) {
    fresh_state();
    const float centre[3] = {shift * spacing * kShiftDirection[0], shift * spacing * kShiftDirection[1],
                             shift * spacing * kShiftDirection[2]};
    vq_set_qel_explicit_grid_center(centre, qel_);
    const auto r = run(solve_script(1.0F, 80.0F, spacing, edge, model.line, kSolve));
    SCOPED_TRACE(shift);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(contains(r.out, "convergence criteria by grid energy met after")) << tail(r.out);
    EXPECT_FALSE(contains(r.out, "grid energy at iteration 40 is"));
    EXPECT_LT(relative_residual(*state_), 1e-3);
    return reaction_energy();
  }

  void expect_converged_at_every_shift(const Molecule& molecule, const Model& model, float spacing,
                                       float edge = kBoxEdge) {
    SCOPED_TRACE(std::string(molecule.name) + ", " + model.line + " at " + std::to_string(spacing));
    load_atoms(molecule.atoms);
    std::vector<double> energies;
    for (const float shift : kShifts) energies.push_back(converged_energy(model, spacing, shift, edge));
    double mean = 0.0;
    for (const double e : energies) mean += e / static_cast<double>(energies.size());
    const double tolerance = model.shift_tolerance[spacing < 0.4F ? 1 : 0] * std::fabs(mean);
    for (const double e : energies) EXPECT_NEAR(e, mean, tolerance);
    EXPECT_LT(mean, 0.0);  // a solvent of higher dielectric always lowers the energy
  }
};

TEST_F(MultigridConvergenceTest, EveryModelConvergesWhereverTheLatticeLies) {
  for (const Molecule& molecule : molecules())
    for (const Model& model : kModels) expect_converged_at_every_shift(molecule, model, 0.5F);
}

TEST_F(MultigridConvergenceTest, SolvesConvergeOnTheFinerLatticeToo) {
  const std::vector<Molecule> all = molecules();
  const Molecule& small = all[2];
  const Molecule& mid = all[3];
  expect_converged_at_every_shift(small, kModels[0], 0.25F);
  expect_converged_at_every_shift(small, kModels[2], 0.25F);
  expect_converged_at_every_shift(mid, kModels[0], 0.25F);
  expect_converged_at_every_shift(mid, kModels[5], 0.25F);
}

// The engine's term: the forces macro with its default Gaussian model on a
// grid of 1 Angstrom, where the density changes within a spacing and the
// faces are as sharp as a surface model's.
TEST_F(MultigridConvergenceTest, TheForcesMacroConvergesOnACoarseGridAroundAPackedCluster) {
  const int molecule = qel_testing::make_molecule(ethanol_cluster(4));
  ASSERT_EQ(vq_set_qel_molecule(molecule, qel_), 1);
  vq_set_qel_grid_spacing(1.0F, qel_);
  vq_set_qel_grid_energy_convergence(0.05F, qel_);
  std::vector<float> energies;
  for (const float shift : kShifts) {
    SCOPED_TRACE(shift);
    const float centre[3] = {-1.5F + shift * kShiftDirection[0], -1.5F + shift * kShiftDirection[1],
                             -1.5F + shift * kShiftDirection[2]};
    vq_set_qel_explicit_grid_center(centre, qel_);
    int result = 0;
    const std::string out = vlt_test::printed([&] { result = vq_run_qel("forces", qel_); });
    ASSERT_EQ(result, 1) << tail(out);
    EXPECT_TRUE(contains(out, "convergence criteria by grid energy met after")) << tail(out);
    float energy = 0.0F;
    ASSERT_EQ(vq_get_qel_solvation_energy_element(&energy, vq_get_qel_solvation_energy_count(qel_) - 1, qel_), 1);
    energies.push_back(energy);
  }
  const float mean = (energies[0] + energies[1] + energies[2]) / 3.0F;
  EXPECT_LT(mean, 0.0F);
  for (const float e : energies) EXPECT_NEAR(e, mean, 0.1F * std::fabs(mean));
  vq_delete_molecule(molecule);
}

// The loop itself, on a hierarchy whose coarse operator is made five times
// too weak: every coarse correction is five times too large, so the smooth
// part of the error is multiplied by about -4 per V-cycle.
TEST_F(MultigridConvergenceTest, ASolveWhoseEnergyChangeKeepsGrowingStopsAsAFailure) {
  load_atoms(molecules()[3].atoms);
  ASSERT_EQ(run(solve_script(1.0F, 80.0F, 0.5F, kBoxEdge, kModels[0].line,
                             "action: solve, convergence=0.0001, iterations=1\n"))
                .result,
            1);
  for (int l = 1; l < state_->level_count; ++l) {
    const level_face_maps& maps = state_->level_face_maps_table[static_cast<std::size_t>(l)];
    const plain_grid& grid = vlt::toolkit::level_grid(*state_, l);
    const auto n = static_cast<std::size_t>(vlt::toolkit::grid_node_count(grid));
    for (std::size_t p = 0; p < n; ++p) {
      maps.x[p] *= 0.2F;
      maps.y[p] *= 0.2F;
      maps.z[p] *= 0.2F;
      maps.diagonal[p] *= 0.2F;
      maps.inverse_diagonal[p] *= 5.0F;
    }
  }
  state_->max_iterations = kIterationCap;
  const int errors = error_count();
  vlt::toolkit::LoopOutcome outcome;
  const std::string out = vlt_test::printed([&] { outcome = vlt::toolkit::run_multigrid_loop(qel_, *state_); });
  EXPECT_FALSE(outcome.solved);
  EXPECT_LT(outcome.iterations, 20) << out;
  EXPECT_TRUE(contains(out, "grid energy change grew for 5 V-cycles in a row, to ")) << out;
  EXPECT_TRUE(contains(out, "the multigrid solve diverges; run stopped\n")) << out;
  EXPECT_FALSE(contains(out, "FINAL grid energy")) << out;
  EXPECT_EQ(error_count(), errors + 1);
}

// Charges beyond any physical size: one that is not a number leaves the
// reference energy undefined, one of 1e30 overflows the grid energy. The
// solve's energy is then no number and must end the run with result 0.
TEST_F(MultigridConvergenceTest, ANonFiniteEnergyEndsTheRunWithResultZero) {
  for (const float charge : {std::numeric_limits<float>::quiet_NaN(), 1e30F}) {
    SCOPED_TRACE(charge);
    std::vector<test_atom> atoms = molecules()[1].atoms;
    atoms[0].charge = charge;
    load_atoms(atoms);
    fresh_state();
    const auto r = run(solve_script(1.0F, 80.0F, 0.5F, kBoxEdge, kModels[0].line, kSolve));
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(contains(r.out, "energy at iteration 1 is not finite: grid energy ")) << r.out;
    EXPECT_TRUE(contains(r.out, " kt\nthe solve's energy is not finite; run stopped\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "FINAL grid energy")) << r.out;
  }
}

}  // namespace
