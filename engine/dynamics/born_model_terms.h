#pragma once
// The formulas of the Born-radius models: what one partner atom k does to
// the radius of atom i, as a term of the model's sum with its slope in the
// distance r of the pair, and the radius as a function of the sum with its
// slope. born() uses the values, the chain rule the slopes: both read one
// formula.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vlt::engine::born_terms {

struct Term {
  double value = 0;
  double slope = 0;  // d value / d r
};

// STILL: the term c P4 Vk / r^4 of g, with c damping pairs closer than
// sqrt(1 / P5) times the sum of the two radii. c and its slope are 1 and 0
// where the damping ends, so the term is smooth there.
inline Term still(double r2, double radius_sum2, double p4, double p5, double vk) {
  const double r = std::sqrt(r2);
  const double plain = p4 * vk / (r2 * r2);
  const double ratio = r2 / radius_sum2;
  if (ratio > 1.0 / p5) return {plain, -4.0 * plain / r};
  const double angle = ratio * p5 * std::numbers::pi;
  const double half = (1.0 - std::cos(angle)) / 2.0;
  const double c = half * half;
  const double dc_dr = half * std::sin(angle) * p5 * std::numbers::pi * 2.0 * r / radius_sum2;
  return {c * plain, dc_dr * plain - 4.0 * c * plain / r};
}

// HCT: -0.5 x the integral of 1/r^4 over the part of k's scaled sphere
// (radius sk) outside i's sphere (radius ri), between the distances L and
// U from i's centre.
inline Term hct(double r, double ri, double sk) {
  if (!(ri < r + sk)) return {};
  const bool moving_lower = r - sk > ri;  // L = r - sk moves with r; L = ri does not
  const double l = moving_lower ? r - sk : ri;
  const double u = r + sk;
  const double l2 = l * l, u2 = u * u;
  const double sk2 = sk * sk;
  const double log_lu = std::log(l / u);
  const double h = 1.0 / l - 1.0 / u + (r / 4.0) * (1.0 / u2 - 1.0 / l2) + log_lu / (2.0 * r) +
                   (sk2 / (4.0 * r)) * (1.0 / l2 - 1.0 / u2);
  const double dh_dr =
      (1.0 / u2 - 1.0 / l2) / 4.0 - log_lu / (2.0 * r * r) - (sk2 / (4.0 * r * r)) * (1.0 / l2 - 1.0 / u2);
  const double dh_du = 1.0 / u2 - r / (2.0 * u2 * u) - 1.0 / (2.0 * r * u) + sk2 / (2.0 * r * u2 * u);
  const double dh_dl = -1.0 / l2 + r / (2.0 * l2 * l) + 1.0 / (2.0 * r * l) - sk2 / (2.0 * r * l2 * l);
  const double slope = dh_dr + dh_du + (moving_lower ? dh_dl : 0.0);
  return {-0.5 * h, -0.5 * slope};
}

// ACE: -2 (P exp(-r^2 / W) + Vk / (8 pi) (r^3 / (r^4 + A^4))^4), P, W and A
// the prefactor, width and radius of the class pair. A class pair the
// set-up left without a width has no Gaussian part (exp(-r^2 / 0) = 0).
inline Term ace(double r2, double prefactor, double width, double radius, double vk) {
  const double r = std::sqrt(r2);
  const double gauss = width > 0.0 ? prefactor * std::exp(-r2 / width) : 0.0;
  const double dgauss = width > 0.0 ? -2.0 * r / width * gauss : 0.0;
  const double a2 = radius * radius;
  const double den = r2 * r2 + a2 * a2;
  const double q = r2 * r / den;
  const double dq = r2 * (3.0 * a2 * a2 - r2 * r2) / (den * den);
  const double v = vk / (8.0 * std::numbers::pi);
  const double q2 = q * q;
  return {-2.0 * (gauss + v * q2 * q2), -2.0 * (dgauss + v * 4.0 * q2 * q * dq)};
}

// HCT: B = max(ri, 1/S). A radius held at ri does not depend on the
// partners; 1/S is never below ri unless S <= 0, where B = ri too.
inline double hctRadius(double sum, double ri) { return std::max(ri, 1.0 / sum); }
inline double hctSlope(double b, double ri) { return b > ri ? -b * b : 0.0; }

// ACE: mu, the radius of a sphere of the system's total volume.
inline double aceMu(double total_volume) { return std::cbrt(0.75 * total_volume / std::numbers::pi); }
// B = 1/S for S >= 0.5/mu; below, the line 4 mu (1 - mu S), which meets 1/S
// there with its value 2 mu and its slope -4 mu^2.
inline double aceRadius(double sum, double mu) { return sum >= 0.5 / mu ? 1.0 / sum : 4.0 * mu * (1.0 - mu * sum); }
// dB/dS from B itself: 1/S gives B <= 2 mu, the line B > 2 mu, and the two
// slopes agree where they meet.
inline double aceSlope(double b, double mu) { return b <= 2.0 * mu ? -b * b : -4.0 * mu * mu; }

}  // namespace vlt::engine::born_terms
