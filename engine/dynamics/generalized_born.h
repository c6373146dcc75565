#pragma once
// The generalized-Born polarization energy of two charges with Born radii
// Bi and Bk at distance r: qg / f(r), f(r) = sqrt(r^2 + p exp(-r^2 / (4p))),
// p = Bi Bk, shifted by its value at the shift distance and tapered like
// the charge energy. A charge paired with itself is the pair at r = 0 with
// p = Bi^2, counted half.

#include <cmath>

#include "engine/dynamics/charge_taper.h"

namespace vlt::engine {

// -332.05382 (1 - 1/78.3): the electric factor times the change of the
// inverse dielectric from vacuum to water, kcal Angstrom/(mol e^2).
inline constexpr double kBornFactor = -327.81303047254147;

// The energy of the pair and its slopes: in r (divided by r) and in p. The
// slope in p includes the shift's, so that with dp/dBi = Bk the chain rule
// through the Born radii is exact.
struct BornPair {
  double energy = 0;
  double de_r = 0;
  double de_dp = 0;
};

namespace generalized_born {

struct Screened {
  double value, dv_r, dv_dp;
};

// qg / f(r). A Born radius of 0 leaves f(r) = r: the limit of the form.
inline Screened screened(double qg, double r, double p) {
  const double r2 = r * r;
  const double expo = p > 0.0 ? std::exp(-r2 / (4.0 * p)) : 0.0;
  const double f = std::sqrt(r2 + p * expo);
  const double dv_df = -qg / (f * f);
  const double df_r = (1.0 - 0.25 * expo) / f;
  const double df_dp = p > 0.0 ? expo * (1.0 + r2 / (4.0 * p)) / (2.0 * f) : 0.0;
  return {qg / f, dv_df * df_r, dv_df * df_dp};
}

}  // namespace generalized_born

// qg: kBornFactor qi qk; the taper of the pair's distance r.
inline BornPair bornPair(const ChargeTaper& taper, double rm, double qg, double r, double p) {
  const auto near = generalized_born::screened(qg, r, p);
  const auto shift = generalized_born::screened(qg, rm, p);
  const TaperedEnergy e = taper.apply(near.value - shift.value, near.dv_r, qg);
  return {e.energy, e.de_r, taper.t * (near.dv_dp - shift.dv_dp)};
}

// A charge with itself: the energy and its slope in the Born radius b.
struct BornSelf {
  double energy = 0;
  double de_db = 0;
};

inline BornSelf bornSelf(double rm, double qq, double b) {
  const BornPair pair = bornPair(ChargeTaper{}, rm, qq, 0.0, b * b);
  return {0.5 * pair.energy, b * pair.de_dp};
}

}  // namespace vlt::engine
