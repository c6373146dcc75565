#include "engine/dynamics/nonbonded_rows.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "engine/dynamics/tapers.h"
#include "engine/setup/engine_context.h"

// The pair arithmetic is compiled once per vector width the processor may
// offer and chosen when the program starts; each width gives the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define VLT_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VLT_VECTOR_CLONES
#endif

namespace vlt::engine {
namespace {

constexpr double kElectric = 332.05382;  // kcal Angstrom / (mol e^2)

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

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

// The classes in use, numbered from 0, and their pair tables.
void prepareTypes(const Engine& e, const PairConstants& constants, AtomTable& atoms) {
  const int n = e.atom_coordinates.count;
  std::vector<int> index_of_class(at(kMaxClasses + 1), -1);
  std::vector<int> classes;
  for (int atom = 1; atom <= n; ++atom) {
    const int cls = std::clamp(e.atom_identities.atom_class[at(atom)], 0, kMaxClasses);
    if (index_of_class[at(cls)] < 0) {
      index_of_class[at(cls)] = static_cast<int>(classes.size());
      classes.push_back(cls);
    }
    atoms.type[at(atom)] = index_of_class[at(cls)];
  }
  const int types = static_cast<int>(classes.size());
  atoms.types = types;
  const auto cells = at(types * types);
  atoms.rv2.assign(cells, 0.0);
  atoms.eps.assign(cells, 0.0);
  atoms.rv2_14.assign(cells, 0.0);
  atoms.eps_14.assign(cells, 0.0);
  const VdwPairTables& tables = e.vdw_pair_tables;
  for (int a = 0; a < types; ++a) {
    for (int b = 0; b < types; ++b) {
      const auto ca = at(classes[at(a)]), cb = at(classes[at(b)]);
      const auto cell = at(a * types + b);
      const double rv = tables.radius[ca][cb];
      const double rv14 = tables.radius14[ca][cb];
      atoms.rv2[cell] = rv * rv;
      atoms.eps[cell] = tables.depth[ca][cb];
      atoms.rv2_14[cell] = rv14 * rv14;
      atoms.eps_14[cell] = tables.depth14[ca][cb] * constants.vscale;
    }
  }
}

void markList(std::span<int> marker, std::span<const int> partners, int value) {
  for (int partner : partners) marker[at(partner)] = value;
}

double laneSum(const std::vector<double>& v, int count) {
  double l0 = 0.0, l1 = 0.0, l2 = 0.0, l3 = 0.0;
  int p = 0;
  for (; p + 4 <= count; p += 4) {
    l0 += v[at(p)];
    l1 += v[at(p + 1)];
    l2 += v[at(p + 2)];
    l3 += v[at(p + 3)];
  }
  if (p < count) l0 += v[at(p)];
  if (p + 1 < count) l1 += v[at(p + 1)];
  if (p + 2 < count) l2 += v[at(p + 2)];
  return (l0 + l1) + (l2 + l3);
}

void add(Vector3& g, double x, double y, double z) {
  g[0] += x;
  g[1] += y;
  g[2] += z;
}

void subtract(Vector3& g, double x, double y, double z) {
  g[0] -= x;
  g[1] -= y;
  g[2] -= z;
}

VLT_VECTOR_CLONES void evaluatePairs(const PairConstants& constants, RowPairs& p) {
  const int count = p.count;
  for (int j = 0; j < count; ++j) {
    const auto s = at(j);
    const PairInput in{p.xc[s],  p.yc[s],  p.zc[s], p.rc2[s], p.xr[s], p.yr[s], p.zr[s],
                       p.fik[s], p.rv2[s], p.eps[s], p.mx[s], p.my[s], p.mz[s], p.other[s] != 0};
    const PairOutput out = nonbondedPair(constants, in);
    p.vdw[s] = out.vdw;
    p.chg[s] = out.chg;
    p.inter[s] = out.inter;
    p.dedx[s] = out.dedx;
    p.dedy[s] = out.dedy;
    p.dedz[s] = out.dedz;
    p.dcx[s] = out.dcx;
    p.dcy[s] = out.dcy;
    p.dcz[s] = out.dcz;
    p.vir1[s] = out.vir1;
    p.vir2[s] = out.vir2;
    p.vir3[s] = out.vir3;
    p.vir4[s] = out.vir4;
    p.vir5[s] = out.vir5;
    p.vir6[s] = out.vir6;
  }
}

}  // namespace

PairConstants pairConstants(Engine& e) {
  PairConstants k;
  k.vscale = 1.0 / e.vdw_settings.vdw_scale;
  k.cscale = 1.0 / e.term_settings.charge_scale;
  k.fconst = kElectric / e.term_settings.dielectric;
  switch_(e, "CHARGE");
  const TaperCoefficients& tc = e.taper_coefficients;
  k.shift = 2.0 / (tc.off + tc.cut);
  k.off2 = tc.off2;
  k.cut2 = tc.cut2;
  k.c = tc.c;
  k.f = tc.f;
  return k;
}

void prepareAtoms(const Engine& e, const PairConstants& constants, AtomTable& atoms) {
  const int n = e.atom_coordinates.count;
  const auto size = at(n + 1);
  atoms.count = n;
  atoms.centre.assign(size, 0);
  atoms.dx.assign(size, 0.0);
  atoms.dy.assign(size, 0.0);
  atoms.dz.assign(size, 0.0);
  atoms.charge.assign(size, 0.0);
  atoms.type.assign(size, 0);
  atoms.molecule.assign(size, 0);
  const AtomCoordinates& a = e.atom_coordinates;
  for (int atom = 1; atom <= n; ++atom) {
    const auto s = at(atom);
    const int c = centreOf(e, atom);
    atoms.centre[s] = c;
    atoms.dx[s] = a.x[s] - a.x[at(c)];
    atoms.dy[s] = a.y[s] - a.y[at(c)];
    atoms.dz[s] = a.z[s] - a.z[at(c)];
    atoms.charge[s] = siteCharge(e, atom);
    atoms.molecule[s] = e.molecule_lists.molecule_of[s];
  }
  prepareTypes(e, constants, atoms);
}

void markRow(const Engine& e, std::span<int> marker, int i) {
  const TermSettings& use = e.term_settings;
  const ConnectivityLists& bonded = e.connectivity_lists;
  const PartnerLists& partners = e.partner_lists;
  marker[at(i)] = i;
  markList(marker, std::span(bonded.neighbour[at(i)]).first(at(bonded.count[at(i)])), i * use.charge_use12);
  markList(marker, std::span(partners.partner13[at(i)]).first(at(partners.count13[at(i)])), i * use.charge_use13);
  markList(marker, std::span(partners.partner14[at(i)]).first(at(partners.count14[at(i)])), i * use.charge_use14);
}

void RowPairs::reserve(int pairs) {
  const auto size = at(pairs);
  if (k.size() >= size) return;
  for (std::vector<int>* column : {&k, &ck}) column->resize(size);
  for (std::vector<double>* column :
       {&xc, &yc, &zc, &rc2, &xr, &yr, &zr, &fik, &rv2, &eps, &mx, &my, &mz, &vdw, &chg, &inter, &dedx, &dedy,
        &dedz, &dcx, &dcy, &dcz, &vir1, &vir2, &vir3, &vir4, &vir5, &vir6}) {
    column->resize(size);
  }
  other.resize(size);
}

RowAtom rowAtom(const Engine& e, const AtomTable& atoms, const PairConstants& constants, int i) {
  const auto s = at(i);
  RowAtom row;
  row.i = i;
  row.ci = atoms.centre[s];
  row.fi = atoms.charge[s] * constants.fconst;
  row.dx = atoms.dx[s];
  row.dy = atoms.dy[s];
  row.dz = atoms.dz[s];
  row.ox = e.molecule_offsets.x[s];
  row.oy = e.molecule_offsets.y[s];
  row.oz = e.molecule_offsets.z[s];
  row.type = atoms.type[s];
  row.molecule = atoms.molecule[s];
  return row;
}

void addRowPair(const Engine& e, const AtomTable& atoms, const PairConstants& constants, std::span<const int> marker,
                const RowAtom& row, int k, double xc, double yc, double zc, double rc2, RowPairs& pairs) {
  const auto s = at(k);
  const auto j = at(pairs.count);
  if (j >= pairs.k.size()) pairs.reserve(std::max(64, 2 * pairs.count));
  const int ck = atoms.centre[s];
  // The 1-4 charge test asks the partner's centre, the van der Waals test
  // the partner itself.
  double fik = row.fi * atoms.charge[s];
  if (marker[at(ck)] == -row.i) fik *= constants.cscale;
  const bool vdw14 = marker[s] == -row.i;
  const auto cell = at(row.type * atoms.types + atoms.type[s]);
  pairs.k[j] = k;
  pairs.ck[j] = ck;
  pairs.xc[j] = xc;
  pairs.yc[j] = yc;
  pairs.zc[j] = zc;
  pairs.rc2[j] = rc2;
  pairs.xr[j] = xc + row.dx - atoms.dx[s];
  pairs.yr[j] = yc + row.dy - atoms.dy[s];
  pairs.zr[j] = zc + row.dz - atoms.dz[s];
  pairs.fik[j] = fik;
  pairs.rv2[j] = vdw14 ? atoms.rv2_14[cell] : atoms.rv2[cell];
  pairs.eps[j] = vdw14 ? atoms.eps_14[cell] : atoms.eps[cell];
  pairs.mx[j] = e.molecule_offsets.x[s] - row.ox;
  pairs.my[j] = e.molecule_offsets.y[s] - row.oy;
  pairs.mz[j] = e.molecule_offsets.z[s] - row.oz;
  pairs.other[j] = atoms.molecule[s] != row.molecule ? 1 : 0;
  ++pairs.count;
}

void evaluateRow(const PairConstants& constants, RowPairs& pairs) { evaluatePairs(constants, pairs); }

void BlockAccumulator::begin(int atoms) {
  partial_.assign(at(atoms + 1), Vector3{});
  touched_.assign(at(atoms) / 64 + 1, 0);
  low_word_ = touched_.size();
  high_word_ = 0;
  vdw_ = chg_ = inter_ = 0.0;
  vir_.fill(0.0);
}

void BlockAccumulator::touch(int atom) {
  const std::size_t word = at(atom) / 64;
  touched_[word] |= std::uint64_t{1} << (at(atom) % 64);
  low_word_ = std::min(low_word_, word);
  high_word_ = std::max(high_word_, word);
}

void BlockAccumulator::addRow(const RowPairs& p, int i, int ci) {
  const int m = p.count;
  if (m == 0) return;
  vdw_ += laneSum(p.vdw, m);
  chg_ += laneSum(p.chg, m);
  inter_ += laneSum(p.inter, m);
  vir_[0] += laneSum(p.vir1, m);
  vir_[1] += laneSum(p.vir2, m);
  vir_[2] += laneSum(p.vir3, m);
  vir_[3] += laneSum(p.vir4, m);
  vir_[4] += laneSum(p.vir5, m);
  vir_[5] += laneSum(p.vir6, m);
  touch(i);
  add(partial_[at(i)], laneSum(p.dedx, m), laneSum(p.dedy, m), laneSum(p.dedz, m));
  touch(ci);
  add(partial_[at(ci)], laneSum(p.dcx, m), laneSum(p.dcy, m), laneSum(p.dcz, m));
  for (int j = 0; j < m; ++j) {
    const auto s = at(j);
    touch(p.k[s]);
    subtract(partial_[at(p.k[s])], p.dedx[s], p.dedy[s], p.dedz[s]);
    touch(p.ck[s]);
    subtract(partial_[at(p.ck[s])], p.dcx[s], p.dcy[s], p.dcz[s]);
  }
}

void BlockAccumulator::finish(BlockSums& out) {
  out.vdw = vdw_;
  out.chg = chg_;
  out.inter = inter_;
  out.vir = vir_;
  out.atom.clear();
  out.gradient.clear();
  for (std::size_t word = low_word_; word <= high_word_ && word < touched_.size(); ++word) {
    for (std::uint64_t bits = touched_[word]; bits != 0; bits &= bits - 1) {
      const int atom = static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      out.atom.push_back(atom);
      out.gradient.push_back(partial_[at(atom)]);
      partial_[at(atom)] = Vector3{};
    }
    touched_[word] = 0;
  }
  low_word_ = touched_.size();
  high_word_ = 0;
  vdw_ = chg_ = inter_ = 0.0;
  vir_.fill(0.0);
}

void foldBlockSums(Engine& e, const BlockSums& sums) {
  EnergyComponents& energy = e.energy_components;
  energy.slot[slot::vdw] += sums.vdw;
  energy.slot[slot::charge] += sums.chg;
  e.intermolecular_energy.value += sums.inter;
  auto& virial = e.virial_tensor.component;
  for (std::size_t c = 0; c < 6; ++c) virial[c + 1] += sums.vir[c];
}

void foldBlockGradient(Engine& e, const BlockSums& sums, int first, int last) {
  PerAtom<Vector3>& gradient = e.gradient_components.array[term_array::nonbonded];
  const auto begin = std::lower_bound(sums.atom.begin(), sums.atom.end(), first);
  for (auto it = begin; it != sums.atom.end() && *it <= last; ++it) {
    const Vector3& g = sums.gradient[at(static_cast<int>(it - sums.atom.begin()))];
    add(gradient[at(*it)], g[0], g[1], g[2]);
  }
}

}  // namespace vlt::engine
