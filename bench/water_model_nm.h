#pragma once
// The benchmark's water in the units OpenMM and GROMACS share: nm, ps,
// kJ/mol, with harmonic terms written as k/2 (x - x0)^2.

#include "bench/water_model.h"

namespace vlt_bench::nm_units {

inline constexpr double kNmPerAngstrom = 0.1;
inline constexpr double kKjPerKcal = 4.184;

// The engine's bond and angle energies are k (x - x0)^2, per A^2 and per
// radian^2, in kcal/mol.
inline constexpr double kBondForce = 2.0 * vlt_bench::kBondForce * kKjPerKcal / (kNmPerAngstrom * kNmPerAngstrom);
inline constexpr double kAngleForce = 2.0 * vlt_bench::kAngleForce * kKjPerKcal;  // per radian^2
inline constexpr double kBondLength = vlt_bench::kOxygenHydrogen * kNmPerAngstrom;
inline constexpr double kOxygenSigma = vlt_bench::kOxygenSigma * kNmPerAngstrom;
inline constexpr double kOxygenEpsilon = vlt_bench::kOxygenEpsilon * kKjPerKcal;
inline constexpr double kCutoff = vlt_bench::kCutoff * kNmPerAngstrom;
inline constexpr double kSwitchStart = vlt_bench::kPairTaperShare * kCutoff;

}  // namespace vlt_bench::nm_units
