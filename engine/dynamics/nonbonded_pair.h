#pragma once
// The arithmetic of one non-bonded pair in the plain loop: every expression
// keeps the order of operations of the term's definition, and nothing here
// may be contracted or reassociated (the build turns floating-point
// contraction off). The cluster kernel computes the same terms with fused
// multiply-adds; the taper polynomials, in rc - cut, keep the two within
// 1e-12 of each other.

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dynamics/taper_polynomials.h"

#if defined(__GNUC__)
#define VLT_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define VLT_ALWAYS_INLINE inline
#endif

namespace vlt::engine {

// What every pair of one evaluation shares.
struct PairConstants {
  double vscale = 0;  // 1-4 well-depth factor
  double cscale = 0;  // 1-4 charge factor
  double fconst = 0;  // electric factor over the dielectric
  double shift = 0;   // charge energy shift
  double off2 = 0;    // squared cutoff
  double cut2 = 0;    // squared taper start
  TaperPolynomials taper;    // energy taper and charge correction, in rc - cut
};

// p[0] + p[1] s + ... by Horner's rule.
template <std::size_t N>
VLT_ALWAYS_INLINE double polynomialAt(const std::array<double, N>& p, double s) {
  double value = p[N - 1];
  for (std::size_t n = N - 1; n-- > 0;) value = value * s + p[n];
  return value;
}

// One pair that passed the cutoff test, as the arithmetic needs it.
struct PairInput {
  double xc, yc, zc, rc2;  // centre separation after the wrap, its square
  double xr, yr, zr;       // atom separation under the same shift
  double fik;              // charge product, 1-4 scaled
  double rv2, eps;         // squared combined radius and well depth, 1-4 chosen
  double mx, my, mz;       // molecule offset of the partner less that of the first atom
  bool other_molecule;
};

// What the pair adds to the sums.
struct PairOutput {
  double vdw, chg, inter;
  double dedx, dedy, dedz;  // on the atoms
  double dcx, dcy, dcz;     // on the centres
  double vir1, vir2, vir3, vir4, vir5, vir6;
};

// Taper and charge correction are computed for every pair and kept only
// beyond the taper start, so that a vectorised loop has no branch.
VLT_ALWAYS_INLINE PairOutput nonbondedPair(const PairConstants& k, const PairInput& p) {
  const double rinv = 1.0 / std::sqrt(p.xr * p.xr + p.yr * p.yr + p.zr * p.zr);
  const double ratio = p.rv2 * rinv * rinv;
  const double p6 = ratio * ratio * ratio;
  const double p12 = p6 * p6;
  const double vdw = p.eps * (p12 - 2.0 * p6);
  const double chg = p.fik * rinv - k.shift * p.fik;
  const double de = -12.0 * p.eps * (p12 - p6) - p.fik * rinv;

  const double rc = std::sqrt(p.rc2);
  const TaperPolynomials& t = k.taper;
  const double past = rc - t.cut;
  const double taper = polynomialAt(t.c, past);
  const double dtaper = polynomialAt(t.dc, past);
  const double trans = polynomialAt(t.f, past);
  const double dtrans = polynomialAt(t.df, past);
  const double dc_tapered = (dtaper * (vdw + chg) + p.fik * dtrans) / rc;
  const double de_tapered = de * taper;
  const double chg_tapered = chg * taper + p.fik * trans;
  const double vdw_tapered = vdw * taper;
  const bool tapered = p.rc2 > k.cut2;
  const double dc = tapered ? dc_tapered : 0.0;
  const double de_t = tapered ? de_tapered : de;
  const double chg_t = tapered ? chg_tapered : chg;
  const double vdw_t = tapered ? vdw_tapered : vdw;

  const double de_r = de_t * rinv * rinv;
  PairOutput o;
  o.vdw = vdw_t;
  o.chg = chg_t;
  const double both = vdw_t + chg_t;
  o.inter = p.other_molecule ? both : 0.0;
  o.dedx = p.xr * de_r;
  o.dedy = p.yr * de_r;
  o.dedz = p.zr * de_r;
  o.dcx = p.xc * dc;
  o.dcy = p.yc * dc;
  o.dcz = p.zc * dc;
  o.vir1 = p.xc * o.dcx + p.xr * o.dedx;
  o.vir2 = p.yc * o.dcy + p.yr * o.dedy;
  o.vir3 = p.zc * o.dcz + p.zr * o.dedz;
  o.vir4 = (o.dcx + o.dedx) * (p.mx + p.xr);
  o.vir5 = (o.dcy + o.dedy) * (p.my + p.yr);
  o.vir6 = (o.dcz + o.dedz) * (p.mz + p.zr);
  return o;
}

}  // namespace vlt::engine
