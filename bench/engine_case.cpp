/*
 * Prepares an engine on a generated water box in a scratch directory and measures it in phases
 * along one trajectory: warm-up steps, repeated gradient calls, timed steps, then further steps
 * that only count atom pairs. The phases share one Engine and a running step number, so each
 * starts from the state the one before it left. The engine's timers and counters run on across
 * phases, so the timed steps are charged with differences between two readings. The same
 * preparation, with no steps after it, yields the start velocities.
 */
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
  // The product of the three edges is the volume only because the water box has right angles.
  e.bath_settings.volume = cell.length[0] * cell.length[1] * cell.length[2];
  e.bath_settings.volume_velocity = 0.0;
  vlt::engine::mdinit(e);
  vlt::engine::shakeup(e);
  // The second value is half the squared step, not the square of the half step: for 0.001 they are
  // 0.0005 and 5e-7, where squaring the first would give 2.5e-7.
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
  // Atoms are numbered from 1, so the array has one entry more than there are atoms. It is
  // allocated before the clock starts and reused by the calls, which keeps the allocation out of
  // the mean.
  std::vector<vlt::engine::Vector3> derivs(static_cast<std::size_t>(e.atom_coordinates.count) + 1);
  double energy = 0.0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) vlt::engine::gradient(e, energy, derivs);
  return millisecondsSince(start) / calls;
}

// The engine of one case, prepared in a scratch directory of its own that
// is the working directory while it lives (the engine reads and writes
// there by plain file names).
class PreparedEngine {
 public:
  // The starting directory is recorded before the switch, and the input is written before the
  // engine is made, because prepare opens it by plain name. The switch affects the whole process,
  // so relative paths used elsewhere resolve in the scratch directory meanwhile.
  PreparedEngine(const WaterBox& box, int threads)
      : run_directory_("vlt-engine-bench"),
        home_(std::filesystem::current_path()),
        host_(run_directory_.path() / "water.log") {
    writeEngineInput(box, run_directory_.path(), "water");
    std::filesystem::current_path(run_directory_.path());
    engine_ = vlt::engine::makeEngine(host_);
    prepare(*engine_, threads);
  }
  ~PreparedEngine() {
    // The engine goes first, while the scratch directory is still current. Home is restored before
    // the members are destroyed, so the process has left the directory by the time run_directory_
    // ends. The error_code overload keeps a failed switch from throwing out of the destructor.
    engine_.reset();
    std::error_code ignored;
    std::filesystem::current_path(home_, ignored);
  }
  PreparedEngine(const PreparedEngine&) = delete;
  PreparedEngine& operator=(const PreparedEngine&) = delete;

  Engine& engine() { return *engine_; }

 private:
  // Declaration order matters: host_ is built from run_directory_'s path, and engine_, made from
  // host_, comes last so that it is destroyed before it.
  ScratchDirectory run_directory_;
  std::filesystem::path home_;
  QuietHost host_;
  std::unique_ptr<Engine> engine_;
};

// Of the atom pairs the kernel computed in steps first+1 .. first+count,
// the fraction within the cutoff; -1 when it computed none.
double insideFraction(Engine& e, int first, int count) {
  // Counts are pooled before dividing, so steps with more pairs weigh more: 80 of 100 and then 90
  // of 300 give 170/400 = 0.425, not the mean of 0.8 and 0.3.
  vlt::engine::ClusterPairCounts sum;
  for (int step = first; step < first + count; ++step) {
    // Here step is the number of steps already done, so this call runs step + 1 alone and the
    // counts are read after each one.
    runSteps(e, step, 1);
    const vlt::engine::ClusterPairCounts counts = vlt::engine::fastPathPairCounts(e);
    sum.computed += counts.computed;
    sum.inside += counts.inside;
  }
  return sum.computed > 0 ? sum.insideFraction() : -1.0;
}

}  // namespace

// Both options.steps and options.calls must be positive, since the totals are divided by them.
BenchRow timeEngine(const BenchOptions& options, int waters, int threads) {
  const WaterBox box = buildWaterBox(waters);
  PreparedEngine prepared(box, threads);
  Engine& e = prepared.engine();
  const int total_steps = options.warmup + options.steps + kCountedSteps;
  e.md_run_state.run_steps = total_steps;
  e.md_run_state.save_interval = total_steps + 1;

  runSteps(e, 0, options.warmup);
  BenchRow row;
  row.waters = waters;
  row.threads = threads;
  row.atoms = e.atom_coordinates.count;
  row.gradient_ms = gradientMilliseconds(e, options.calls);
  // These starting values are read after the gradient calls, so the rebuilds, CPU time and stage
  // seconds those calls used stay out of the per-step figures.
  const int rebuilds_before = vlt::engine::candidateListRebuilds(e);
  const Clock::time_point start = Clock::now();
  const double cpu_start = processCpuMilliseconds();
  // Taken as a copy, because the engine goes on adding to stage_seconds; the reference further
  // down reads the same member after the steps.
  const vlt::engine::PairStageSeconds stages_start = e.pair_search.stage_seconds;
  runSteps(e, options.warmup, options.steps);
  row.step_ms = millisecondsSince(start) / options.steps;
  // CPU time adds up all threads, so it can exceed the wall time: four threads busy throughout a
  // 10 ms step give about 40 ms.
  row.step_cpu_ms = (processCpuMilliseconds() - cpu_start) / options.steps;
  const vlt::engine::PairStageSeconds& stages = e.pair_search.stage_seconds;
  // Turns seconds over the whole stretch into milliseconds per step: with 200 steps the factor is
  // 5, so 0.4 s becomes 2 ms.
  const double per_step_ms = 1000.0 / options.steps;
  row.search_ms = (stages.search - stages_start.search) * per_step_ms;
  row.arithmetic_ms = (stages.arithmetic - stages_start.arithmetic) * per_step_ms;
  row.sums_ms = (stages.sums - stages_start.sums) * per_step_ms;
  row.rebuilds = vlt::engine::candidateListRebuilds(e) - rebuilds_before;
  // Comes after the timings and the rebuild count have been taken, so reading the pair counts step
  // by step costs them nothing.
  row.inside = insideFraction(e, options.warmup + options.steps, kCountedSteps);
  vlt::engine::final(e);
  // The peak belongs to the process, not to this case, so anything larger that ran earlier in the
  // same process would show here.
  row.peak_kb = peakResidentKb();
  return row;
}

std::vector<Point> startVelocities(const WaterBox& box) {
  // The start velocities do not depend on the thread count.
  PreparedEngine prepared(box, 1);
  const Engine& e = prepared.engine();
  const auto& velocity = e.motion_arrays.velocity;
  std::vector<Point> velocities;
  velocities.reserve(box.positions.size());
  // Shifts from the engine's numbering from 1 to the box's from 0: entry 1 becomes element 0.
  for (int i = 1; i <= e.atom_coordinates.count; ++i) velocities.push_back(velocity[static_cast<std::size_t>(i)]);
  return velocities;
}

}  // namespace vlt_bench
