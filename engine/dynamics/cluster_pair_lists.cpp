#include "engine/dynamics/cluster_pair_lists.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/sort_in_parallel.h"
#include "engine/dynamics/whole_numbers.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {
namespace {

using SpecialPair = ClusterPairLists::SpecialPair;

constexpr unsigned kAllPairs = 0xffffU;

// Calls visit(partner) for every atom of first atom i's bonded lists, as
// the markers of the row are made from them.
template <class Visit>
void visitRowLists(const Engine& e, int i, Visit visit) {
  const ConnectivityLists& bonded = e.connectivity_lists;
  const PartnerLists& partners = e.partner_lists;
  for (int p : std::span(bonded.neighbour[at(i)]).first(at(bonded.count[at(i)]))) visit(p);
  for (int p : std::span(partners.partner13[at(i)]).first(at(partners.count13[at(i)]))) visit(p);
  for (int p : std::span(partners.partner14[at(i)]).first(at(partners.count14[at(i)]))) visit(p);
}

// The atoms of each group, by centre.
struct GroupMembers {
  std::vector<int> start, atom;

  std::span<const int> of(int centre) const {
    return std::span(atom).subspan(at(start[at(centre)]), at(start[at(centre) + 1] - start[at(centre)]));
  }
};

GroupMembers groupMembers(const AtomTable& atoms) {
  const int n = atoms.count;
  GroupMembers g;
  g.start.assign(at(n + 2), 0);
  for (int k = 1; k <= n; ++k) ++g.start[at(atoms.centre(k) + 1)];
  for (int c = 0; c <= n; ++c) g.start[at(c + 1)] += g.start[at(c)];
  g.atom.assign(at(n), 0);
  std::vector<int> fill(g.start.begin(), g.start.end() - 1);
  for (int k = 1; k <= n; ++k) g.atom[at(fill[at(atoms.centre(k))]++)] = k;
  return g;
}

// Every pair (lo, hi), lo < hi, that the row markers of lo skip or scale:
// the partner itself for the skip and the van der Waals 1-4 test, the
// partner's centre for the charge 1-4 test, as the plain loop asks them.
std::vector<SpecialPair> specialPairsOf(const Engine& e, const AtomTable& atoms) {
  const int n = atoms.count;
  const GroupMembers members = groupMembers(atoms);
  std::vector<int> marker(at(n + 1), 0);
  std::vector<SpecialPair> pairs;
  for (int i = 1; i <= n; ++i) {
    markRow(e, std::span(marker), i);
    visitRowLists(e, i, [&](int p) {
      if (p > i && marker[at(p)] == i) pairs.push_back({i, p, ClusterPairLists::kSkip});
      if (p > i && marker[at(p)] == -i) pairs.push_back({i, p, ClusterPairLists::kVdw14});
      if (marker[at(p)] != -i) return;
      for (int hi : members.of(p)) {
        if (hi > i) pairs.push_back({i, hi, ClusterPairLists::kChg14});
      }
    });
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const SpecialPair& a, const SpecialPair& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
  std::vector<SpecialPair> merged;
  for (const SpecialPair& p : pairs) {
    if (!merged.empty() && merged.back().lo == p.lo && merged.back().hi == p.hi) merged.back().flags |= p.flags;
    else merged.push_back(p);
  }
  return merged;
}

// A special pair as the lists see it: under the lower cluster, at its
// atom pair bit.
struct SpecialBit {
  int k;
  int bit;
  unsigned flags;
};

// The special pairs of each first cluster, ascending by second cluster.
struct SpecialBits {
  std::vector<int> start;  // clusters + 1 offsets
  std::vector<SpecialBit> bit;

  std::span<const SpecialBit> of(int cluster) const {
    return std::span(bit).subspan(at(start[at(cluster)]), at(start[at(cluster) + 1] - start[at(cluster)]));
  }
};

SpecialBits specialBits(const ClusterLayout& layout, std::span<const SpecialPair> pairs, WorkerPool& pool) {
  struct Placed {
    int first;
    SpecialBit bit;
  };
  std::vector<Placed> placed(pairs.size());
  runOverRanges(pool, 0, static_cast<int>(pairs.size()) - 1, kAtomsPerTask, [&](int from, int to) {
    for (auto i = at(from); i <= at(to); ++i) {
      int a = layout.slot_of_atom[at(pairs[i].lo)];
      int b = layout.slot_of_atom[at(pairs[i].hi)];
      if (a / kClusterSize > b / kClusterSize || (a / kClusterSize == b / kClusterSize && a > b)) std::swap(a, b);
      const int bit = (a % kClusterSize) * kClusterSize + b % kClusterSize;
      placed[i] = {a / kClusterSize, {b / kClusterSize, bit, pairs[i].flags}};
    }
  });
  // Pairs of one cluster pair may come in any order: their masks are joined.
  sortInParallel(placed, pool, [](const Placed& x, const Placed& y) {
    return x.first != y.first ? x.first < y.first : x.bit.k < y.bit.k;
  });
  SpecialBits bits;
  bits.start.assign(at(layout.clusters + 1), 0);
  bits.bit.resize(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    ++bits.start[at(placed[i].first + 1)];
    bits.bit[i] = placed[i].bit;
  }
  for (int c = 0; c < layout.clusters; ++c) bits.start[at(c + 1)] += bits.start[at(c)];
  return bits;
}

// The slots of each cluster that hold atoms, a bit each.
std::vector<unsigned> filledSlots(const ClusterLayout& layout, WorkerPool& pool) {
  std::vector<unsigned> filled(at(layout.clusters), 0);
  runOverRanges(pool, 0, layout.clusters - 1, kAtomsPerTask / kClusterSize, [&](int first, int last) {
    for (int c = first; c <= last; ++c) {
      for (int lane = 0; lane < kClusterSize; ++lane) {
        if (layout.atom_of_slot[at(c * kClusterSize + lane)] != 0) filled[at(c)] |= 1U << lane;
      }
    }
  });
  return filled;
}

// The atom pairs of two clusters whose slots both hold atoms; within one
// cluster only those of a later slot.
unsigned pairsOf(std::span<const unsigned> filled, int first, int other) {
  constexpr unsigned kLaterSlot = 0x08ceU;  // jj > ii: 0-1 0-2 0-3 1-2 1-3 2-3
  unsigned mask = 0;
  for (int ii = 0; ii < kClusterSize; ++ii) {
    if ((filled[at(first)] >> ii & 1U) != 0) mask |= filled[at(other)] << (ii * kClusterSize);
  }
  return first == other ? mask & kLaterSlot : mask;
}

// Cells of about one cluster each over the box centres, each cluster in
// the cell of its centre. A query visits the cells that can hold a box
// within the reach: those whose region, widened by the widest half
// extent, lies within the reach of the box.
struct BoxGrid {
  std::array<int, 3> cells{1, 1, 1};
  std::array<double, 3> low{}, size{}, widest{};
  std::array<double, 3> edge{};
  bool periodic = false;
  std::vector<int> start, member;
  std::array<std::vector<double>, 6> member_box;  // centre x, y, z, half x, y, z, in member order

  int index(int cx, int cy, int cz) const { return (cz * cells[1] + cy) * cells[0] + cx; }

  // The cell along axis d that holds u, before any wrap or clamp; far
  // points (a cutoff of thousands of cells) are held to a range an int
  // keeps.
  int rawCell(double u, std::size_t d) const {
    return static_cast<int>(std::clamp(std::floor((u - low[d]) / size[d]), -1.0e8, 1.0e8));
  }

  int cellAlong(double u, std::size_t d) const {
    const int c = rawCell(u, d);
    if (periodic) return ((c % cells[d]) + cells[d]) % cells[d];
    return std::clamp(c, 0, cells[d] - 1);
  }

  // The cells along axis d whose region comes within `reach` of [from,
  // to], as a first cell and a count (wrapped when periodic).
  std::pair<int, int> span(double from, double to, std::size_t d) const {
    int a = rawCell(from, d);
    int b = rawCell(to, d);
    if (periodic) {
      if (b - a + 1 >= cells[d]) return {0, cells[d]};
      return {((a % cells[d]) + cells[d]) % cells[d], b - a + 1};
    }
    a = std::clamp(a, 0, cells[d] - 1);
    b = std::clamp(b, 0, cells[d] - 1);
    return {a, b - a + 1};
  }

  // The least distance along axis d from [centre - half, centre + half]
  // to cell c's region widened by the widest half extent.
  double gapTo(double centre, double half, int c, std::size_t d) const {
    double apart = std::fabs(centre - (low[d] + (c + 0.5) * size[d]));
    if (periodic) apart = std::fabs(apart - edge[d] * nearestWhole(apart / edge[d]));
    return std::max(0.0, apart - half - 0.5 * size[d] - widest[d]);
  }

  // Calls visit(begin, end) for runs of members (in cell order) that
  // hold every box within the reach of `box`: per row of cells along x,
  // the cells whose widened region lies within the reach.
  template <class Visit>
  void visitRuns(const double* box, double reach, Visit visit) const {
    // A query spans a few cells along each axis; their gaps are taken once.
    constexpr int kMaxSpan = 64;
    std::array<std::pair<int, int>, 3> range;
    std::array<std::array<double, kMaxSpan>, 3> gap2{};
    for (std::size_t d = 0; d < 3; ++d) {
      const double margin = box[3 + d] + reach + widest[d];
      range[d] = span(box[d] - margin, box[d] + margin, d);
      range[d].second = std::min(range[d].second, kMaxSpan);
      for (int i = 0; i < range[d].second; ++i) {
        const double g = gapTo(box[d], box[3 + d], (range[d].first + i) % cells[d], d);
        gap2[d][at(i)] = g * g;
      }
    }
    const double reach2 = reach * reach;
    for (int z = 0; z < range[2].second; ++z) {
      for (int y = 0; y < range[1].second; ++y) {
        const double yz = gap2[2][at(z)] + gap2[1][at(y)];
        if (yz > reach2) continue;
        // The gap along x falls and then rises: the cells within reach are one run.
        int x0 = 0, x1 = range[0].second - 1;
        while (x0 <= x1 && yz + gap2[0][at(x0)] > reach2) ++x0;
        while (x1 >= x0 && yz + gap2[0][at(x1)] > reach2) --x1;
        if (x0 > x1) continue;
        const int row = index(0, (range[1].first + y) % cells[1], (range[2].first + z) % cells[2]);
        // Periodic runs may pass the last cell and go on from the first.
        int a = range[0].first + x0, b = range[0].first + x1;
        if (a >= cells[0]) {
          a -= cells[0];
          b -= cells[0];
        }
        if (b < cells[0]) {
          visit(start[at(row + a)], start[at(row + b + 1)]);
        } else {
          visit(start[at(row + a)], start[at(row + cells[0])]);
          visit(start[at(row)], start[at(row + b - cells[0] + 1)]);
        }
      }
    }
  }
};

constexpr double kClustersPerCell = 1.0;
// No query spans more cells along an axis than the grid has.
constexpr int kMaxCellsPerAxis = 64;

BoxGrid boxGrid(std::span<const double> box, int clusters, const ClusterSpace& space) {
  BoxGrid g;
  g.periodic = space.periodic;
  g.edge = space.edge;
  std::array<double, 3> length = space.edge;
  for (std::size_t d = 0; d < 3; ++d) {
    double lo = box[d], hi = box[d];
    for (int c = 0; c < clusters; ++c) {
      lo = std::min(lo, box[at(6 * c) + d]);
      hi = std::max(hi, box[at(6 * c) + d]);
      g.widest[d] = std::max(g.widest[d], box[at(6 * c) + 3 + d]);
    }
    if (!space.periodic) {
      g.low[d] = lo;
      length[d] = std::max(hi - lo, 1.0e-6);
    }
  }
  const double volume = length[0] * length[1] * length[2];
  const double side = std::cbrt(volume * kClustersPerCell / std::max(clusters, 1));
  for (std::size_t d = 0; d < 3; ++d) {
    g.cells[d] = static_cast<int>(std::clamp(std::floor(length[d] / side), 1.0, double{kMaxCellsPerAxis}));
    g.size[d] = length[d] / g.cells[d];
  }
  const int total = g.cells[0] * g.cells[1] * g.cells[2];
  std::vector<int> cell_of(at(clusters));
  g.start.assign(at(total + 1), 0);
  for (int c = 0; c < clusters; ++c) {
    const double* b = box.data() + at(6 * c);
    cell_of[at(c)] = g.index(g.cellAlong(b[0], 0), g.cellAlong(b[1], 1), g.cellAlong(b[2], 2));
    ++g.start[at(cell_of[at(c)] + 1)];
  }
  for (int cell = 0; cell < total; ++cell) g.start[at(cell + 1)] += g.start[at(cell)];
  g.member.assign(at(clusters), 0);
  std::vector<int> fill(g.start.begin(), g.start.end() - 1);
  for (int c = 0; c < clusters; ++c) g.member[at(fill[at(cell_of[at(c)])]++)] = c;
  for (std::size_t q = 0; q < 6; ++q) {
    g.member_box[q].resize(at(clusters));
    for (std::size_t m = 0; m < at(clusters); ++m) g.member_box[q][m] = box[at(6 * g.member[m]) + q];
  }
  return g;
}


// A worker's room for one cluster's query. The clusters found are marked
// in a bit set over all clusters and read back in ascending order, which
// spares a sort; every word read back is cleared again.
struct ListScratch {
  std::vector<std::uint64_t> found;
  std::vector<double> gap2;
  std::vector<int> near;
};

// The squared gaps between the box of `first` and the boxes of members
// begin..end, without a branch, so that the loop runs in vectors.
void gapsTo(const BoxGrid& grid, const double* box, int begin, int end, double* gap2) {
  const std::array<const double*, 6> m = {grid.member_box[0].data(), grid.member_box[1].data(),
                                          grid.member_box[2].data(), grid.member_box[3].data(),
                                          grid.member_box[4].data(), grid.member_box[5].data()};
  const bool periodic = grid.periodic;
  const auto gap = [](double centre, double half, double other, double other_half, double edge, bool wrap) {
    double apart = std::fabs(centre - other);
    const double image = std::fabs(apart - edge);
    apart = wrap && image < apart ? image : apart;
    const double g = apart - (half + other_half);
    return g > 0.0 ? g * g : 0.0;
  };
  const double* x = m[0] + begin;
  const double* y = m[1] + begin;
  const double* z = m[2] + begin;
  const double* hx = m[3] + begin;
  const double* hy = m[4] + begin;
  const double* hz = m[5] + begin;
  for (int k = 0; k < end - begin; ++k) {
    gap2[k] = gap(box[0], box[3], x[k], hx[k], grid.edge[0], periodic) +
              gap(box[1], box[4], y[k], hy[k], grid.edge[1], periodic) +
              gap(box[2], box[5], z[k], hz[k], grid.edge[2], periodic);
  }
}

// The clusters from `first` on whose boxes come within the reach of its
// own, ascending, into w.near.
void nearClusters(const BoxGrid& grid, std::span<const double> box, double reach, int first, ListScratch& w) {
  const std::size_t words = at(grid.member.size() / 64 + 1);
  if (w.found.size() < words) w.found.assign(words, 0);
  const double* own = box.data() + at(6 * first);
  const double reach2 = reach * reach;
  std::uint64_t* found = w.found.data();
  const int* member = grid.member.data();
  int last = first;
  grid.visitRuns(own, reach, [&](int begin, int end) {
    if (w.gap2.size() < at(end - begin)) w.gap2.resize(at(end - begin));
    const double* gap2 = w.gap2.data();
    gapsTo(grid, own, begin, end, w.gap2.data());
    // Without a branch: whether a box is near follows no pattern.
    for (int k = begin; k < end; ++k) {
      const int other = member[k];
      const bool near = other >= first && gap2[k - begin] <= reach2;
      const auto word = static_cast<unsigned>(other) / 64;
      found[word] |= std::uint64_t{near} << (static_cast<unsigned>(other) % 64);
      last = near && other > last ? other : last;
    }
  });
  w.near.clear();
  for (unsigned word = static_cast<unsigned>(first) / 64; word <= static_cast<unsigned>(last) / 64; ++word) {
    for (std::uint64_t bits = found[word]; bits != 0; bits &= bits - 1) {
      w.near.push_back(static_cast<int>(word * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
    }
    found[word] = 0;
  }
}

void listCluster(std::span<const unsigned> filled, const BoxGrid& grid, std::span<const double> box, double reach,
                 int first, std::span<const SpecialBit> bits, ListScratch& w, BlockLists& out) {
  nearClusters(grid, box, reach, first, w);
  std::size_t b = 0;
  int entries = 0, specials = 0;
  for (int k : w.near) {
    unsigned interact = pairsOf(filled, first, k);
    unsigned vdw14 = 0, chg14 = 0;
    while (b < bits.size() && bits[b].k < k) ++b;
    for (; b < bits.size() && bits[b].k == k; ++b) {
      const unsigned bit = 1U << bits[b].bit;
      if ((bits[b].flags & ClusterPairLists::kSkip) != 0) interact &= ~bit & kAllPairs;
      if ((bits[b].flags & ClusterPairLists::kVdw14) != 0) vdw14 |= bit;
      if ((bits[b].flags & ClusterPairLists::kChg14) != 0) chg14 |= bit;
    }
    if (interact == 0) continue;
    std::uint16_t special = 0;
    if ((vdw14 | chg14) != 0) {
      out.specials.push_back({static_cast<std::uint16_t>(vdw14), static_cast<std::uint16_t>(chg14)});
      special = static_cast<std::uint16_t>(++specials);
    }
    out.entries.push_back({k, static_cast<std::uint16_t>(interact), special});
    ++entries;
  }
  out.count.push_back(entries);
  out.special_count.push_back(specials);
}

}  // namespace

// On the threads: each range reads the records that the same range of
// the atom table's fill wrote.
bool ClusterPairLists::sameAtoms(const Engine& e, const AtomTable& atoms, WorkerPool& pool) const {
  if (atom_count_ != e.atom_coordinates.count || atoms.count != atom_count_) return false;
  std::atomic<bool> same{true};
  runOverRanges(pool, 1, atoms.count, kAtomsPerPass, [&](int first, int last) {
    for (int k = first; k <= last; ++k) {
      if (centre_[at(k)] != atoms.centre(k)) {
        same = false;
        return;
      }
    }
  });
  return same;
}

double ClusterPairLists::mostMoved(const Engine& e, const ClusterSpace& space, WorkerPool& pool) const {
  const AtomCoordinates& a = e.atom_coordinates;
  std::vector<double> most(at(a.count / kAtomsPerPass + 1), 0.0);
  // A largest value is the same whichever range finds it first.
  runOverRanges(pool, 1, a.count, kAtomsPerPass, [&](int first, int last) {
    double range_most = 0.0;
    for (int k = first; k <= last; ++k) {
      const auto s = at(k);
      std::array<double, 3> d = {a.x[s] - x_[s], a.y[s] - y_[s], a.z[s] - z_[s]};
      if (space.periodic) {
        for (std::size_t c = 0; c < 3; ++c) d[c] -= space.edge[c] * nearestWhole(d[c] / space.edge[c]);
      }
      range_most = std::max(range_most, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    most[at((first - 1) / kAtomsPerPass)] = range_most;
  });
  return *std::max_element(most.begin(), most.end());
}

void ClusterPairLists::update(const Engine& e, const AtomTable& atoms, const ClusterSpace& space, double cutoff,
                              std::array<std::span<const double>, 3> centre, WorkerPool& pool) {
  const bool atoms_same = sameAtoms(e, atoms, pool);
  const bool same = atoms_same && cutoff_ == cutoff && periodic_ == space.periodic &&
                    (!space.periodic || edge_ == space.edge);
  if (same) {
    const double most = mostMoved(e, space, pool);
    // Two atoms that each moved less than half the buffer are still listed
    // if they have come within the cutoff.
    const double allowed = 0.5 * buffer_ * (1.0 - 1.0e-6);
    ++evaluations_;
    if (most < allowed * allowed) return;
    const double rate = std::sqrt(most) / evaluations_;
    buffer_ = std::clamp(2.0 * rate * kListEvaluations, kLeastBuffer, kMostBuffer);
  } else if (!atoms_same) {
    special_pairs_ = specialPairsOf(e, atoms);
  }
  rebuild(e, atoms, space, cutoff, centre, pool);
}

// The blocks' lists one after another, each block copied by a task.
void ClusterPairLists::gatherLists(WorkerPool& pool, int blocks) {
  std::vector<std::size_t> entry_at(at(blocks + 1), 0), special_at(at(blocks + 1), 0);
  for (std::size_t b = 0; b < at(blocks); ++b) {
    entry_at[b + 1] = entry_at[b] + block_lists_[b].entries.size();
    special_at[b + 1] = special_at[b] + block_lists_[b].specials.size();
  }
  entries_.resize(entry_at.back());
  specials_.resize(special_at.back());
  entry_start_.resize(at(layout_.clusters + 1));
  special_start_.resize(at(layout_.clusters + 1));
  entry_start_[0] = special_start_[0] = 0;
  pool.run(blocks, [&](int b, int) {
    const BlockLists& block = block_lists_[at(b)];
    std::copy(block.entries.begin(), block.entries.end(),
              entries_.begin() + static_cast<std::ptrdiff_t>(entry_at[at(b)]));
    std::copy(block.specials.begin(), block.specials.end(),
              specials_.begin() + static_cast<std::ptrdiff_t>(special_at[at(b)]));
    auto entry = static_cast<std::int32_t>(entry_at[at(b)]);
    auto special = static_cast<std::int32_t>(special_at[at(b)]);
    for (std::size_t c = 0; c < block.count.size(); ++c) {
      const std::size_t cluster = at(b * kClustersPerBlock) + c;
      entry += block.count[c];
      special += block.special_count[c];
      entry_start_[cluster + 1] = entry;
      special_start_[cluster + 1] = special;
    }
  });
}

void ClusterPairLists::rebuild(const Engine& e, const AtomTable& atoms, const ClusterSpace& space, double cutoff,
                               std::array<std::span<const double>, 3> centre, WorkerPool& pool) {
  const AtomCoordinates& a = e.atom_coordinates;
  const int n = a.count;
  layout_ = makeClusterLayout(centre[0], centre[1], centre[2], n, space, pool);
  const int clusters = layout_.clusters;
  const int blocks = clusterBlockCount(clusters);
  const auto blockRange = [clusters](int b) {
    return std::pair(b * kClustersPerBlock, std::min(clusters, (b + 1) * kClustersPerBlock));
  };
  std::vector<double> box(at(6 * clusters));
  pool.run(blocks, [&](int b, int) {
    const auto [first, last] = blockRange(b);
    clusterBoxes(layout_, centre, space, first, last, box);
  });
  const double reach = cutoff + buffer_;
  const BoxGrid grid = boxGrid(box, clusters, space);
  const SpecialBits bits = specialBits(layout_, special_pairs_, pool);
  const std::vector<unsigned> filled = filledSlots(layout_, pool);
  block_lists_.resize(at(blocks));
  std::vector<ListScratch> scratch(at(pool.size()));
  pool.run(blocks, [&](int b, int worker) {
    BlockLists& out = block_lists_[at(b)];
    out.clear();
    const auto [first, last] = blockRange(b);
    for (int c = first; c < last; ++c) listCluster(filled, grid, box, reach, c, bits.of(c), scratch[at(worker)], out);
  });
  gatherLists(pool, blocks);
  groups_ = false;
  for (int k = 1; k <= n; ++k) groups_ = groups_ || atoms.centre(k) != k;
  atom_count_ = n;
  cutoff_ = cutoff;
  periodic_ = space.periodic;
  edge_ = space.edge;
  centre_.assign(at(n + 1), 0);
  for (int k = 1; k <= n; ++k) centre_[at(k)] = atoms.centre(k);
  x_.assign(a.x.begin(), a.x.begin() + n + 1);
  y_.assign(a.y.begin(), a.y.begin() + n + 1);
  z_.assign(a.z.begin(), a.z.begin() + n + 1);
  evaluations_ = 0;
  ++rebuilds_;
}

}  // namespace vlt::engine
