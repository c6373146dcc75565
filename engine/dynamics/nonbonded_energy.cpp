#include "engine/dynamics/nonbonded_energy.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/tapers.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

constexpr double kElectric = 332.05382;  // kcal Angstrom / (mol e^2)
constexpr std::string_view kReplicaNotice = "cutoffs too large for speed method";

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

// What every pair of one call shares.
struct PairConstants {
  double vscale = 0;  // 1-4 well-depth factor
  double cscale = 0;  // 1-4 charge factor
  double fconst = 0;  // electric factor over the dielectric
  double shift = 0;   // charge energy shift
};

// The centre that stands for the atom's neutral group in the cutoff test.
// A column the charge set-up never filled (the charge term off) names no
// atom: each atom is then its own centre.
int centreOf(const Engine& e, int atom) {
  const int centre = e.charge_list.neutral_centre[at(atom)];
  return centre >= 1 && centre <= e.atom_coordinates.count ? centre : atom;
}

double siteCharge(const Engine& e, int atom) {
  const ChargeList& sites = e.charge_list;
  const int site = sites.site_of_atom[at(atom)];
  return site >= 1 && site <= sites.count ? sites.charge[at(site)] : 0.0;
}

void clearOwnOutputs(Engine& e) {
  EnergyComponents& energy = e.energy_components;
  energy.slot[slot::vdw] = 0.0;
  energy.slot[slot::vdw14] = 0.0;
  energy.slot[slot::charge] = 0.0;
  const int n = e.atom_coordinates.count;
  for (int array : {term_array::vdw, term_array::charge, term_array::nonbonded}) {
    PerAtom<Vector3>& gradient = e.gradient_components.array[at(array)];
    for (int atom = 1; atom <= n; ++atom) gradient[at(atom)] = {0.0, 0.0, 0.0};
  }
}

void resetWork(Engine& e) {
  NonbondedWork& work = e.nonbonded_work;
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) {
    work.pair_marker[at(atom)] = 0;
    work.scaled_charge[at(atom)] = siteCharge(e, atom);
  }
}

void markList(PerAtom<int>& marker, std::span<const int> partners, int value) {
  for (int partner : partners) marker[at(partner)] = value;
}

// Later lists overwrite earlier ones: a partner that is both 1-3 and 1-4
// takes the 1-4 use.
void markPartners(Engine& e, int i) {
  PerAtom<int>& marker = e.nonbonded_work.pair_marker;
  const TermSettings& use = e.term_settings;
  const ConnectivityLists& bonded = e.connectivity_lists;
  const PartnerLists& partners = e.partner_lists;
  marker[at(i)] = i;
  markList(marker, std::span(bonded.neighbour[at(i)]).first(at(bonded.count[at(i)])), i * use.charge_use12);
  markList(marker, std::span(partners.partner13[at(i)]).first(at(partners.count13[at(i)])), i * use.charge_use13);
  markList(marker, std::span(partners.partner14[at(i)]).first(at(partners.count14[at(i)])), i * use.charge_use14);
}

// The energies and radial factors of one pair before tapering.
struct PairTerms {
  double vdw = 0;
  double charge = 0;
  double de = 0;  // r dE/dr
  double fik = 0;
};

PairTerms pairTerms(const Engine& e, const PairConstants& constants, int i, int partner, int partner_centre,
                    double fi, double rinv) {
  const NonbondedWork& work = e.nonbonded_work;
  const VdwPairTables& tables = e.vdw_pair_tables;
  PairTerms t;
  t.fik = fi * work.scaled_charge[at(partner)];
  // The 1-4 charge test asks the partner's centre, the van der Waals test
  // the partner itself.
  if (work.pair_marker[at(partner_centre)] == -i) t.fik *= constants.cscale;
  const auto class_i = at(e.atom_identities.atom_class[at(i)]);
  const auto class_k = at(e.atom_identities.atom_class[at(partner)]);
  double rv = tables.radius[class_i][class_k];
  double eps = tables.depth[class_i][class_k];
  if (work.pair_marker[at(partner)] == -i) {
    rv = tables.radius14[class_i][class_k];
    eps = tables.depth14[class_i][class_k] * constants.vscale;
  }
  const double ratio = rv * rv * rinv * rinv;
  const double p6 = ratio * ratio * ratio;
  const double p12 = p6 * p6;
  t.vdw = eps * (p12 - 2.0 * p6);
  t.charge = t.fik * rinv - constants.shift * t.fik;
  t.de = -12.0 * eps * (p12 - p6) - t.fik * rinv;
  return t;
}

// Quintic energy taper and charge correction at the centre distance; dc
// is the centre part of the derivative over rc.
double taperPair(const TaperCoefficients& tc, double rc2, PairTerms& t) {
  const double rc = std::sqrt(rc2);
  const double rc3 = rc2 * rc, rc4 = rc2 * rc2, rc5 = rc4 * rc, rc6 = rc3 * rc3, rc7 = rc6 * rc;
  const auto& c = tc.c;
  const auto& f = tc.f;
  const double taper = c[0] + c[1] * rc + c[2] * rc2 + c[3] * rc3 + c[4] * rc4 + c[5] * rc5;
  const double dtaper = c[1] + 2.0 * c[2] * rc + 3.0 * c[3] * rc2 + 4.0 * c[4] * rc3 + 5.0 * c[5] * rc4;
  const double trans =
      f[0] + f[1] * rc + f[2] * rc2 + f[3] * rc3 + f[4] * rc4 + f[5] * rc5 + f[6] * rc6 + f[7] * rc7;
  const double dtrans = f[1] + 2.0 * f[2] * rc + 3.0 * f[3] * rc2 + 4.0 * f[4] * rc3 + 5.0 * f[5] * rc4 +
                        6.0 * f[6] * rc5 + 7.0 * f[7] * rc6;
  const double dc = (dtaper * (t.vdw + t.charge) + t.fik * dtrans) / rc;
  t.de *= taper;
  t.charge = t.charge * taper + t.fik * trans;
  t.vdw *= taper;
  return dc;
}

void addGradient(Vector3& g, double x, double y, double z) {
  g[0] += x;
  g[1] += y;
  g[2] += z;
}

// One pair that passed the cutoff test: its atoms and centres, the centre
// separation and the atom separation under the same image shift.
struct Pair {
  int i = 0, k = 0, ci = 0, ck = 0;
  double xc = 0, yc = 0, zc = 0;
  double xr = 0, yr = 0, zr = 0;
};

// Energies, gradient on atoms and centres, virial and intermolecular part.
void addPair(Engine& e, const Pair& p, const PairTerms& t, double de, double dc) {
  const double dedx = p.xr * de, dedy = p.yr * de, dedz = p.zr * de;
  const double dcx = p.xc * dc, dcy = p.yc * dc, dcz = p.zc * dc;
  e.energy_components.slot[slot::charge] += t.charge;
  e.energy_components.slot[slot::vdw] += t.vdw;
  PerAtom<Vector3>& gradient = e.gradient_components.array[term_array::nonbonded];
  addGradient(gradient[at(p.i)], dedx, dedy, dedz);
  addGradient(gradient[at(p.ci)], dcx, dcy, dcz);
  addGradient(gradient[at(p.k)], -dedx, -dedy, -dedz);
  addGradient(gradient[at(p.ck)], -dcx, -dcy, -dcz);
  auto& virial = e.virial_tensor.component;
  virial[1] += p.xc * dcx + p.xr * dedx;
  virial[2] += p.yc * dcy + p.yr * dedy;
  virial[3] += p.zc * dcz + p.zr * dedz;
  // Along the separation of the two molecules' centres of mass.
  const MoleculeOffsets& offset = e.molecule_offsets;
  virial[4] += (dcx + dedx) * (offset.x[at(p.k)] - offset.x[at(p.i)] + p.xr);
  virial[5] += (dcy + dedy) * (offset.y[at(p.k)] - offset.y[at(p.i)] + p.yr);
  virial[6] += (dcz + dedz) * (offset.z[at(p.k)] - offset.z[at(p.i)] + p.zr);
  const PerAtom<int>& molecule = e.molecule_lists.molecule_of;
  if (molecule[at(p.i)] != molecule[at(p.k)]) e.intermolecular_energy.value += t.vdw + t.charge;
}

// The pairs of first atom i with every later atom its marker does not skip.
void pairsOf(Engine& e, const PairConstants& constants, int i) {
  const AtomCoordinates& a = e.atom_coordinates;
  const TaperCoefficients& tc = e.taper_coefficients;
  const PerAtom<int>& marker = e.nonbonded_work.pair_marker;
  const bool wrapped = e.periodic_box.use_image != 0;
  Pair p;
  p.i = i;
  p.ci = centreOf(e, i);
  const double fi = e.nonbonded_work.scaled_charge[at(i)] * constants.fconst;
  for (int k = i + 1; k <= a.count; ++k) {
    if (marker[at(k)] == i) continue;
    p.k = k;
    p.ck = centreOf(e, k);
    p.xc = a.x[at(p.ci)] - a.x[at(p.ck)];
    p.yc = a.y[at(p.ci)] - a.y[at(p.ck)];
    p.zc = a.z[at(p.ci)] - a.z[at(p.ck)];
    if (wrapped) image(e, p.xc, p.yc, p.zc, 0);
    const double rc2 = p.xc * p.xc + p.yc * p.yc + p.zc * p.zc;
    if (rc2 > tc.off2) continue;
    p.xr = p.xc + (a.x[at(i)] - a.x[at(p.ci)]) - (a.x[at(k)] - a.x[at(p.ck)]);
    p.yr = p.yc + (a.y[at(i)] - a.y[at(p.ci)]) - (a.y[at(k)] - a.y[at(p.ck)]);
    p.zr = p.zc + (a.z[at(i)] - a.z[at(p.ci)]) - (a.z[at(k)] - a.z[at(p.ck)]);
    const double rinv = 1.0 / std::sqrt(p.xr * p.xr + p.yr * p.yr + p.zr * p.zr);
    PairTerms t = pairTerms(e, constants, i, k, p.ck, fi, rinv);
    const double dc = rc2 > tc.cut2 ? taperPair(tc, rc2, t) : 0.0;
    addPair(e, p, t, t.de * rinv * rinv, dc);
  }
}

}  // namespace

// LIGHTS asks for the ordered pair search of the speed method. Returning
// without it would drop the whole non-bonded energy; the plain loop finds
// the same pairs.
void enbn1(Engine& e) { enbn1a(e); }

void enbn1a(Engine& e) {
  clearOwnOutputs(e);
  resetWork(e);
  PairConstants constants;
  constants.vscale = 1.0 / e.vdw_settings.vdw_scale;
  constants.cscale = 1.0 / e.term_settings.charge_scale;
  constants.fconst = kElectric / e.term_settings.dielectric;
  switch_(e, "CHARGE");
  constants.shift = 2.0 / (e.taper_coefficients.off + e.taper_coefficients.cut);
  for (int i = 1; i < e.atom_coordinates.count; ++i) {
    markPartners(e, i);
    pairsOf(e, constants, i);
  }
  // Replicas would be needed; the pairs above took the nearest image only.
  if (e.periodic_box.use_replica != 0) {
    e.files.writeError("");
    e.files.writeError(kReplicaNotice);
  }
}

}  // namespace vlt::engine
