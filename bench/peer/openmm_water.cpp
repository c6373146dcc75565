// The peer program: the same water box as the engine benchmark, run by
// OpenMM's CPU platform with the same physics as far as OpenMM can state
// it, timed the same way and printed in the same table.

#include <OpenMM.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_table.h"
#include "bench/case_runner.h"
#include "bench/child_process.h"
#include "bench/machine_info.h"
#include "bench/water_box.h"
#include "bench/water_model.h"
#include "bench/water_model_nm.h"

namespace {

using Clock = std::chrono::steady_clock;
using vlt_bench::BenchOptions;

using vlt_bench::nm_units::kNmPerAngstrom;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTimeStep = 0.001;  // ps
constexpr int kVelocitySeed = 20261221;

// OpenMM takes angles in radians.
constexpr double kAngle = vlt_bench::kHydrogenAngle * kPi / 180.0;
constexpr double kHydrogenSigma = 0.1;  // nm; any value, the depth is zero

OpenMM::Vec3 nm(const vlt_bench::Point& p) {
  return {p[0] * kNmPerAngstrom, p[1] * kNmPerAngstrom, p[2] * kNmPerAngstrom};
}

// The engine tapers Lennard-Jones from 0.65 of the cutoff to the cutoff
// with the same quintic in r that OpenMM's switching function uses, and
// adds no long-range correction. It tapers the charge energies the same
// way, which OpenMM's non-bonded force has no form for: here they are cut
// at the cutoff and shifted to zero there (a reaction field with a
// dielectric of 1).
std::unique_ptr<OpenMM::NonbondedForce> nonbondedForce() {
  auto force = std::make_unique<OpenMM::NonbondedForce>();
  force->setNonbondedMethod(OpenMM::NonbondedForce::CutoffPeriodic);
  force->setCutoffDistance(vlt_bench::nm_units::kCutoff);
  force->setUseSwitchingFunction(true);
  force->setSwitchingDistance(vlt_bench::nm_units::kSwitchStart);
  force->setReactionFieldDielectric(1.0);
  force->setUseDispersionCorrection(false);
  return force;
}

// Fills an empty system in place: a system owns its forces and is not
// meant to be copied.
void buildWaterSystem(const vlt_bench::WaterBox& box, OpenMM::System& system) {
  const double edge = box.edge * kNmPerAngstrom;
  system.setDefaultPeriodicBoxVectors({edge, 0, 0}, {0, edge, 0}, {0, 0, edge});
  auto bonds = std::make_unique<OpenMM::HarmonicBondForce>();
  auto angles = std::make_unique<OpenMM::HarmonicAngleForce>();
  auto nonbonded = nonbondedForce();
  const double oxygen_epsilon = vlt_bench::nm_units::kOxygenEpsilon;
  const double oxygen_sigma = vlt_bench::nm_units::kOxygenSigma;
  for (int w = 0; w < box.waters(); ++w) {
    const int o = system.addParticle(vlt_bench::kOxygenMass);
    const int h1 = system.addParticle(vlt_bench::kHydrogenMass);
    const int h2 = system.addParticle(vlt_bench::kHydrogenMass);
    nonbonded->addParticle(vlt_bench::kOxygenCharge, oxygen_sigma, oxygen_epsilon);
    nonbonded->addParticle(vlt_bench::kHydrogenCharge, kHydrogenSigma, 0.0);
    nonbonded->addParticle(vlt_bench::kHydrogenCharge, kHydrogenSigma, 0.0);
    bonds->addBond(o, h1, vlt_bench::nm_units::kBondLength, vlt_bench::nm_units::kBondForce);
    bonds->addBond(o, h2, vlt_bench::nm_units::kBondLength, vlt_bench::nm_units::kBondForce);
    angles->addAngle(h1, o, h2, kAngle, vlt_bench::nm_units::kAngleForce);
    nonbonded->addException(o, h1, 0.0, 1.0, 0.0);
    nonbonded->addException(o, h2, 0.0, 1.0, 0.0);
    nonbonded->addException(h1, h2, 0.0, 1.0, 0.0);
  }
  // The system owns its forces.
  system.addForce(bonds.release());
  system.addForce(angles.release());
  system.addForce(nonbonded.release());
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

vlt_bench::BenchRow timePeer(const BenchOptions& options, int waters, int threads) {
  const vlt_bench::WaterBox box = vlt_bench::buildWaterBox(waters);
  OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory());
  OpenMM::System system;
  buildWaterSystem(box, system);
  OpenMM::VerletIntegrator integrator(kTimeStep);
  OpenMM::Platform& platform = OpenMM::Platform::getPlatformByName("CPU");
  const std::map<std::string, std::string> properties = {{"Threads", std::to_string(threads)}};
  OpenMM::Context context(system, integrator, platform, properties);
  std::vector<OpenMM::Vec3> positions;
  positions.reserve(box.positions.size());
  for (const vlt_bench::Point& p : box.positions) positions.push_back(nm(p));
  context.setPositions(positions);
  context.setVelocitiesToTemperature(vlt_bench::kTemperature, kVelocitySeed);

  integrator.step(options.warmup);
  vlt_bench::BenchRow row;
  row.waters = waters;
  row.threads = threads;
  row.atoms = box.atoms();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < options.calls; ++i) context.getState(OpenMM::State::Energy | OpenMM::State::Forces);
  row.gradient_ms = millisecondsSince(start) / options.calls;
  start = Clock::now();
  const double cpu_start = vlt_bench::processCpuMilliseconds();
  integrator.step(options.steps);
  // The steps may run ahead of the host; a state read waits for them.
  context.getState(OpenMM::State::Positions);
  row.step_ms = millisecondsSince(start) / options.steps;
  row.step_cpu_ms = (vlt_bench::processCpuMilliseconds() - cpu_start) / options.steps;
  row.peak_kb = vlt_bench::peakResidentKb();
  return row;
}

int runParent(const BenchOptions& options) {
  vlt_bench::printMachine(stdout);
  std::printf("peer (OpenMM %s, CPU platform): %d warm-up steps, then %d energy+force calls and %d steps of 1 fs\n\n",
              OpenMM::Platform::getOpenMMVersion().c_str(), options.warmup, options.calls, options.steps);
  std::fflush(stdout);
  const std::string self = vlt_bench::ownExecutable();
  std::vector<vlt_bench::TableEntry> entries;
  for (const int waters : options.sizes) {
    for (const int threads : vlt_bench::threadCounts(options, vlt_bench::coreCount())) {
      vlt_bench::TableEntry entry;
      entry.waters = waters;
      entry.threads = threads;
      entry.peer = vlt_bench::runCase(self, options, waters, threads);
      entries.push_back(std::move(entry));
    }
  }
  vlt_bench::printTable(stdout, entries);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vlt_bench::benchMain(argc, argv, "vlt_peer_bench", runParent, timePeer);
}
