#pragma once
// The reach of the charge interactions as "switch" leaves it for "CHARGE":
// the cutoff, the taper start, the shift distance halfway between them, and
// the taper T(r) with the charge correction F(r) that smooth an energy to 0
// at the cutoff. A tapered energy is T(r) E(r) + q F(r), q the charge
// product of the pair.

#include <array>
#include <cstddef>

#include "engine/setup/periodic_areas.h"

namespace vlt::engine {

// Radial slopes are kept divided by r, as the pair gradients use them; a
// pair before the taper start then needs no division by its distance.
struct TaperedEnergy {
  double energy = 0;
  double de_r = 0;  // (1/r) dE/dr
};

struct ChargeTaper {
  double t = 1.0, dt_r = 0.0;  // T(r) and T'(r) / r
  double f = 0.0, df_r = 0.0;  // F(r) and F'(r) / r

  // energy with its (1/r) slope de_r, for a pair of charge product q.
  TaperedEnergy apply(double energy, double de_r, double q) const {
    return {t * energy + q * f, dt_r * energy + t * de_r + q * df_r};
  }
};

struct ChargeReach {
  double off2 = 0;  // squared cutoff
  double cut2 = 0;  // squared taper start
  double rm = 0;    // the shift distance: the energies are shifted to 0 there
  std::array<double, 6> c{};
  std::array<double, 8> f{};

  // The taper at distance r (r2 its square): T = 1 and F = 0 up to the
  // taper start.
  ChargeTaper taperAt(double r, double r2) const {
    if (!(r2 > cut2)) return {};
    const auto [t, dt] = polynomial(c, r);
    const auto [q, dq] = polynomial(f, r);
    return {t, dt / r, q, dq / r};
  }

 private:
  struct ValueAndSlope {
    double value, slope;
  };
  template <std::size_t N>
  static ValueAndSlope polynomial(const std::array<double, N>& p, double r) {
    double value = 0.0, slope = 0.0;
    for (std::size_t j = N; j-- > 0;) {
      slope = slope * r + value;
      value = value * r + p[j];
    }
    return {value, slope};
  }
};

inline ChargeReach chargeReach(const TaperCoefficients& t) { return {t.off2, t.cut2, 0.5 * (t.off + t.cut), t.c, t.f}; }

}  // namespace vlt::engine
