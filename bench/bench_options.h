#pragma once
// What a benchmark run covers, from its command line:
//   --sizes 1000,4000  --threads 1,8  --steps 100  --calls 15  --warmup 5  --rounds 3
// and, for the process that times one case, --child (one size, one count)
// with --gromacs PATH when that case is the gmx_d peer's.

#include <string>
#include <vector>

namespace vlt_bench {

struct BenchOptions {
  std::vector<int> sizes{1000, 4000, 10000};  // waters
  std::vector<int> threads;                   // empty: 1, 2, 4, 8 and all cores
  int steps = 100;                            // timed dynamics steps
  int calls = 15;                             // timed energy and gradient evaluations
  int warmup = 5;                             // untimed steps first
  int rounds = 3;                             // each case timed this often, the programs taking turns
  bool child = false;
  std::string gromacs;                        // a child's gmx_d: it times the peer instead
};

// Throws std::invalid_argument with a usage text for an unknown or bad option.
BenchOptions parseOptions(int argc, char** argv);

// The thread counts to time: those asked for (0 = all cores), or the
// defaults, without counts above the core count and without repeats.
std::vector<int> threadCounts(const BenchOptions& options, int cores);

// The arguments that make a child time one size and thread count.
std::vector<std::string> childArguments(const BenchOptions& options, int waters, int threads);

}  // namespace vlt_bench
