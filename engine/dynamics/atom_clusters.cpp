#include "engine/dynamics/atom_clusters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "engine/dynamics/cluster_kernel_args.h"
#include "engine/dynamics/sort_in_parallel.h"
#include "engine/dynamics/whole_numbers.h"
#include "engine/setup/area_index.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {
namespace {

// A sparse or flat system still gets columns no wider than this.
constexpr double kMinimumVolumePerAtom = 1.0;  // cubic Angstrom
constexpr int kMaxColumnsPerAxis = 1 << 20;
constexpr double kBoxSlack = 1.0e-9;  // Angstrom

struct Bounds {
  std::array<double, 3> low{}, length{};
};

Bounds boundsOf(std::span<const double> x, std::span<const double> y, std::span<const double> z, int atoms,
                const ClusterSpace& space) {
  Bounds b;
  const std::array<std::span<const double>, 3> axes = {x, y, z};
  for (std::size_t d = 0; d < 3; ++d) {
    if (space.periodic) {
      b.length[d] = space.edge[d];
      continue;
    }
    const auto values = axes[d].subspan(1, at(atoms));
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    b.low[d] = *low;
    b.length[d] = *high - *low;
  }
  return b;
}

// Spreads the low 21 bits of v to every third bit.
std::uint64_t spread(std::uint64_t v) {
  v &= 0x1fffff;
  v = (v | v << 32) & 0x1f00000000ffffULL;
  v = (v | v << 16) & 0x1f0000ff0000ffULL;
  v = (v | v << 8) & 0x100f00f00f00f00fULL;
  v = (v | v << 4) & 0x10c30c30c30c30c3ULL;
  v = (v | v << 2) & 0x1249249249249249ULL;
  return v;
}

std::uint64_t mortonOf(int ix, int iy, int iz) {
  return spread(static_cast<std::uint64_t>(ix)) | spread(static_cast<std::uint64_t>(iy)) << 1 |
         spread(static_cast<std::uint64_t>(iz)) << 2;
}

// A flat or single-atom extent has bins of width 0: everything in bin 0.
int binOf(double u, double low, double width, int bins) {
  const double t = std::floor((u - low) / width);
  if (!(t >= 0.0)) return 0;
  return t >= bins ? bins - 1 : static_cast<int>(t);
}

struct Cluster {
  std::uint64_t key;
  int first;  // index into the column-sorted atoms
  int count;
};

// Cuts one column's atoms, sorted along z, into clusters: the length of the
// cluster starting at each position, 0 elsewhere; returns how many. Atoms
// that share a centre (a group) lie next to each other in that order, and a
// group of up to four that does not fit in what is left of a cluster starts
// the next one: a cluster of whole groups has a box of its few centres, and
// its pairs with another cluster are mostly all within the cutoff or all
// beyond it. Without groups every run is one atom and the clusters are fours.
int cutColumn(std::span<const int> atoms, std::span<const double> x, std::span<const double> y,
              std::span<const double> z, std::span<std::uint8_t> length) {
  const auto same_centre = [&](int a, int b) {
    return x[at(a)] == x[at(b)] && y[at(a)] == y[at(b)] && z[at(a)] == z[at(b)];
  };
  int clusters = 0, open = -1, fill = 0;
  for (std::size_t pos = 0; pos < atoms.size();) {
    std::size_t run = 1;
    while (pos + run < atoms.size() && same_centre(atoms[pos], atoms[pos + run])) ++run;
    if (run <= kClusterSize && fill + static_cast<int>(run) > kClusterSize) fill = 0;
    for (std::size_t k = 0; k < run; ++k, ++pos) {
      if (fill == 0) {
        open = static_cast<int>(pos);
        ++clusters;
      }
      length[at(open)] = static_cast<std::uint8_t>(++fill);
      if (fill == kClusterSize) fill = 0;
    }
  }
  return clusters;
}

// Columns per task of the layout's per-column work.
constexpr int kColumnsPerTask = 64;

}  // namespace

double wrapIntoCell(double u, double edge, bool periodic) {
  return periodic ? u - edge * wholeBelow(u / edge) : u;
}

ClusterLayout makeClusterLayout(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                int atoms, const ClusterSpace& space, WorkerPool& pool) {
  ClusterLayout layout;
  layout.slot_of_atom.assign(at(atoms + 1), -1);
  if (atoms < 1) return layout;
  const Bounds b = boundsOf(x, y, z, atoms, space);
  const double volume = std::max(b.length[0] * b.length[1] * b.length[2], kMinimumVolumePerAtom * atoms);
  // Columns about as wide as a cluster of four is long.
  const double width = std::cbrt(kClusterSize * volume / atoms);
  std::array<int, 3> bins{};
  for (std::size_t d = 0; d < 3; ++d) {
    bins[d] = static_cast<int>(std::clamp(std::floor(b.length[d] / width), 1.0, double{kMaxColumnsPerAxis}));
  }
  const auto column_of = [&](int atom) {
    return binOf(y[at(atom)], b.low[1], b.length[1] / bins[1], bins[1]) * bins[0] +
           binOf(x[at(atom)], b.low[0], b.length[0] / bins[0], bins[0]);
  };
  // A flat, sparse system (a few molecules far apart in one plane) could
  // ask for more columns than it has atoms, and the column tables below
  // hold one entry per column: no more columns than atoms.
  const double asked = static_cast<double>(bins[0]) * bins[1];
  if (asked > atoms) {
    const double shrink = std::sqrt(asked / atoms);
    for (std::size_t d = 0; d < 2; ++d) bins[d] = std::max(1, static_cast<int>(bins[d] / shrink));
  }
  const int columns = bins[0] * bins[1];
  // The atoms by column, each column in atom order (a counting sort over
  // fixed ranges of atoms), then each column along z: the order is one
  // whatever the thread count, as every key is distinct.
  std::vector<int> column(at(atoms + 1), 0);
  const int ranges = (atoms - 1) / kAtomsPerTask + 1;
  std::vector<std::vector<int>> range_count(at(ranges));
  runOverRanges(pool, 1, atoms, kAtomsPerTask, [&](int first, int last) {
    std::vector<int>& count = range_count[at((first - 1) / kAtomsPerTask)];
    count.assign(at(columns), 0);
    for (int atom = first; atom <= last; ++atom) {
      column[at(atom)] = column_of(atom);
      ++count[at(column[at(atom)])];
    }
  });
  std::vector<int> column_start(at(columns + 1), 0);
  for (int c = 0; c < columns; ++c) {
    int next = column_start[at(c)];
    for (std::vector<int>& count : range_count) {
      const int here = count[at(c)];
      count[at(c)] = next;
      next += here;
    }
    column_start[at(c + 1)] = next;
  }
  std::vector<int> order(at(atoms));
  runOverRanges(pool, 1, atoms, kAtomsPerTask, [&](int first, int last) {
    std::vector<int>& fill = range_count[at((first - 1) / kAtomsPerTask)];
    for (int atom = first; atom <= last; ++atom) order[at(fill[at(column[at(atom)])]++)] = atom;
  });
  const auto by_z = [&](int a, int c) { return z[at(a)] != z[at(c)] ? z[at(a)] < z[at(c)] : a < c; };
  // A column's clusters, cut and counted as it is sorted.
  std::vector<int> column_clusters(at(columns + 1), 0);
  std::vector<std::uint8_t> cluster_length(at(atoms), 0);
  runOverRanges(pool, 0, columns - 1, kColumnsPerTask, [&](int first, int last) {
    for (int c = first; c <= last; ++c) {
      const auto from = order.begin() + column_start[at(c)], to = order.begin() + column_start[at(c + 1)];
      std::sort(from, to, by_z);
      column_clusters[at(c + 1)] = cutColumn(std::span<const int>(from, to), x, y, z,
                                             std::span(cluster_length).subspan(at(column_start[at(c)])));
    }
  });
  for (int c = 0; c < columns; ++c) column_clusters[at(c + 1)] += column_clusters[at(c)];
  std::vector<Cluster> clusters(at(column_clusters.back()));
  runOverRanges(pool, 0, columns - 1, kColumnsPerTask, [&](int first, int last) {
    for (int col = first; col <= last; ++col) {
      auto cluster = at(column_clusters[at(col)]);
      for (int atom = column_start[at(col)]; atom < column_start[at(col + 1)]; ++atom) {
        const int length = cluster_length[at(atom)];
        if (length == 0) continue;
        const int iz = binOf(z[at(order[at(atom)])], b.low[2], b.length[2] / bins[2], bins[2]);
        clusters[cluster++] = {mortonOf(col % bins[0], col / bins[0], iz), atom, length};
      }
    }
  });
  sortInParallel(clusters, pool, [](const Cluster& a, const Cluster& c) {
    return a.key != c.key ? a.key < c.key : a.first < c.first;
  });
  layout.clusters = static_cast<int>(clusters.size());
  layout.atom_of_slot.assign(at(layout.slots()), 0);
  runOverRanges(pool, 0, layout.clusters - 1, kAtomsPerTask / kClusterSize, [&](int first, int last) {
    for (auto c = at(first); c <= at(last); ++c) {
      const auto from = at(clusters[c].first);
      for (std::size_t lane = 0; lane < at(clusters[c].count); ++lane) {
        const int atom = order[from + lane];
        const auto slot = c * kClusterSize + lane;
        layout.atom_of_slot[slot] = atom;
        layout.slot_of_atom[at(atom)] = static_cast<int>(slot);
      }
    }
  });
  return layout;
}

ClusterLayout makeClusterLayout(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                int atoms, const ClusterSpace& space) {
  WorkerPool caller_alone(1, 1);
  return makeClusterLayout(x, y, z, atoms, space, caller_alone);
}

void clusterBoxes(const ClusterLayout& layout, const std::array<std::span<const double>, 3>& centre,
                  const ClusterSpace& space, int first, int last, std::span<double> box) {
  for (int c = first; c < last; ++c) {
    const auto base = at(c * kClusterSize);
    double* out = box.data() + at(6 * c);
    for (std::size_t d = 0; d < 3; ++d) {
      const double origin = centre[d][at(layout.atom_of_slot[base])];
      double low = 0.0, high = 0.0;
      for (std::size_t lane = 1; lane < kClusterSize; ++lane) {
        const int atom = layout.atom_of_slot[base + lane];
        if (atom == 0) break;
        double rel = centre[d][at(atom)] - origin;
        if (space.periodic) rel -= space.edge[d] * nearestWhole(rel / space.edge[d]);
        low = std::min(low, rel);
        high = std::max(high, rel);
      }
      out[d] = origin + 0.5 * (low + high);
      // a little room, so rounding never leaves an atom outside its box
      out[3 + d] = 0.5 * (high - low) + kBoxSlack;
    }
  }
}

}  // namespace vlt::engine
