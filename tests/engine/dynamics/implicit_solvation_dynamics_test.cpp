// Constant-energy dynamics in implicit solvent: the forces of the
// generalized-Born term, Born radii included, are the gradient of its
// energy, so velocity Verlet conserves the total to second order in the
// step.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/verlet_integrators.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Vector3;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr int kAtoms = 7;

// Two flexible TIP3P waters (oxygen, then its hydrogens) and a sodium ion
// beside the first, each a little off its ideal geometry.
constexpr std::array<Vector3, kAtoms> kPositions = {{
    {0.0, 0.0, 0.0},
    {0.80, 0.60, 0.05},
    {-0.78, 0.58, -0.02},
    {3.0, 0.2, 0.1},
    {3.55, 0.95, 0.0},
    {3.60, -0.55, 0.15},
    {-1.0, -2.5, 0.6},
}};
// Parallel to kPositions: 6 for the oxygens, 7 for the hydrogens and 8 for the sodium ion, so the
// two tables must be reordered together.
constexpr std::array<int, kAtoms> kTypes = {6, 7, 7, 6, 7, 7, 8};

// Collects one potential plus kinetic sum and one kinetic energy per call of the hook. run clears
// both lists, so they hold the samples of a single trajectory.
class EnergySampler : public vlt_test::RecordingHost {
 public:
  void StatisticsHook(double& potential, double& kinetic, double&, double&) override {
    totals.push_back(potential + kinetic);
    kinetics.push_back(kinetic);
  }
  std::vector<double> totals;
  std::vector<double> kinetics;
};

// Root mean square deviation from the mean, so a constant offset in the energy drops out: {1, 3}
// gives 1. The list must not be empty, or the division by its size yields NaN.
double rms(const std::vector<double>& values) {
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double square = 0.0;
  for (double v : values) square += (v - mean) * (v - mean);
  return std::sqrt(square / static_cast<double>(values.size()));
}

class ImplicitSolvationDynamicsTest : public vlt_test::EngineFixture {
 protected:
  // Builds a new engine at each call, so that the runs with the two step sizes start from the same
  // positions and velocities and differ in dt alone.
  void prepare() {
    engine_ = vlt::engine::makeEngine(sampler_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    std::vector<vlt_test::Bond> bonds;
    vlt_test::addWater(bonds, 1);
    vlt_test::addWater(bonds, 4);
    vlt_test::connect(e(), kAtoms, bonds);
    auto& c = e().atom_coordinates;
    for (int i = 1; i <= kAtoms; ++i) {
      c.type[at(i)] = kTypes[at(i - 1)];
      c.x[at(i)] = kPositions[at(i - 1)][0];
      c.y[at(i)] = kPositions[at(i - 1)][1];
      c.z[at(i)] = kPositions[at(i - 1)][2];
    }
    vlt_test::setSharedKeys(e(), {"SOLVATE HCT"});
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    openLog();
    e().md_run_state.save_interval = 1000000;
    e().md_run_state.run_steps = 1000000;
    startMotion();
  }

  // Velocities of about room temperature without net momentum, then the
  // accelerations of the start.
  void startMotion() {
    auto& m = e().motion_arrays;
    const auto& mass = e().atom_identities.mass;
    // The fixed seed repeats the same velocities at each call.
    unsigned state = 11u;
    Vector3 momentum{};
    double total_mass = 0.0;
    for (int i = 1; i <= kAtoms; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        state = state * 1103515245u + 12345u;
        // The remainder runs from 0 to 2000, which maps to -4 through 4: 0 gives -4, 1000 gives 0.
        m.velocity[at(i)][k] = (static_cast<double>((state >> 8) % 2001u) / 1000.0 - 1.0) * 4.0;
        momentum[k] += mass[at(i)] * m.velocity[at(i)][k];
      }
      total_mass += mass[at(i)];
    }
    for (int i = 1; i <= kAtoms; ++i) {
      // Subtracting the velocity of the centre of mass leaves the sum of m v at P - M (P / M) = 0.
      for (std::size_t k = 0; k < 3; ++k) m.velocity[at(i)][k] -= momentum[k] / total_mass;
    }
    std::vector<Vector3> derivs(at(kAtoms + 1));
    double energy = 0.0;
    vlt::engine::gradient(e(), energy, derivs);
    for (int i = 1; i <= kAtoms; ++i) {
      // Minus the gradient over the mass, since the first velocity Verlet step needs the
      // accelerations that belong to the starting positions.
      for (std::size_t k = 0; k < 3; ++k) m.acceleration[at(i)][k] = -418.4 * derivs[at(i)][k] / mass[at(i)];
    }
  }

  void run(int steps, double dt) {
    sampler_.totals.clear();
    sampler_.kinetics.clear();
    for (int step = 1; step <= steps; ++step) {
      e().md_run_state.current_step = step;
      vlt::engine::verlet(e(), dt, 0.5 * dt, 0.5 * dt * dt);
    }
  }

  EnergySampler sampler_;
};

TEST_F(ImplicitSolvationDynamicsTest, ConstantEnergyRunWithHctConservesEnergyToSecondOrderInTheStep) {
  constexpr double kTime = 0.1;  // ps
  const std::array<double, 2> steps = {0.0005, 0.00025};
  std::array<double, 2> fluctuation{};
  for (std::size_t k = 0; k < steps.size(); ++k) {
    prepare();
    ASSERT_EQ(e().potential_switches.born, 1);
    // Rounded, because 0.1 / 0.0005 need not come out as exactly 200 and a plain cast would drop a
    // step if it fell just below.
    run(static_cast<int>(std::lround(kTime / steps[k])), steps[k]);
    // The solvation term took part, with its Born radii moving.
    ASSERT_LT(e().energy_components.slot[vlt::engine::slot::solvation], -50.0);
    fluctuation[k] = rms(sampler_.totals);
    EXPECT_LT(fluctuation[k], 0.02 * rms(sampler_.kinetics)) << "dt " << steps[k];
  }
  // Halving the step divides a second-order error by about 4, so the ratio must lie between 3 and
  // 5; a first-order error would give about 2.
  EXPECT_GT(fluctuation[0] / fluctuation[1], 3.0);
  EXPECT_LT(fluctuation[0] / fluctuation[1], 5.0);
}

}  // namespace
