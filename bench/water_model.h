#pragma once
// The flexible three-site water of the benchmark: the TIP3P numbers of the
// bundled example, in the engine's units (Angstrom, kcal/mol, degrees, e).

namespace vlt_bench {

inline constexpr double kOxygenHydrogen = 0.9572;     // Angstrom
inline constexpr double kHydrogenAngle = 104.52;      // degrees
inline constexpr double kBondForce = 450.0;           // kcal/mol/A^2, energy k (r - r0)^2
inline constexpr double kAngleForce = 55.0;           // kcal/mol/rad^2, energy k (theta - theta0)^2
inline constexpr double kOxygenSigma = 3.15061;       // Angstrom
inline constexpr double kOxygenEpsilon = 0.1521;      // kcal/mol
inline constexpr double kOxygenCharge = -0.834;
inline constexpr double kHydrogenCharge = 0.417;
inline constexpr double kOxygenMass = 15.999;         // amu
inline constexpr double kHydrogenMass = 1.008;

inline constexpr double kCutoff = 9.0;                // Angstrom
// The engine's pair loop tapers van der Waals and charge energies alike,
// from its default charge taper (this share of the cutoff) to the cutoff.
inline constexpr double kPairTaperShare = 0.65;

inline constexpr double kWatersPerCubicAngstrom = 0.0334;  // liquid water near 300 K
inline constexpr double kTemperature = 300.0;             // K, the start velocities

}  // namespace vlt_bench
