#pragma once
// GROMACS in double precision (gmx_d) as a peer of the core: the core's
// water box and start velocities written as GROMACS input, grompp and
// mdrun run in a scratch directory of their own through argument vectors,
// and the speed read back from mdrun's log.

#include <span>
#include <string>

#include "bench/bench_options.h"
#include "bench/bench_row.h"
#include "bench/water_box.h"

namespace vlt_bench {

inline constexpr const char* kGromacsProgram = "gmx_d";
inline constexpr const char* kGromacsDebianPackage = "gromacs";

// Runs options.warmup + options.steps steps of the box on threads OpenMP
// threads of one rank; velocities in Angstrom/ps. Throws std::runtime_error
// with GROMACS's own fatal error text when grompp or mdrun fails.
BenchRow timeGromacs(const std::string& program, const BenchOptions& options, const WaterBox& box,
                     std::span<const Point> velocities, int threads);

}  // namespace vlt_bench
