#include "engine/dynamics/mutating_nonbonded.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/dynamics/fast_water_pairs.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/mutating_pairs.h"
#include "engine/dynamics/neighbour_lists.h"
#include "engine/dynamics/nonbonded_energy.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/pair_lanes.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr int kMutateIn = 1;
constexpr int kMutateOut = 2;
constexpr int kEnvironment = 3;
constexpr std::size_t kCouplings = 4;  // C_in, C_out, VDW_in, VDW_out of one state

// Columns of the soft-core coefficient table.
namespace column {
constexpr std::size_t alpha_l_rest = 1, l = 2, l4 = 3, l3_4 = 5, l4_12 = 6, soft_core = 7;
}  // namespace column

// FAST-CHANGE moves the current couplings linearly from the lower to the
// upper state over the run. The evaluation before the first step (when the
// step count is not yet known) is at the lower state.
void fastChange(Engine& e) {
  FreeEnergyState& f = e.free_energy_state;
  if (f.fast_change == 0) return;
  const MdRunState& run = e.md_run_state;
  const double step = run.run_steps > 0 ? static_cast<double>(run.current_step) : 0.0;
  const double count = run.run_steps > 0 ? static_cast<double>(run.run_steps) : 1.0;
  for (std::size_t c = 0; c < kCouplings; ++c) {
    const double lower = f.coupling[c + kCouplings];
    const double upper = f.coupling[c + 2 * kCouplings];
    f.coupling[c] = lower + (upper - lower) * step / count;
  }
  fillSoftcoreTable(f);
}

void addSums(MutationSums& to, const MutationSums& s) {
  to.vdw += s.vdw;
  to.chg += s.chg;
  to.inter += s.inter;
  for (std::size_t c = 0; c < s.virial.size(); ++c) to.virial[c] += s.virial[c];
  to.h += s.h;
  to.lower += s.lower;
  to.upper += s.upper;
  to.dhdl_charge += s.dhdl_charge;
  to.dhdl_vdw += s.dhdl_vdw;
}

struct GroupRange {
  int lowest = 0;
  int highest = 0;
};

// A region takes part when its flag is on and it holds groups.
std::optional<GroupRange> regionGroups(const Engine& e, int region) {
  const MutationRanges& m = e.mutation_ranges;
  const auto r = at(region - 1);
  const GroupRange range{m.lowest_group[r], m.highest_group[r]};
  if (m.region_on[r] == 0 || range.lowest < 1 || range.lowest > range.highest) return std::nullopt;
  return range;
}

// Coupling entries count from 1: the charge coupling of region r is entry
// r of the current state, r + 4 of the lower and r + 8 of the upper; the
// van der Waals coupling is entry r + 2, r + 6 and r + 10.
RegionCoupling regionCoupling(const FreeEnergyState& f, int region) {
  const auto& t = f.softcore_table;
  const auto entry = [region](int offset) { return at(region + offset - 1); };
  RegionCoupling c;
  c.sign = f.region_sign[at(region - 1)];
  c.charge = t[column::l][entry(0)];
  c.charge_lower = t[column::l][entry(4)];
  c.charge_upper = t[column::l][entry(8)];
  c.l4 = t[column::l4][entry(2)];
  c.l4_12 = t[column::l4_12][entry(2)];
  c.l3_4 = t[column::l3_4][entry(2)];
  c.alpha_l_rest = t[column::alpha_l_rest][entry(2)];
  c.g = t[column::soft_core][entry(2)];
  c.l4_lower = t[column::l4][entry(6)];
  c.g_lower = t[column::soft_core][entry(6)];
  c.l4_upper = t[column::l4][entry(10)];
  c.g_upper = t[column::soft_core][entry(10)];
  return c;
}

// A group pair within the cutoff: the partner group and its lead atom, the
// wrapped separation of the two leads with the shift the wrap applied (the
// atoms take the same shift), its square and the taper there.
struct GroupPair {
  int group = 0;
  int lead = 0;
  Vector3 d{};
  Vector3 shift{};
  double rc2 = 0;
  GroupTaper taper;
};

// What every pair of one evaluation shares.
struct Pass {
  PairConstants constants;
  double inv_off = 0;
  std::array<double, 4> taper{};
  AtomTable atoms;
  std::vector<unsigned char> lennard_jones;  // per atom: its class carries van der Waals parameters
  std::optional<WaterConstants> water;       // the fast path of FAST-WATER pairs
  int water_group = 0;                       // the first FAST-WATER group
};

// What one lane adds up, and its group under way.
struct LaneWork {
  MutationSums sums;
  std::vector<GroupPair> partners;
};

void beginPass(Engine& e, Pass& p) {
  clearNonbondedOutputs(e);
  p.constants = pairConstants(e);
  p.inv_off = 1.0 / e.taper_coefficients.off;
  p.taper = e.taper_coefficients.s;
  prepareAtoms(e, p.constants, p.atoms);
  const int n = e.atom_coordinates.count;
  p.lennard_jones.assign(at(n + 1), 0);
  for (int atom = 1; atom <= n; ++atom) {
    const int cls = std::clamp(e.atom_identities.atom_class[at(atom)], 0, kMaxClasses);
    p.lennard_jones[at(atom)] = e.vdw_pair_tables.zero_depth[at(cls)] == 0 ? 1 : 0;
    e.nonbonded_work.pair_marker[at(atom)] = 0;
  }
}

bool groupPair(Engine& e, const Pass& p, int c, int group, GroupPair& out) {
  const int c2 = e.atom_groups.lead[at(group)];
  const Vector3 raw = minus(position(e, c), position(e, c2));
  Vector3 d = raw;
  if (e.periodic_box.use_image != 0) image(e, d[0], d[1], d[2], 0);
  const double rc2 = dot(d, d);
  if (rc2 > p.constants.off2) return false;
  out = {group, c2, d, minus(d, raw), rc2, {}};
  return true;
}

PairTerms pairTerms(const Pass& p, std::span<const int> marker, int i, int k) {
  const AtomTable& atoms = p.atoms;
  const PartnerRecord& ri = atoms.record[at(i)];
  const PartnerRecord& rk = atoms.record[at(k)];
  const bool one_four = marker[at(k)] == -i;
  double fik = p.constants.fconst * ri.charge * rk.charge;
  if (one_four) fik *= p.constants.cscale;
  const auto cell = at(ri.type * atoms.types + rk.type);
  const bool lj = p.lennard_jones[at(i)] != 0 && p.lennard_jones[at(k)] != 0;
  return {fik, one_four ? atoms.rv2_14[cell] : atoms.rv2[cell], one_four ? atoms.eps_14[cell] : atoms.eps[cell], lj};
}

struct PairAtoms {
  int i, k;   // the two atoms
  int c, c2;  // their group leads
};

void bookPair(const Pass& p, std::span<Vector3> gradient, MutationSums& sums, const PairAtoms& a, const Vector3& xr,
              const Vector3& d, const PairEnergy& pair) {
  const PartnerMolecule& mi = p.atoms.molecule[at(a.i)];
  const PartnerMolecule& mk = p.atoms.molecule[at(a.k)];
  const Vector3 molecules{xr[0] + mk.ox - mi.ox, xr[1] + mk.oy - mi.oy, xr[2] + mk.oz - mi.oz};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double on_atom = xr[axis] * pair.de;
    const double on_lead = d[axis] * pair.dc;
    gradient[at(a.i)][axis] += on_atom;
    gradient[at(a.c)][axis] += on_lead;
    gradient[at(a.k)][axis] -= on_atom;
    gradient[at(a.c2)][axis] -= on_lead;
    sums.virial[axis] += d[axis] * on_lead + xr[axis] * on_atom;
    sums.virial[axis + 3] += (on_lead + on_atom) * molecules[axis];
  }
  sums.vdw += pair.vdw;
  sums.chg += pair.chg;
  if (mi.molecule != mk.molecule) sums.inter += pair.vdw + pair.chg;
}

// Every atom of group g with every atom of each accepted partner group
// that its pair markers do not skip. A group with itself gives each pair
// of its atoms once.
template <typename Kernel>
void pairAtoms(const Engine& e, const Pass& p, PairLane& lane, LaneWork& work, int g, const Kernel& kernel) {
  const AtomGroups& groups = e.atom_groups;
  const AtomCoordinates& xyz = e.atom_coordinates;
  const std::span<int> marker(lane.mark);
  const int c = groups.lead[at(g)];
  for (int slot = groups.start[at(g)]; slot < groups.start[at(g + 1)]; ++slot) {
    const int i = groups.ordered[at(slot)];
    markRow(e, marker, i);
    const Vector3 ri = position(xyz, i);
    for (const GroupPair& partner : work.partners) {
      const int from = partner.group == g ? slot + 1 : groups.start[at(partner.group)];
      for (int s = from; s < groups.start[at(partner.group + 1)]; ++s) {
        const int k = groups.ordered[at(s)];
        if (marker[at(k)] == i) continue;
        const Vector3 rk = position(xyz, k);
        const Vector3 xr{ri[0] - rk[0] + partner.shift[0], ri[1] - rk[1] + partner.shift[1],
                         ri[2] - rk[2] + partner.shift[2]};
        const PairEnergy pair = kernel(pairTerms(p, marker, i, k), dot(xr, xr), partner.taper, work.sums);
        bookPair(p, lane.gradient, work.sums, {i, k, c, partner.lead}, xr, partner.d, pair);
      }
    }
  }
}

// Group g with the partner groups that `partners` names: whole group pairs
// are dropped at the cutoff first; pairs of two FAST-WATER molecules take
// the fast path within the water cutoff and are dropped beyond it.
template <typename Partners, typename Kernel>
void pairGroup(Engine& e, const Pass& p, PairLane& lane, LaneWork& work, int g, const Partners& partners,
               const Kernel& kernel) {
  const int c = e.atom_groups.lead[at(g)];
  work.partners.clear();
  partners(g, [&](int g2) {
    GroupPair pair;
    if (!groupPair(e, p, c, g2, pair)) return;
    if (p.water && g >= p.water_group && g2 >= p.water_group) {
      if (g2 != g && pair.rc2 <= p.water->off2) {
        fastWaterPair(e, *p.water, c, pair.lead, pair.d, pair.rc2, lane.gradient, work.sums);
      }
      return;
    }
    pair.taper = groupTaper(p.taper, p.constants.cut2, pair.rc2);
    work.partners.push_back(pair);
  });
  if (!work.partners.empty()) pairAtoms(e, p, lane, work, g, kernel);
}

// The partner groups of group g in a region: every group of the region
// from g on (enbn1mua), or g's neighbour list for the region (enbn1muc).
// The visit gets each partner group.
struct EveryGroup {
  template <typename Visit>
  void operator()(const Engine&, int g, int, const GroupRange& range, Visit visit) const {
    for (int g2 = std::max(g, range.lowest); g2 <= range.highest; ++g2) visit(g2);
  }
  static double pairs(const Engine& e) {
    const double n = e.atom_coordinates.count;
    return 0.5 * n * n;
  }
};

struct ListedGroups {
  template <typename Visit>
  void operator()(const Engine& e, int g, int region, const GroupRange&, Visit visit) const {
    const NeighbourList& list = e.neighbour_list;
    const int first = list.first[at(g)][at(region)];
    if (first < 1) return;
    const int last = first + list.last_offset[at(g)][at(region)];
    for (int k = first; k <= last; ++k) visit(list.list[at(k)]);
  }
  // About as many atom pairs as listed group pairs times the atoms of two groups.
  static double pairs(const Engine& e) {
    const double atoms_per_group =
        static_cast<double>(e.atom_coordinates.count) / std::max(1, e.atom_groups.count);
    return static_cast<double>(e.neighbour_list.length) * atoms_per_group * atoms_per_group;
  }
};

// One sweep of groups over partner groups: the groups of `region` with
// those of `partner_region`, at full strength or mutated with `coupling`.
struct Sweep {
  int region = 0;
  int partner_region = 0;
  GroupRange groups;
  GroupRange partner_groups;
  std::optional<RegionCoupling> coupling;
};

// Every region with itself (and those after it), then each mutated region
// with the environment, in the order the rows are counted.
std::vector<Sweep> sweepsOf(const Engine& e) {
  std::vector<Sweep> sweeps;
  for (int region : {kMutateIn, kMutateOut, kEnvironment}) {
    const std::optional<GroupRange> range = regionGroups(e, region);
    if (range) sweeps.push_back({region, region, *range, *range, std::nullopt});
  }
  const std::optional<GroupRange> environment = regionGroups(e, kEnvironment);
  if (!environment) return sweeps;
  for (int region : {kMutateIn, kMutateOut}) {
    const std::optional<GroupRange> range = regionGroups(e, region);
    if (range) {
      sweeps.push_back({region, kEnvironment, *range, *environment, regionCoupling(e.free_energy_state, region)});
    }
  }
  return sweeps;
}

// The rows of all sweeps go out on the pair lanes (see pair_lanes.h), so
// that every thread count gives the same bits.
template <typename Source>
MutationSums walkRegions(Engine& e, const Pass& p, Source source) {
  const std::vector<Sweep> sweeps = sweepsOf(e);
  std::vector<int> first_row;  // each sweep's first row, counting from 1
  int rows = 0;
  for (const Sweep& sweep : sweeps) {
    first_row.push_back(rows + 1);
    rows += sweep.groups.highest - sweep.groups.lowest + 1;
  }
  PairLanes lanes(e, rows, Source::pairs(e), e.gradient_components.array[term_array::nonbonded], {}, {});
  std::vector<LaneWork> work(at(lanes.count()));
  const int n = e.atom_coordinates.count;
  lanes.run([&](int row, PairLane& lane) {
    const auto s = static_cast<std::size_t>(std::upper_bound(first_row.begin(), first_row.end(), row) -
                                            first_row.begin() - 1);
    const Sweep& sweep = sweeps[s];
    const int g = sweep.groups.lowest + row - first_row[s];
    if (lane.mark.empty()) lane.mark.assign(at(n + 1), 0);
    LaneWork& mine = work[at(lane.index)];
    const auto partners = [&](int group, auto visit) {
      source(e, group, sweep.partner_region, sweep.partner_groups, visit);
    };
    if (!sweep.coupling) {
      const auto full = [&p](const PairTerms& terms, double r2, const GroupTaper& taper, MutationSums&) {
        return fullStrengthPair(terms, r2, p.inv_off, taper);
      };
      pairGroup(e, p, lane, mine, g, partners, full);
      return;
    }
    const RegionCoupling& coupling = *sweep.coupling;
    const auto mutated = [&](const PairTerms& terms, double r2, const GroupTaper& taper, MutationSums& sums) {
      const MutatedPairEnergy m = softCorePair(terms, r2, p.inv_off, taper, coupling);
      sums.dhdl_charge += coupling.sign * m.dq;
      sums.dhdl_vdw += coupling.sign * m.dv;
      sums.h += m.pair.vdw + m.pair.chg;
      sums.lower += m.lower;
      sums.upper += m.upper;
      return m.pair;
    };
    pairGroup(e, p, lane, mine, g, partners, mutated);
  });
  lanes.finish();
  MutationSums total = work[0].sums;
  for (std::size_t l = 1; l < work.size(); ++l) addSums(total, work[l].sums);
  return total;
}

void bookSums(Engine& e, const MutationSums& s) {
  e.energy_components.slot[slot::vdw] += s.vdw;
  e.energy_components.slot[slot::charge] += s.chg;
  for (std::size_t c = 0; c < s.virial.size(); ++c) e.virial_tensor.component[c + 1] += s.virial[c];
  e.intermolecular_energy.value += s.inter;
  FreeEnergyState& f = e.free_energy_state;
  f.accumulators[0] += s.h;
  f.accumulators[1] += s.upper;
  f.accumulators[2] += s.lower;
  f.more_accumulators[0] += s.dhdl_charge;
  f.more_accumulators[1] += s.dhdl_vdw;
}

// 1 rebuilds at every step (the set-up refuses intervals below 1); a list
// never built is built.
bool neighbourListDue(const Engine& e) {
  const int step = e.md_run_state.current_step;
  const int every = e.cutoff_settings.neighbor_frequency;
  return step == 0 || every <= 1 || step % every == 1 || e.neighbour_list.length == 0;
}

}  // namespace

void enbn1mut(Engine& e) {
  fastChange(e);
  if (e.cutoff_settings.use_neighbor_list != 0) {
    enbn1muc(e);
  } else {
    enbn1mua(e);
  }
}

void enbn1mua(Engine& e) {
  Pass p;
  beginPass(e, p);
  bookSums(e, walkRegions(e, p, EveryGroup{}));
  noteReplicas(e);
}

void enbn1muc(Engine& e) {
  Pass p;
  beginPass(e, p);
  if (neighbourListDue(e)) makenlist(e);
  const MutationRanges& m = e.mutation_ranges;
  if (m.fast_water != 0 && m.fast_water_group >= 1) {
    p.water = waterConstants(e, e.atom_groups.lead[at(m.fast_water_group)], p.constants.fconst);
    p.water_group = m.fast_water_group;
  }
  bookSums(e, walkRegions(e, p, ListedGroups{}));
  noteReplicas(e);
}

}  // namespace vlt::engine
