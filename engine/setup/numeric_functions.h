#pragma once
// Machine-precision constants and the error-function family.

namespace vlt::engine {

struct Engine;

// Mode 1: the smallest usable number (not below 2.4e-308); 2: the relative
// precision; 3: the largest number to which adding 1 still makes a
// difference; each found by repeated scaling of 1.0 by 1.1 or 1/1.1. Any
// other mode gives 1.0.
double precise(int mode);

// Cody's rational Chebyshev approximations (CALERF).
double erf(double x);
double erfc(double x);
// kind 0 puts erf(x) in result, kind 1 erfc(x).
void erf_core(double x, double& result, int kind);

// The inverse error function for -1 < x < 1: a rational first estimate and
// two Newton steps. Any other x (NaN too): the ERFINV message on the log
// unit and the fatal stop.
double erfinv(Engine& e, double x);

}  // namespace vlt::engine
