/*
 * Evaluates the Lennard-Jones, Coulomb and generalized-Born energies of one configuration, with
 * the gradient, the virial and the energy's slope in the Born radii. esolv1 clears the outputs,
 * runs the radius and non-polar steps, then the pair loop, and ends with the chain rule. The loop
 * prices a pair in pairEnergies and adds it to a lane's sums in book; the lane totals then replace
 * the engine's values. The stages share born_radius, which the pair loop reads, and
 * born_chain_sum, which it fills for the chain rule, so their order is fixed.
 */
#include "engine/dynamics/implicit_solvation.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/dynamics/born_chain_rule.h"
#include "engine/dynamics/pair_lanes.h"
#include "engine/dynamics/born_radii.h"
#include "engine/dynamics/charge_taper.h"
#include "engine/dynamics/generalized_born.h"
#include "engine/dynamics/nonpolar_solvation.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/tapers.h"
#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

constexpr double kElectric = 332.05382;  // kcal Angstrom / (mol e^2)

// Later stages add to these arrays, so they must start from zero. The virial and the
// intermolecular energy are not reset here; their present values go into the pair loop as they
// are.
void clearOutputs(Engine& e) {
  auto& slots = e.energy_components.slot;
  for (int s : {slot::vdw, slot::vdw14, slot::charge, slot::solvation}) slots[at(s)] = 0.0;
  const int n = e.atom_coordinates.count;
  for (int a : {term_array::nonbonded, term_array::vdw, term_array::charge, term_array::solvation}) {
    PerAtom<Vector3>& g = e.gradient_components.array[at(a)];
    for (int i = 1; i <= n; ++i) g[at(i)] = Vector3{};
  }
  for (int i = 1; i <= n; ++i) e.solvation_arrays.born_chain_sum[at(i)] = 0.0;
}

// An atom without a valid site counts as uncharged: its pairs skip polarization and Coulomb but
// still get the Lennard-Jones part.
double siteCharge(const Engine& e, int atom) {
  const ChargeList& sites = e.charge_list;
  const int site = sites.site_of_atom[at(atom)];
  return site >= 1 && site <= sites.count ? sites.charge[at(site)] : 0.0;
}

bool active(const Engine& e, int atom) { return e.active_atoms.flag[at(atom)] != 0; }

// Partners of atom i as the pair loop treats them: mark(k) == i excludes
// the pair from the Coulomb and van der Waals energies, mark(k) == -i
// scales it as a 1-4 pair. The 1-4 list is marked last, so a partner on
// both lists counts as 1-4.
void markPartners(const Engine& e, std::span<int> mark, int i) {
  const ConnectivityLists& bonded = e.connectivity_lists;
  const PartnerLists& partners = e.partner_lists;
  for (int k : std::span(bonded.neighbour[at(i)]).first(at(bonded.count[at(i)]))) mark[at(k)] = i;
  for (int k : std::span(partners.partner13[at(i)]).first(at(partners.count13[at(i)]))) mark[at(k)] = i;
  for (int k : std::span(partners.partner14[at(i)]).first(at(partners.count14[at(i)]))) mark[at(k)] = -i;
}

enum class PairKind { plain, excluded, one_four };

// What every pair of one evaluation shares.
struct PairSetting {
  ChargeReach reach;
  double electric = 0;   // the electric factor over the dielectric
  double charge14 = 0;   // 1-4 charge factor
  double vdw14 = 0;      // 1-4 well-depth factor
  bool wrapped = false;  // separations go to the nearest image
};

PairSetting pairSetting(Engine& e) {
  switch_(e, "CHARGE");
  PairSetting p;
  p.reach = chargeReach(e.taper_coefficients);
  p.electric = kElectric / e.term_settings.dielectric;
  // The settings are divisors and are kept as reciprocals: a charge_scale of 2 gives a factor of
  // 0.5.
  p.charge14 = 1.0 / e.term_settings.charge_scale;
  p.vdw14 = 1.0 / e.vdw_settings.vdw_scale;
  p.wrapped = e.periodic_box.use_image != 0;
  return p;
}

struct PairEnergies {
  double gb = 0, coulomb = 0, vdw = 0;
  double de_r = 0;   // (1/r) d(all three)/dr
  double de_dp = 0;  // d gb / d(Bi Bk)
};

// Shifting by 1/rm makes the untapered energy zero at r = rm without changing the slope. The slope
// is passed divided by r, as -qc/r^3, so that book can multiply it by the separation vector.
TaperedEnergy coulomb(const PairSetting& p, const ChargeTaper& taper, double qc, double r, double r2) {
  return taper.apply(qc * (1.0 / r - 1.0 / p.reach.rm), -qc / (r2 * r), qc);
}

// The radius is the distance of the minimum: at r = radius, p6 is 1, the untapered energy is -eps
// and the slope is 0. The taper is the one made for the charges, so all three energies end at the
// same cutoff.
TaperedEnergy lennardJones(const ChargeTaper& taper, double radius, double eps, double r2) {
  const double ratio = radius * radius / r2;
  const double p6 = ratio * ratio * ratio;
  return taper.apply(eps * (p6 * p6 - 2.0 * p6), -12.0 * eps * (p6 * p6 - p6) / r2, 0.0);
}

PairEnergies pairEnergies(const Engine& e, const PairSetting& p, int i, int k, double qi, double qk, PairKind kind,
                          double r2) {
  const SolvationArrays& s = e.solvation_arrays;
  const double r = std::sqrt(r2);
  const ChargeTaper taper = p.reach.taperAt(r, r2);
  PairEnergies out;
  // kBornFactor already holds the dielectric change, so neither the dielectric setting nor the 1-4
  // charge factor enters here.
  const double qg = kBornFactor * qi * qk;
  if (qg != 0.0) {
    const BornPair gb = bornPair(taper, p.reach.rm, qg, r, s.born_radius[at(i)] * s.born_radius[at(k)]);
    out.gb = gb.energy;
    out.de_r = gb.de_r;
    out.de_dp = gb.de_dp;
  }
  // Excluded pairs leave only after the polarization part, which bonded and 1-3 partners keep in
  // full.
  if (kind == PairKind::excluded) return out;
  const bool one_four = kind == PairKind::one_four;
  const double qc = p.electric * qi * qk * (one_four ? p.charge14 : 1.0);
  if (qc != 0.0) {
    const TaperedEnergy c = coulomb(p, taper, qc, r, r2);
    out.coulomb = c.energy;
    out.de_r += c.de_r;
  }
  const PerAtom<int>& cls = e.atom_identities.atom_class;
  const auto ci = at(cls[at(i)]), ck = at(cls[at(k)]);
  const VdwPairTables& t = e.vdw_pair_tables;
  const double radius = one_four ? t.radius14[ci][ck] : t.radius[ci][ck];
  // A 1-4 pair has its own depth table, and the 1-4 factor is applied on top of it.
  const double eps = one_four ? t.depth14[ci][ck] * p.vdw14 : t.depth[ci][ck];
  const TaperedEnergy v = lennardJones(taper, radius, eps, r2);
  out.vdw = v.energy;
  out.de_r += v.de_r;
  return out;
}

// The sums a pair loop lane adds up.
namespace sum {
// These positions must match the order of the starting values given to PairLanes in esolv1_pairs.
// The virial takes three places, 5 to 7, one per axis.
constexpr std::size_t solvation = 0, charge = 1, vdw = 2, vdw14 = 3, inter = 4, virial = 5;
}  // namespace sum

void book(const Engine& e, int i, int k, PairKind kind, const Vector3& d, const PairEnergies& pair, PairLane& lane) {
  auto& sums = lane.sums;
  sums[sum::solvation] += pair.gb;
  if (kind != PairKind::excluded) {
    sums[sum::charge] += pair.coulomb;
    sums[kind == PairKind::one_four ? sum::vdw14 : sum::vdw] += pair.vdw;
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // d points from k to i, so atom i gets the slope with a plus sign and k with a minus, which
    // keeps the pair's total gradient zero.
    const double de = pair.de_r * d[axis];
    lane.gradient[at(i)][axis] += de;
    lane.gradient[at(k)][axis] -= de;
    sums[sum::virial + axis] += de * d[axis];
  }
  const SolvationArrays& s = e.solvation_arrays;
  // de_dp is the slope in p = Bi Bk, so the slope in Bi is Bk times it. With Bi = 2 and Bk = 3,
  // atom i gets 3 de_dp and atom k gets 2 de_dp.
  lane.chain[at(i)] += s.born_radius[at(k)] * pair.de_dp;
  lane.chain[at(k)] += s.born_radius[at(i)] * pair.de_dp;
  const PerAtom<int>& molecule = e.molecule_lists.molecule_of;
  if (molecule[at(i)] != molecule[at(k)]) sums[sum::inter] += pair.gb + pair.coulomb + pair.vdw;
}

// Adds straight to the solvation slot and the chain sums. It has to run before the lanes take the
// slot's value as a start, since their total later overwrites the slot.
void selfTerms(Engine& e, const PairSetting& p, std::span<const double> charge) {
  SolvationArrays& s = e.solvation_arrays;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (!active(e, i) || charge[at(i)] == 0.0) continue;
    const double qq = kBornFactor * charge[at(i)] * charge[at(i)];
    const BornSelf self = bornSelf(p.reach.rm, qq, s.born_radius[at(i)]);
    e.energy_components.slot[slot::solvation] += self.energy;
    s.born_chain_sum[at(i)] += self.de_db;
  }
}

}  // namespace

void esolv1(Engine& e) {
  clearOutputs(e);
  born(e);
  nonpolarBornTerm(e);
  esolv1_pairs(e);
  esolv1_polar(e);
}

void esolv1_pairs(Engine& e) {
  if (e.charge_list.count == 0) return;
  const PairSetting p = pairSetting(e);
  const AtomCoordinates& c = e.atom_coordinates;
  const int n = c.count;
  std::vector<double> charge(at(n + 1), 0.0);
  for (int i = 1; i <= n; ++i) charge[at(i)] = siteCharge(e, i);
  selfTerms(e, p, charge);
  auto& slots = e.energy_components.slot;
  auto& virial = e.virial_tensor.component;
  // 0.5 n^2 approximates the n (n - 1) / 2 pairs of the loop: 500000 against 499500 for 1000
  // atoms.
  PairLanes lanes(e, n, 0.5 * n * n, e.gradient_components.array[term_array::nonbonded],
                  e.solvation_arrays.born_chain_sum,
                  {slots[slot::solvation], slots[slot::charge], slots[slot::vdw], slots[slot::vdw14],
                   e.intermolecular_energy.value, virial[1], virial[2], virial[3]});
  lanes.run([&](int i, PairLane& lane) {
    // One clearing per lane is enough. Atoms count from 1 and marks carry the atom's own number,
    // so marks left by another atom match neither i nor -i.
    if (lane.mark.empty()) lane.mark.assign(at(n + 1), 0);
    markPartners(e, lane.mark, i);
    for (int k = i + 1; k <= n; ++k) {
      // One active atom is enough for the pair to count in full; only pairs of two inactive atoms
      // drop out.
      if (!active(e, i) && !active(e, k)) continue;
      Vector3 d{c.x[at(i)] - c.x[at(k)], c.y[at(i)] - c.y[at(k)], c.z[at(i)] - c.z[at(k)]};
      if (p.wrapped) image(e, d[0], d[1], d[2], 0);
      const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (r2 > p.reach.off2) continue;
      const PairKind kind = lane.mark[at(k)] == i    ? PairKind::excluded
                            : lane.mark[at(k)] == -i ? PairKind::one_four
                                                     : PairKind::plain;
      book(e, i, k, kind, d, pairEnergies(e, p, i, k, charge[at(i)], charge[at(k)], kind, r2), lane);
    }
  });
  const std::array<double, kLaneSums> total = lanes.finish();
  // Assigned, not added: the starting values handed to the lanes cover what the slots held before,
  // such as the self terms.
  slots[slot::solvation] = total[sum::solvation];
  slots[slot::charge] = total[sum::charge];
  slots[slot::vdw] = total[sum::vdw];
  slots[slot::vdw14] = total[sum::vdw14];
  e.intermolecular_energy.value = total[sum::inter];
  for (std::size_t axis = 0; axis < 3; ++axis) virial[axis + 1] = total[sum::virial + axis];
}

// Needs the finished chain sums, with self and pair contributions, so it cannot run before
// esolv1_pairs.
void esolv1_polar(Engine& e) { bornChainRule(e); }

}  // namespace vlt::engine
