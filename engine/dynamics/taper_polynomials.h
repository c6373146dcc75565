#pragma once
// The pair term's taper and charge correction rewritten as polynomials in
// rc - cut, the distance past the taper start. In rc itself their terms
// run to thousands and sum to values near 0, so that each evaluation
// loses some 1e-12 to rounding and any other order of the same sums (a
// fused multiply-add, Horner's rule) gives other bits; in rc - cut the
// terms stay near the size of the result.

#include <array>

#include "engine/setup/periodic_areas.h"

namespace vlt::engine {

struct TaperPolynomials {
  double cut = 0;              // taper start
  std::array<double, 6> c{};   // taper, lowest power first
  std::array<double, 5> dc{};  // its slope
  std::array<double, 8> f{};   // charge correction
  std::array<double, 7> df{};  // its slope
};

// The same polynomials as t.c and t.f, shifted to the taper start in
// extended precision.
TaperPolynomials taperPolynomials(const TaperCoefficients& t);

}  // namespace vlt::engine
