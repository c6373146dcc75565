/*
 * One call adds a pair's energy, gradient and molecular virial to running totals, using constants
 * gathered beforehand by waterConstants. Site forces from the charges go to the six atoms, while
 * the Lennard-Jones force and the force from the taper's own slope go to the two oxygens. Nothing
 * is cleared here, so the gradient and sums must be zeroed before the first pair.
 */
#include "engine/dynamics/fast_water_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/dynamics/mutating_pairs.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr int kWaterSites = 3;

Vector3 moleculeOffset(const Engine& e, int atom) {
  const MoleculeOffsets& o = e.molecule_offsets;
  return {o.x[at(atom)], o.y[at(atom)], o.z[at(atom)]};
}

void add(Vector3& g, const Vector3& f) {
  for (std::size_t a = 0; a < 3; ++a) g[a] += f[a];
}

void subtract(Vector3& g, const Vector3& f) {
  for (std::size_t a = 0; a < 3; ++a) g[a] -= f[a];
}

}  // namespace

WaterConstants waterConstants(const Engine& e, int oxygen, double fconst) {
  WaterConstants w;
  const auto cls = at(std::clamp(e.atom_identities.atom_class[at(oxygen)], 0, kMaxClasses));
  const double rv = e.vdw_pair_tables.radius[cls][cls];
  w.rv2 = rv * rv;
  w.eps = e.vdw_pair_tables.depth[cls][cls];
  // Two site charges multiplied together bring back the full factor: with fconst 100 each charge
  // is scaled by 10 and their product by 100.
  const double root = std::sqrt(fconst);
  for (int s = 0; s < kWaterSites; ++s) w.q[at(s)] = siteCharge(e, oxygen + s) * root;
  const TaperCoefficients& t = e.taper_coefficients;
  w.w = t.w;
  w.cut2 = t.water_cut2;
  w.off2 = t.water_off2;
  return w;
}

void fastWaterPair(const Engine& e, const WaterConstants& water, int c, int c2, const Vector3& d, double rc2,
                   std::span<Vector3> gradient, MutationSums& sums) {
  const GroupTaper taper = groupTaper(water.w, water.cut2, rc2);
  const double ratio = water.rv2 / rc2;
  const double p6 = ratio * ratio * ratio;
  double vdw = water.eps * (p6 * p6 - 2.0 * p6);
  // This is the slope dE/dr divided by r, so that multiplying it by d gives a vector. At rc2 equal
  // to rv2, p6 is 1, the energy is -eps and this force is zero.
  const double fv = -12.0 * water.eps * (p6 * p6 - p6) / rc2 * taper.s;
  // The separation of the two molecules' centres of mass, for the
  // molecular virial.
  const Vector3 oc = moleculeOffset(e, c);
  const Vector3 oc2 = moleculeOffset(e, c2);
  const Vector3 m{d[0] - oc[0] + oc2[0], d[1] - oc[1] + oc2[1], d[2] - oc[2] + oc2[2]};
  const Vector3 lead = position(e, c);
  const Vector3 lead2 = position(e, c2);
  double charges = 0.0;
  for (int s = 0; s < kWaterSites; ++s) {
    const Vector3 from = minus(position(e, c + s), lead);
    for (int t = 0; t < kWaterSites; ++t) {
      const Vector3 to = minus(position(e, c2 + t), lead2);
      // The sites are placed relative to their own oxygen and d alone is wrapped, which keeps both
      // waters whole across a box edge.
      const Vector3 sep{from[0] + d[0] - to[0], from[1] + d[1] - to[1], from[2] + d[2] - to[2]};
      const double r2 = dot(sep, sep);
      const double energy = water.q[at(s)] * water.q[at(t)] / std::sqrt(r2);
      charges += energy;
      const double factor = -energy / r2 * taper.s;
      const Vector3 force{factor * sep[0], factor * sep[1], factor * sep[2]};
      add(gradient[at(c + s)], force);
      subtract(gradient[at(c2 + t)], force);
      for (std::size_t a = 0; a < 3; ++a) sums.virial[3 + a] += force[a] * m[a];
    }
  }
  // Must come before charges and vdw are scaled: the taper slope multiplies their untapered sum.
  const double dc = taper.ds * (charges + vdw) + fv;
  charges *= taper.s;
  vdw *= taper.s;
  const Vector3 centre{d[0] * dc, d[1] * dc, d[2] * dc};
  add(gradient[at(c)], centre);
  subtract(gradient[at(c2)], centre);
  for (std::size_t a = 0; a < 3; ++a) sums.virial[3 + a] += centre[a] * m[a];
  sums.chg += charges;
  sums.vdw += vdw;
  const PerAtomEntry<int>& molecule = e.molecule_lists.molecule_of;
  // Both energies are tapered by now; a pair within one listed molecule is left out of the
  // intermolecular sum.
  if (molecule[at(c)] != molecule[at(c2)]) sums.inter += vdw + charges;
}

}  // namespace vlt::engine
