#pragma once
// The class-pair van der Waals tables of the non-bonded terms, the atoms
// that carry van der Waals parameters, and the long-range and anti-taper
// corrections of the constant-pressure integrator.

namespace vlt::engine {

struct Engine;

// VDW, VDW14, VDWPR and HBOND key lines over the parameter file's values,
// radius conversion, combining rules, pair overrides, the Gaussian fit, the
// site list, then the corrections the cutoff keywords ask for.
void kvdw(Engine& e);

// The soft-core pair energy A^2 - A, A = 1 / (g + f r^6), with g the
// soft-core term of coupling entry `entry` (1 to 12), weighted by r^2 and the
// current cubic taper and integrated over the taper range (Simpson, 800
// intervals).
double vdw_taper_energy_integral(const Engine& e, int entry, double f);
// The same rule for r^3 d(S U)/dr, the virial of the tapered soft-core pair.
double vdw_taper_virial_integral(const Engine& e, int entry, double f);

}  // namespace vlt::engine
