#include "engine/dynamics/atom_clusters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "engine/dynamics/cluster_kernel_args.h"
#include "engine/setup/area_index.h"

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
  int column;
  int first;  // index into the column-sorted atoms
};

}  // namespace

double wrapIntoCell(double u, double edge, bool periodic) {
  return periodic ? u - edge * std::floor(u / edge) : u;
}

ClusterLayout makeClusterLayout(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                int atoms, const ClusterSpace& space) {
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
  std::vector<int> column(at(atoms + 1), 0);
  for (int atom = 1; atom <= atoms; ++atom) column[at(atom)] = column_of(atom);
  std::vector<int> order(at(atoms));
  std::iota(order.begin(), order.end(), 1);
  std::sort(order.begin(), order.end(), [&](int a, int c) {
    if (column[at(a)] != column[at(c)]) return column[at(a)] < column[at(c)];
    if (z[at(a)] != z[at(c)]) return z[at(a)] < z[at(c)];
    return a < c;
  });
  std::vector<Cluster> clusters;
  for (std::size_t start = 0; start < order.size();) {
    const int col = column[at(order[start])];
    std::size_t end = start;
    while (end < order.size() && column[at(order[end])] == col) ++end;
    for (std::size_t first = start; first < end; first += kClusterSize) {
      const int iz = binOf(z[at(order[first])], b.low[2], b.length[2] / bins[2], bins[2]);
      clusters.push_back({mortonOf(col % bins[0], col / bins[0], iz), col, static_cast<int>(first)});
    }
    start = end;
  }
  std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& c) {
    return a.key != c.key ? a.key < c.key : a.first < c.first;
  });
  layout.clusters = static_cast<int>(clusters.size());
  layout.atom_of_slot.assign(at(layout.slots()), 0);
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    const auto first = at(clusters[c].first);
    for (std::size_t lane = 0; lane < kClusterSize; ++lane) {
      if (first + lane >= order.size() || column[at(order[first + lane])] != clusters[c].column) break;
      const int atom = order[first + lane];
      const auto slot = c * kClusterSize + lane;
      layout.atom_of_slot[slot] = atom;
      layout.slot_of_atom[at(atom)] = static_cast<int>(slot);
    }
  }
  return layout;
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
        if (space.periodic) rel -= space.edge[d] * std::nearbyint(rel / space.edge[d]);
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
