/*
 * Turns floats into ints under two different rules for halves, and adds a few small numeric
 * helpers. Both roundings work in double and pass their whole result through saturated_int, which
 * makes the final conversion.
 */
#include "toolkit/foundation/numerics/number_rounding.h"

#include <cmath>
#include <limits>

namespace vlt::toolkit {

namespace {

// NaN is tested first because it fails both range comparisons and would reach the cast, where its
// conversion is undefined.
int saturated_int(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(whole);
}

// Twice a float is exact in double; halving the truncated double then
// rounds up for positive values and down otherwise.
double half_away_whole(float x) {
  // 2.3 doubles to 4.6, truncates to 4 and gives 2; 2.5 gives 5, then 2.5, then 3.
  const double a = std::trunc(2.0 * static_cast<double>(x));
  return a > 0 ? std::ceil(a / 2) : std::floor(a / 2);
}

double up_above_half_whole(float x) {
  const double t = std::trunc(static_cast<double>(x));
  return static_cast<double>(x) - t > 0.5 ? t + 1 : t;
}

}  // namespace

}  // namespace vlt::toolkit

int round_half_away(float x) { return vlt::toolkit::saturated_int(vlt::toolkit::half_away_whole(x)); }

int round_up_above_half(float x) { return vlt::toolkit::saturated_int(vlt::toolkit::up_above_half_whole(x)); }

float exp_float(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

int is_negligible(double x) { return std::fabs(x) > 1e-20 ? 0 : 1; }

int toolkit_true() { return 1; }
