#pragma once
// One evaluation's Poisson-Boltzmann solves of the engine's extra term,
// made as the term makes them: fresh molecule and QEL objects, the "forces"
// macro in the solvent, then again with the exterior dielectric set to the
// interior one, on an engine worker pool of a given size lent through the
// toolkit's parallel hook. The area calculation, which the term also runs,
// is left out: APBS's two solves are what this is set beside.

#include <array>
#include <span>
#include <vector>

#include "bench/synthetic_protein.h"

namespace vlt_bench {

// The ethanol cluster of ethanol_cluster.h with the charges of its
// parameters and the radii the term gives its elements, moved so that the
// box around the atoms' spheres is centred on the origin.
std::vector<PbAtom> ethanolClusterSolute(int side);

struct PbStepSolve {
  double seconds = 0.0;       // wall time of both solves, objects made and deleted included
  double solvation_kt = 0.0;  // first solve minus the reference solve
};

// Throws std::runtime_error when a solve fails or gives too few values.
PbStepSolve timePbStepSolves(std::span<const PbAtom> atoms, int threads);

}  // namespace vlt_bench
