/*
 * Turns accepted non-bonded pairs into energies, virial and gradient in a reproducible order. The
 * call's constants and a per-atom table are prepared first and only read by the rows. For each row
 * the marks are set, the row is begun, its pairs are collected into chunks and evaluated, and
 * ending the row adds its own share to the block. Finishing a block hands over its sums and clears
 * the dense storage for the next one. Two fold functions then add the block to the engine's
 * totals.
 */
#include "engine/dynamics/nonbonded_rows.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "engine/dynamics/pair_kernels.h"
#include "engine/dynamics/tapers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {
namespace {

constexpr double kElectric = 332.05382;  // kcal Angstrom / (mol e^2)

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

// A column the charge set-up never filled (the charge term off) names no
// atom: each atom is then its own centre.
int centreOf(const Engine& e, int atom) {
  // The range test makes the result usable as an index into the coordinate columns, which start at
  // 1.
  const int centre = e.charge_list.neutral_centre[at(atom)];
  return centre >= 1 && centre <= e.atom_coordinates.count ? centre : atom;
}

// The classes in use, numbered from 0 in the order atoms first use them.
struct ClassNumbers {
  // -1 stands for a class no atom has used yet.
  std::vector<int> index_of_class = std::vector<int>(at(kMaxClasses + 1), -1);
  std::vector<int> classes;

  // Clamps just as classNumbers does, so an atom counted there finds its number here and not the
  // -1.
  int typeOf(const Engine& e, int atom) const {
    return index_of_class[at(std::clamp(e.atom_identities.atom_class[at(atom)], 0, kMaxClasses))];
  }
};

// Runs over the atoms in order on one thread, which fixes the numbering: classes 7, 3, 7 get
// numbers 0, 1, 0 and leave classes = {7, 3}.
ClassNumbers classNumbers(const Engine& e) {
  ClassNumbers numbers;
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) {
    const int cls = std::clamp(e.atom_identities.atom_class[at(atom)], 0, kMaxClasses);
    if (numbers.index_of_class[at(cls)] < 0) {
      numbers.index_of_class[at(cls)] = static_cast<int>(numbers.classes.size());
      numbers.classes.push_back(cls);
    }
  }
  return numbers;
}

// The pair tables of the classes in use.
void prepareTypes(const Engine& e, const PairConstants& constants, const std::vector<int>& classes,
                  AtomTable& atoms) {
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
      // The same layout is used by addPair: with 3 types, the pair (2, 1) is in cell 2 * 3 + 1 =
      // 7.
      const auto cell = at(a * types + b);
      const double rv = tables.radius[ca][cb];
      const double rv14 = tables.radius14[ca][cb];
      atoms.rv2[cell] = rv * rv;
      atoms.eps[cell] = tables.depth[ca][cb];
      atoms.rv2_14[cell] = rv14 * rv14;
      // The 1-4 scale is folded into the depth here, so a pair only has to choose its table. The
      // charge scale is applied per pair instead.
      atoms.eps_14[cell] = tables.depth14[ca][cb] * constants.vscale;
    }
  }
}

void markList(std::span<int> marker, std::span<const int> partners, int value) {
  for (int partner : partners) marker[at(partner)] = value;
}

void subtract(Vector3& g, double x, double y, double z) {
  g[0] -= x;
  g[1] -= y;
  g[2] -= z;
}

void add(Vector3& g, double x, double y, double z) {
  g[0] += x;
  g[1] += y;
  g[2] += z;
}

// Floating-point addition is not associative, so other brackets could change the last bits of the
// result.
double laneTotal(const std::array<double, kLanes>& l) { return (l[0] + l[1]) + (l[2] + l[3]); }

}  // namespace

// Sites are numbered from 1, so a site of 0 or one past the count is never used as an index.
double siteCharge(const Engine& e, int atom) {
  const ChargeList& sites = e.charge_list;
  const int site = sites.site_of_atom[at(atom)];
  return site >= 1 && site <= sites.count ? sites.charge[at(site)] : 0.0;
}

PairConstants pairConstants(Engine& e) {
  PairConstants k;
  // The settings are divisors: a vdw_scale of 2.0 gives a factor of 0.5. All three must be
  // non-zero.
  k.vscale = 1.0 / e.vdw_settings.vdw_scale;
  k.cscale = 1.0 / e.term_settings.charge_scale;
  k.fconst = kElectric / e.term_settings.dielectric;
  // This comes before the reads below, which take the shift, the cutoffs and the polynomials from
  // the engine's taper coefficients.
  switch_(e, "CHARGE");
  const TaperCoefficients& tc = e.taper_coefficients;
  // The reciprocal of the midpoint between the two distances: 9 and 10 give 2 / 19, or 1 / 9.5.
  k.shift = 2.0 / (tc.off + tc.cut);
  k.off2 = tc.off2;
  k.cut2 = tc.cut2;
  k.taper = taperPolynomials(tc);
  return k;
}

void prepareAtoms(const Engine& e, const PairConstants& constants, AtomTable& atoms, WorkerPool* pool) {
  const int n = e.atom_coordinates.count;
  const auto size = at(n + 1);
  atoms.count = n;
  // Every entry from 1 on is written below; entry 0 stays as made.
  atoms.record.resize(size);
  atoms.molecule.resize(size);
  const AtomCoordinates& a = e.atom_coordinates;
  const MoleculeOffsets& offset = e.molecule_offsets;
  // The class numbers come first, so that each record is written by the
  // one thread that fills it.
  const ClassNumbers numbers = classNumbers(e);
  // Writes only the entries first to last and reads shared data, so separate ranges can run on
  // several threads without locks.
  const auto fill = [&](int first, int last) {
    for (int atom = first; atom <= last; ++atom) {
      const auto s = at(atom);
      const int c = centreOf(e, atom);
      PartnerRecord& r = atoms.record[s];
      r.centre = c;
      r.dx = a.x[s] - a.x[at(c)];
      r.dy = a.y[s] - a.y[at(c)];
      r.dz = a.z[s] - a.z[at(c)];
      r.charge = siteCharge(e, atom);
      r.cx = a.x[at(c)];
      r.cy = a.y[at(c)];
      r.cz = a.z[at(c)];
      r.type = numbers.typeOf(e, atom);
      atoms.molecule[s] = {offset.x[s], offset.y[s], offset.z[s], e.molecule_lists.molecule_of[s]};
    }
  };
  if (pool != nullptr) runOverRanges(*pool, 1, n, kAtomsPerPass, fill);
  else fill(1, n);
  prepareTypes(e, constants, numbers.classes, atoms);
}

// The marks carry the row's own number, so the marker needs no clearing between rows: a 3 left by
// row 3 matches neither 5 nor -5 in row 5. A use setting of 1 gives i, -1 gives -i, and 0 gives a
// mark that matches no row.
void markRow(const Engine& e, std::span<int> marker, int i) {
  const TermSettings& use = e.term_settings;
  const ConnectivityLists& bonded = e.connectivity_lists;
  const PartnerLists& partners = e.partner_lists;
  marker[at(i)] = i;
  markList(marker, std::span(bonded.neighbour[at(i)]).first(at(bonded.count[at(i)])), i * use.charge_use12);
  markList(marker, std::span(partners.partner13[at(i)]).first(at(partners.count13[at(i)])), i * use.charge_use13);
  markList(marker, std::span(partners.partner14[at(i)]).first(at(partners.count14[at(i)])), i * use.charge_use14);
}

// Keeps pointers to both tables, so they must outlive the rows. Storage is remade only when the
// atom count changes; otherwise it relies on finish having cleared it.
void BlockAccumulator::begin(const Engine&, const AtomTable& atoms, const PairConstants& constants) {
  atoms_ = &atoms;
  constants_ = &constants;
  const auto size = at(atoms.count + 1);
  if (partial_.size() != size) {
    partial_.assign(size, Vector3{});
    touched_.assign(size / 64 + 1, 0);
  }
}

void BlockAccumulator::beginRow(std::span<const int> marker, int i) {
  const PartnerRecord& r = atoms_->record[at(i)];
  // Only a view is kept, so the marks of row i must stay unchanged until its last addPair.
  marker_ = marker;
  i_ = i;
  ci_ = r.centre;
  type_ = r.type;
  const PartnerMolecule& m = atoms_->molecule[at(i)];
  molecule_ = m.molecule;
  fi_ = r.charge * constants_->fconst;
  dx_ = r.dx;
  dy_ = r.dy;
  dz_ = r.dz;
  ox_ = m.ox;
  oy_ = m.oy;
  oz_ = m.oz;
  chunk_.count = 0;
  row_pairs_ = 0;
  for (auto& lane : lanes_) lane.fill(0.0);
}

// One bit per atom: atom 70 sets bit 6 of word 1.
void BlockAccumulator::touch(int atom) { touched_[at(atom) / 64] |= std::uint64_t{1} << (at(atom) % 64); }

void BlockAccumulator::flushChunk() {
  PairChunk& p = chunk_;
  const int m = p.count;
  if (m == 0) return;
  evaluatePairs(*constants_, p);
  // The chunk length is a multiple of four: pair j of the chunk is in lane
  // j mod 4 of the row as well.
  addToLanes(p, lanes_);
  // Goes pair by pair because several partners may share a centre, and each must add to what the
  // last one left there.
  for (int j = 0; j < m; ++j) {
    const auto s = at(j);
    touch(p.k[s]);
    subtract(partial_[at(p.k[s])], p.dedx[s], p.dedy[s], p.dedz[s]);
    touch(p.ck[s]);
    subtract(partial_[at(p.ck[s])], p.dcx[s], p.dcy[s], p.dcz[s]);
  }
  row_pairs_ += m;
  p.count = 0;
}

void BlockAccumulator::endRow() {
  // The pairs still in the chunk must reach the lanes before the totals are taken.
  flushChunk();
  // A row without pairs marks no atom, so it adds no entry to the block.
  if (row_pairs_ == 0) return;
  const auto total = [&](int q) { return laneTotal(lanes_[at(q)]); };
  vdw_ += total(0);
  chg_ += total(1);
  inter_ += total(2);
  for (int c = 0; c < 6; ++c) vir_[at(c)] += total(3 + c);
  touch(i_);
  // The row's atom and centre gain what the partners lost in flushChunk. Lanes 9 to 11 hold the
  // atom's part, 12 to 14 the centre's.
  add(partial_[at(i_)], total(9), total(10), total(11));
  touch(ci_);
  add(partial_[at(ci_)], total(12), total(13), total(14));
}

void BlockAccumulator::finish(BlockSums& out) {
  out.vdw = vdw_;
  out.chg = chg_;
  out.inter = inter_;
  out.vir = vir_;
  out.atom.clear();
  out.gradient.clear();
  for (std::size_t word = 0; word < touched_.size(); ++word) {
    // Each turn takes the lowest set bit and clears it, so atoms come out ascending, as the binary
    // search in foldBlockGradient requires.
    for (std::uint64_t bits = touched_[word]; bits != 0; bits &= bits - 1) {
      const int atom = static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      out.atom.push_back(atom);
      out.gradient.push_back(partial_[at(atom)]);
      // Clearing just the touched entries keeps the cost to the atoms of the block, not of the
      // whole system.
      partial_[at(atom)] = Vector3{};
    }
    touched_[word] = 0;
  }
  vdw_ = chg_ = inter_ = 0.0;
  vir_.fill(0.0);
}

void foldBlockSums(Engine& e, const BlockSums& sums) {
  EnergyComponents& energy = e.energy_components;
  energy.slot[slot::vdw] += sums.vdw;
  energy.slot[slot::charge] += sums.chg;
  e.intermolecular_energy.value += sums.inter;
  auto& virial = e.virial_tensor.component;
  // The engine's virial components are numbered from 1, the block's from 0.
  for (std::size_t c = 0; c < 6; ++c) virial[c + 1] += sums.vir[c];
}

// Calls with separate atom ranges write separate gradient entries. With block atoms 3, 8 and 12,
// the range 5 to 10 folds in atom 8 alone.
void foldBlockGradient(Engine& e, const BlockSums& sums, int first, int last) {
  PerAtom<Vector3>& gradient = e.gradient_components.array[term_array::nonbonded];
  const auto begin = std::lower_bound(sums.atom.begin(), sums.atom.end(), first);
  for (auto it = begin; it != sums.atom.end() && *it <= last; ++it) {
    const Vector3& g = sums.gradient[at(static_cast<int>(it - sums.atom.begin()))];
    add(gradient[at(*it)], g[0], g[1], g[2]);
  }
}

}  // namespace vlt::engine
