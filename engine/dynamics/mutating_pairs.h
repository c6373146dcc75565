#pragma once
// The arithmetic of one atom pair of the mutating non-bonded term: a pair
// at full strength, and a pair between a mutated region and the environment,
// scaled by the region's couplings with a soft-core van der Waals form.
// Both are tapered by the cubic taper of their group pair.

#include <array>
#include <cmath>

namespace vlt::engine {

// sigma^2 / rv^2 of the Lennard-Jones form whose minimum lies at rv:
// (2^(-1/6))^2.
inline constexpr double kSigmaSquaredPerRadiusSquared = 0.8908987181403393 * 0.8908987181403393;

// The cubic taper S(x) in x = rc2, the squared separation of the two group
// leads, and dS = 2 S'(x), its slope along that separation divided by the
// separation. 1 and 0 up to the taper start.
struct GroupTaper {
  double s = 1.0;
  double ds = 0.0;
};

inline GroupTaper groupTaper(const std::array<double, 4>& c, double cut2, double rc2) {
  if (!(rc2 > cut2)) return {};
  return {c[0] + c[1] * rc2 + c[2] * rc2 * rc2 + c[3] * rc2 * rc2 * rc2,
          2.0 * c[1] + 4.0 * c[2] * rc2 + 6.0 * c[3] * rc2 * rc2};
}

// What one atom pair brings: its charge product (1-4 scaled, times the
// electric factor), its squared combined radius and well depth (1-4 chosen),
// and whether both classes carry van der Waals parameters.
struct PairTerms {
  double fik = 0;
  double rv2 = 0;
  double eps = 0;
  bool lennard_jones = false;
};

// The tapered energies of a pair and its gradient factors: the pair adds
// xr de to its first atom and d dc to that atom's group lead (minus the
// same to the partner and its lead), xr the atom separation and d the lead
// separation.
struct PairEnergy {
  double vdw = 0;
  double chg = 0;
  double de = 0;
  double dc = 0;
};

// A pair inside one region. inv_off shifts the charge energy to 0 at the
// cutoff.
inline PairEnergy fullStrengthPair(const PairTerms& p, double r2, double inv_off, const GroupTaper& t) {
  const double rinv = 1.0 / std::sqrt(r2);
  double de = -p.fik * rinv;
  double vdw = 0.0;
  if (p.lennard_jones) {
    const double ratio = p.rv2 * rinv * rinv;
    const double p6 = ratio * ratio * ratio;
    vdw = p.eps * (p6 * p6 - 2.0 * p6);
    de -= 12.0 * p.eps * (p6 * p6 - p6);
  }
  double chg = p.fik * rinv - p.fik * inv_off;
  const double dc = (vdw + chg) * t.ds;
  de *= t.s;
  chg *= t.s;
  vdw *= t.s;
  return {vdw, chg, de * rinv * rinv, dc};
}

// The factors of one mutated region's couplings, from the soft-core
// coefficient table: the charge coupling of the current, lower and upper
// state, and of the van der Waals coupling L, L^4, 12 L^4, 4 L^3,
// alpha L (1 - L) and the soft-core term g = alpha (1 - L)^2 (of the lower
// and upper state only L^4 and g).
struct RegionCoupling {
  double sign = 0;  // +1 for the mutate-in region, -1 for the mutate-out region
  double charge = 0, charge_lower = 0, charge_upper = 0;
  double l4 = 0, l4_12 = 0, l3_4 = 0, alpha_l_rest = 0, g = 0;
  double l4_lower = 0, g_lower = 0;
  double l4_upper = 0, g_upper = 0;
};

// A mutated pair also gives its energy at the lower and the upper state and
// the derivatives of its energy by the charge and the van der Waals
// coupling, all tapered.
struct MutatedPairEnergy {
  PairEnergy pair;
  double dq = 0;
  double dv = 0;
  double lower = 0;
  double upper = 0;
};

// 4 eps L^4 (A^2 - A) with A = 1 / ((r / sigma)^6 + g): the Lennard-Jones
// form when L = 1 (g = 0), finite at r = 0 otherwise.
inline MutatedPairEnergy softCorePair(const PairTerms& p, double r2, double inv_off, const GroupTaper& t,
                                      const RegionCoupling& c) {
  const double rinv = 1.0 / std::sqrt(r2);
  MutatedPairEnergy m;
  double vdw = 0.0, de = 0.0, dv = 0.0, vdw_lower = 0.0, vdw_upper = 0.0;
  if (p.lennard_jones) {
    const double eps4 = 4.0 * p.eps;
    const double q = p.rv2 * kSigmaSquaredPerRadiusSquared / r2;
    const double s = 1.0 / (q * q * q);
    const double a = 1.0 / (s + c.g);
    const double a2 = a * a;
    const double a3 = a2 * a;
    vdw = c.l4 * eps4 * (a2 - a);
    de = c.l4_12 * eps4 * s * (0.5 * a2 - a3);
    dv = c.l3_4 * eps4 * (c.alpha_l_rest * (a3 - 0.5 * a2) + (a2 - a));
    const double lower = 1.0 / (s + c.g_lower);
    vdw_lower = c.l4_lower * eps4 * (lower * lower - lower);
    const double upper = 1.0 / (s + c.g_upper);
    vdw_upper = c.l4_upper * eps4 * (upper * upper - upper);
  }
  const double u = p.fik * rinv - p.fik * inv_off;
  de -= c.charge * p.fik * rinv;
  const double chg = c.charge * u;
  const double dc = (vdw + chg) * t.ds;
  m.pair = {vdw * t.s, chg * t.s, de * t.s / r2, dc};
  m.dq = u * t.s;
  m.dv = dv * t.s;
  m.lower = (vdw_lower + c.charge_lower * u) * t.s;
  m.upper = (vdw_upper + c.charge_upper * u) * t.s;
  return m;
}

// What the term adds up over one evaluation before it books it: energies,
// the six virial components (0 to 2 atomic, 3 to 5 molecular), the
// intermolecular energy and the free-energy sums.
struct MutationSums {
  double vdw = 0, chg = 0, inter = 0;
  std::array<double, 6> virial{};
  double h = 0, lower = 0, upper = 0;
  double dhdl_charge = 0, dhdl_vdw = 0;
};

}  // namespace vlt::engine
