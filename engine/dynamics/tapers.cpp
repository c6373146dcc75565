#include "engine/dynamics/tapers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/dynamics/cell_replicas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

struct Reach {
  double off = 0;  // cutoff
  double cut = 0;  // taper start
};

Reach reachOf(const CutoffSettings& s, std::string_view kind) {
  const auto is = [kind](std::string_view name) { return kind.substr(0, name.size()) == name; };
  if (is("VDW")) return {s.vdw_cutoff, s.vdw_taper};
  if (is("CHARGE")) return {s.charge_cutoff, s.charge_taper};
  if (is("CHGDPL")) {
    return {std::sqrt(s.charge_cutoff * s.dipole_cutoff), std::sqrt(s.charge_taper * s.dipole_taper)};
  }
  if (is("DIPOLE")) return {s.dipole_cutoff, s.dipole_taper};
  if (is("MPOLE")) return {s.mpole_cutoff, s.mpole_taper};
  if (is("EWALD")) return {s.ewald_cutoff, s.ewald_cutoff};
  return {std::min({s.vdw_cutoff, s.charge_cutoff, s.dipole_cutoff, s.mpole_cutoff}),
          std::min({s.vdw_taper, s.charge_taper, s.dipole_taper, s.mpole_taper})};
}

// S(x) = s0 + s1 x + s2 x^2 + s3 x^3 in x = r^2: 1 at the taper start, 0 at
// the cutoff, flat at both.
std::array<double, 4> cubicTaper(double off, double cut) {
  const double off2 = off * off;
  const double cut2 = cut * cut;
  const double d3 = (off2 - cut2) * (off2 - cut2) * (off2 - cut2);
  return {off2 * off2 * (off2 - 3.0 * cut2) / d3, 6.0 * off2 * cut2 / d3, -3.0 * (off2 + cut2) / d3, 2.0 / d3};
}

// T(r) = c0 + ... + c5 r^5: as S, and with no curvature at either end.
std::array<double, 6> quinticTaper(double off, double cut) {
  const double off2 = off * off;
  const double cut2 = cut * cut;
  const double d5 = std::pow(off - cut, 5);
  return {off * off2 * (off2 - 5.0 * off * cut + 10.0 * cut2) / d5,
          -30.0 * off2 * cut2 / d5,
          30.0 * (off2 * cut + off * cut2) / d5,
          -10.0 * (off2 + 4.0 * off * cut + cut2) / d5,
          15.0 * (off + cut) / d5,
          -6.0 / d5};
}

std::array<double, 8> chargeCorrection(double off, double cut) {
  const double t = 9.3 * cut * off / (off - cut);
  const double d7 = t * std::pow(cut - off, 7);
  const double cut2 = cut * cut, cut3 = cut2 * cut, cut4 = cut3 * cut;
  const double off2 = off * off, off3 = off2 * off, off4 = off3 * off;
  return {cut3 * off3 * (64.0 * off - 39.0 * cut) / d7,
          cut2 * off2 * (117.0 * cut2 - 100.0 * cut * off - 192.0 * off2) / d7,
          cut * off * (-117.0 * cut3 - 84.0 * cut2 * off + 534.0 * cut * off2 + 192.0 * off3) / d7,
          (39.0 * cut4 + 212.0 * cut3 * off - 450.0 * cut2 * off2 - 612.0 * cut * off3 - 64.0 * off4) / d7,
          (-92.0 * cut3 + 66.0 * cut2 * off + 684.0 * cut * off2 + 217.0 * off3) / d7,
          (42.0 * cut2 - 300.0 * cut * off - 267.0 * off2) / d7,
          (36.0 * cut + 139.0 * off) / d7,
          -25.0 / d7};
}

// The integral from a to b of sum_j p[j] r^(2j + power) dr. The power is
// even, so no term is 1/r and every term integrates to a power.
double integrateEven(std::span<const double> p, int power, double a, double b) {
  double sum = 0.0;
  for (std::size_t j = 0; j < p.size(); ++j) {
    const int exponent = 2 * static_cast<int>(j) + power + 1;
    sum += p[j] * (std::pow(b, exponent) - std::pow(a, exponent)) / exponent;
  }
  return sum;
}

// 1 - S(r^2) and S'(r) / r for the cubic s in r^2, both even polynomials
// in r.
std::array<double, 4> oneMinus(const std::array<double, 4>& s) { return {1.0 - s[0], -s[1], -s[2], -s[3]}; }
std::array<double, 3> slopeOverR(const std::array<double, 4>& s) { return {2.0 * s[1], 4.0 * s[2], 6.0 * s[3]}; }

// J12, J6, K12, K6 of the long-range correction, over the water taper.
std::array<double, 4> longRangeIntegrals(const std::array<double, 4>& w, double a, double b) {
  const auto rest = oneMinus(w);
  const auto slope = slopeOverR(w);
  return {-(integrateEven(rest, -10, a, b) + std::pow(b, -9) / 9.0),
          -(integrateEven(rest, -4, a, b) + std::pow(b, -3) / 3.0),
          integrateEven(slope, -8, a, b),
          integrateEven(slope, -2, a, b)};
}

// A12, A6, B12, B6 of the anti-taper correction, over the kind's taper.
std::array<double, 4> antiTaperIntegrals(const std::array<double, 4>& s, double cut, double off) {
  const auto slope = slopeOverR(s);
  return {integrateEven(s, -10, cut, off), integrateEven(s, -4, cut, off), integrateEven(slope, -8, cut, off),
          integrateEven(slope, -2, cut, off)};
}

void taper(CutoffSettings& settings, TaperCoefficients& t, bool charge) {
  t.s = cubicTaper(t.off, t.cut);
  t.w = cubicTaper(t.water_off, t.water_cut);
  if (settings.use_long_range != 0) {
    settings.long_range_integrals = longRangeIntegrals(t.w, t.water_cut, t.water_off);
  }
  if (settings.use_anti_taper != 0) settings.anti_taper_integrals = antiTaperIntegrals(t.s, t.cut, t.off);
  t.c = quinticTaper(t.off, t.cut);
  if (charge) t.f = chargeCorrection(t.off, t.cut);
}

}  // namespace

void switch_(Engine& e, std::string_view kind) {
  CutoffSettings& settings = e.cutoff_settings;
  TaperCoefficients& t = e.taper_coefficients;
  const Reach reach = reachOf(settings, kind);
  t.off = reach.off;
  t.cut = reach.cut;
  t.water_off = settings.water_cutoff;
  t.water_cut = settings.water_taper;
  replica(e, t.off);
  t.f = {};
  t.off2 = t.off * t.off;
  t.cut2 = t.cut * t.cut;
  t.water_off2 = t.water_off * t.water_off;
  t.water_cut2 = t.water_cut * t.water_cut;
  if (t.cut < t.off) {
    taper(settings, t, kind.substr(0, 6) == "CHARGE");
  } else {
    t.s = {};
    t.w = {};
    t.c = {};
  }
}

}  // namespace vlt::engine
