#pragma once
// Times the engine on one water box with one thread count, in this process.

#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_row.h"
#include "bench/water_box.h"

namespace vlt_bench {

BenchRow timeEngine(const BenchOptions& options, int waters, int threads);

// The velocities a timed case starts from, Angstrom/ps, one per atom of the
// box in its order: the engine draws them when it prepares the run, and a
// peer given the same box starts from them too.
std::vector<Point> startVelocities(const WaterBox& box);

}  // namespace vlt_bench
