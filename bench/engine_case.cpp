#include "bench/engine_case.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/machine_info.h"
#include "bench/quiet_host.h"
#include "bench/scratch_directory.h"
#include "bench/water_box.h"
#include "bench/water_model.h"
#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/cluster_pair_lists.h"
#include "engine/dynamics/dynamics_init.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/multicanonical.h"
#include "engine/dynamics/nonbonded_fast_path.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/verlet_integrators.h"
#include "engine/setup/coordinate_file.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"

namespace vlt_bench {
namespace {

using Clock = std::chrono::steady_clock;
using vlt::engine::Engine;

constexpr double kTimeStep = 0.001;  // ps
// Untimed steps over which the pairs are counted: about the lists'
// lifetime, so that the count covers lists fresh and old.
constexpr int kCountedSteps = vlt::engine::kListEvaluations;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// As a dynamics run prepares the engine, with fresh velocities at the
// bath temperature.
void prepare(Engine& e, int threads) {
  vlt::engine::initial(e, "water.log");
  vlt::engine::getxyz(e, "water.xyz");
  e.frame_texts.header.assign(std::string(vlt::kFrameHeaderLength, ' '));
  vlt::engine::kdeltag(e);
  vlt::engine::kmcanon(e);
  vlt::engine::mechanic(e);
  e.pair_search.threads.requested = threads;
  const vlt::engine::PeriodicBox& cell = e.periodic_box;
  e.bath_settings.target_temperature = kTemperature;
  e.bath_settings.volume = cell.length[0] * cell.length[1] * cell.length[2];
  e.bath_settings.volume_velocity = 0.0;
  vlt::engine::mdinit(e);
  vlt::engine::shakeup(e);
  e.integrator_settings.half_step = 0.5 * kTimeStep;
  e.integrator_settings.half_step_squared = 0.5 * kTimeStep * kTimeStep;
}

// Steps first+1 .. first+count; the save interval lies beyond the run, so
// no frame is written.
void runSteps(Engine& e, int first, int count) {
  const double half_step = e.integrator_settings.half_step;
  const double half_step_squared = e.integrator_settings.half_step_squared;
  for (int step = first + 1; step <= first + count; ++step) {
    e.md_run_state.current_step = step;
    vlt::engine::verlet(e, kTimeStep, half_step, half_step_squared);
  }
}

double gradientMilliseconds(Engine& e, int calls) {
  std::vector<vlt::engine::Vector3> derivs(static_cast<std::size_t>(e.atom_coordinates.count) + 1);
  double energy = 0.0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) vlt::engine::gradient(e, energy, derivs);
  return millisecondsSince(start) / calls;
}

// Of the atom pairs the kernel computed in steps first+1 .. first+count,
// the fraction within the cutoff; -1 when it computed none.
double insideFraction(Engine& e, int first, int count) {
  vlt::engine::ClusterPairCounts sum;
  for (int step = first; step < first + count; ++step) {
    runSteps(e, step, 1);
    const vlt::engine::ClusterPairCounts counts = vlt::engine::fastPathPairCounts(e);
    sum.computed += counts.computed;
    sum.inside += counts.inside;
  }
  return sum.computed > 0 ? sum.insideFraction() : -1.0;
}

}  // namespace

BenchRow timeEngine(const BenchOptions& options, int waters, int threads) {
  const WaterBox box = buildWaterBox(waters);
  ScratchDirectory run_directory("vlt-engine-bench");
  writeEngineInput(box, run_directory.path(), "water");
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(run_directory.path());

  QuietHost host(run_directory.path() / "water.log");
  const std::unique_ptr<Engine> engine = vlt::engine::makeEngine(host);
  Engine& e = *engine;
  prepare(e, threads);
  const int total_steps = options.warmup + options.steps + kCountedSteps;
  e.md_run_state.run_steps = total_steps;
  e.md_run_state.save_interval = total_steps + 1;

  runSteps(e, 0, options.warmup);
  BenchRow row;
  row.waters = waters;
  row.threads = threads;
  row.atoms = e.atom_coordinates.count;
  row.gradient_ms = gradientMilliseconds(e, options.calls);
  const int rebuilds_before = vlt::engine::candidateListRebuilds(e);
  const Clock::time_point start = Clock::now();
  const double cpu_start = processCpuMilliseconds();
  const vlt::engine::PairStageSeconds stages_start = e.pair_search.stage_seconds;
  runSteps(e, options.warmup, options.steps);
  row.step_ms = millisecondsSince(start) / options.steps;
  row.step_cpu_ms = (processCpuMilliseconds() - cpu_start) / options.steps;
  const vlt::engine::PairStageSeconds& stages = e.pair_search.stage_seconds;
  const double per_step_ms = 1000.0 / options.steps;
  row.search_ms = (stages.search - stages_start.search) * per_step_ms;
  row.arithmetic_ms = (stages.arithmetic - stages_start.arithmetic) * per_step_ms;
  row.sums_ms = (stages.sums - stages_start.sums) * per_step_ms;
  row.rebuilds = vlt::engine::candidateListRebuilds(e) - rebuilds_before;
  row.inside = insideFraction(e, options.warmup + options.steps, kCountedSteps);
  vlt::engine::final(e);
  row.peak_kb = peakResidentKb();
  std::filesystem::current_path(home);
  return row;
}

}  // namespace vlt_bench
