#pragma once
// Drives the toolkit's Poisson-Boltzmann solve through its public calls: a
// molecule object, a QEL object that prints at the standard level, and the
// "run" macro on the object's settings. The macro, unlike a whole control
// script, loads the attached molecule into the run.

#include <span>

#include "bench/synthetic_protein.h"

namespace vlt_bench {

struct PbGrid {
  float spacing = 0.5F;  // Angstrom
  int points = 65;       // on each axis of a cube centred on the origin
  const char* model = nullptr;  // the QEL dielectric model; the Gaussian default when null
};

// The molecule and QEL objects of one system, deleted with it.
class PbSolverSession {
 public:
  // Interior dielectric 1, exterior 80, no salt, Coulombic boundary values.
  PbSolverSession(std::span<const PbAtom> atoms, const PbGrid& grid);
  ~PbSolverSession();
  PbSolverSession(const PbSolverSession&) = delete;
  PbSolverSession& operator=(const PbSolverSession&) = delete;

  // Wall seconds of one solve; throws std::runtime_error when the run stops
  // on a failure.
  double timeSolve();

 private:
  int molecule_ = 0;
  int qel_ = 0;
};

}  // namespace vlt_bench
