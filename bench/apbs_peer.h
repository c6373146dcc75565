#pragma once
// APBS as the peer of the toolkit's solve: the same system written as a PQR
// file, a multigrid input file written here for it, and the solvation energy
// read back from its output. APBS runs in a scratch directory of its own,
// through an argument vector.

#include <optional>
#include <span>
#include <string>

#include "bench/synthetic_protein.h"

namespace vlt_bench {

inline constexpr const char* kApbsDebianPackage = "apbs";

struct ApbsRun {
  bool solved = false;
  int dimension = 0;          // grid points on each axis
  int threads = 1;            // OpenMP threads
  double seconds = 0.0;       // wall time of the whole run: both solves and set-up
  long peak_kb = 0;           // peak resident memory of the apbs process
  double solvation_kt = 0.0;  // exterior 80 minus exterior 1, kT at 298.15 K
  std::string failure;        // why it did not solve
};

// The apbs executable on PATH, when there is one.
std::optional<std::string> findApbs();

// The grid size APBS's multigrid takes (32 c + 1 points at its default four
// levels) nearest to points.
int apbsDimension(int points);

// threads goes to OMP_NUM_THREADS.
ApbsRun runApbs(const std::string& program, std::span<const PbAtom> atoms, int dimension, float spacing,
                int threads);

}  // namespace vlt_bench
