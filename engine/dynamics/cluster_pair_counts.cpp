/*
 * Replays the kernel's choices in scalar code without computing any force. For each listed entry
 * it repeats the box test, then wraps and measures all sixteen centre separations, and masks the
 * result with the entry's listed pairs. That mask is cut into parts of the vector width, and each
 * part adds to the totals.
 */
#include "engine/dynamics/cluster_pair_counts.h"

#include <bit>
#include <cmath>

#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/whole_numbers.h"

namespace vlt::engine {
namespace {

// The box test of the kernel: the squared gap between the two boxes.
double boxGap2(const ClusterKernelArgs& a, int c, int k) {
  const double* p = a.box + 6 * c;
  const double* q = a.box + 6 * k;
  double sum = 0.0;
  for (int d = 0; d < 3; ++d) {
    double apart = std::fabs(p[d] - q[d]);
    if (a.periodic != 0) apart = std::fmin(apart, std::fabs(apart - a.edge[d]));
    const double gap = apart - (p[3 + d] + q[3 + d]);
    // Overlap along an axis gives a negative gap, which must add nothing rather than its square.
    if (gap > 0.0) sum += gap * gap;
  }
  return sum;
}

// A separation wrapped as the kernel wraps it.
double wrapped(const ClusterKernelArgs& a, double d, int axis) {
  if (a.periodic == 0) return d;
  const double edge = a.edge[axis], half = a.half[axis];
  if (a.full_wrap != 0) {
    wrapIntoEdge(d, edge, half);
    return d;
  }
  // With edge 10, d = 7 rounds 0.7 to 1 and gives -3.
  return std::fma(-edge, nearestWhole(d * (1.0 / edge)), d);
}

// The pairs (bit ii * 4 + jj) of clusters c and k whose centres lie within the cutoff.
unsigned pairsInside(const ClusterKernelArgs& a, int c, int k) {
  unsigned inside = 0;
  for (int ii = 0; ii < kClusterSize; ++ii) {
    const int s = c * kClusterSize + ii;
    for (int jj = 0; jj < kClusterSize; ++jj) {
      const int t = k * kClusterSize + jj;
      const double x = wrapped(a, a.cx[s] - a.cx[t], 0);
      const double y = wrapped(a, a.cy[s] - a.cy[t], 1);
      const double z = wrapped(a, a.cz[s] - a.cz[t], 2);
      // Atom 2 of c with atom 1 of k sets bit 9, the same numbering as interact.
      if (x * x + y * y + z * z <= a.off2) inside |= 1U << (ii * kClusterSize + jj);
    }
  }
  return inside;
}

}  // namespace

ClusterPairCounts countClusterPairs(const ClusterKernelArgs& a, int clusters, int lanes) {
  ClusterPairCounts counts;
  const unsigned part_mask = (1U << lanes) - 1U;
  for (int c = 0; c < clusters; ++c) {
    for (int e = a.entry_start[c]; e < a.entry_start[c + 1]; ++e) {
      const ClusterPairEntry& entry = a.entries[e];
      // A cluster paired with itself skips the box test.
      if (entry.k != c && !(boxGap2(a, c, entry.k) <= a.off2)) continue;
      const unsigned inside = entry.interact & pairsInside(a, c, entry.k);
      for (int shift = 0; shift < 16; shift += lanes) {
        // A full cluster against itself, interact 0x08ce, splits at four lanes into e, c, 8 and 0,
        // so computed grows by 12, not 16.
        if ((entry.interact >> shift & part_mask) == 0) continue;
        counts.computed += lanes;
        const unsigned in = inside >> shift & part_mask;
        if (in == 0) continue;
        counts.evaluated += lanes;
        counts.inside += std::popcount(in);
      }
    }
  }
  return counts;
}

}  // namespace vlt::engine
