#pragma once
// Times the engine on one water box with one thread count, in this process.

#include "bench/bench_options.h"
#include "bench/bench_row.h"

namespace vlt_bench {

BenchRow timeEngine(const BenchOptions& options, int waters, int threads);

}  // namespace vlt_bench
