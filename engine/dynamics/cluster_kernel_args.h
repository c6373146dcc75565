#pragma once
// What the cluster-pair kernels read and write. The kernels are compiled
// once per instruction set in files of their own, so this header holds
// plain data only: no inline function, no constructor, nothing a kernel
// file could emit in a form another processor cannot run.
//
// Atoms live in slots, four to a cluster (a cluster's unused slots are
// fillers no pair of the lists reaches). A cluster pair's 16 atom pairs are
// numbered ii * 4 + jj, ii the slot in the first cluster, jj in the second.

#include <cstdint>

namespace vlt::engine {

inline constexpr int kClusterSize = 4;

struct ClusterPairEntry {
  std::int32_t k;          // the second cluster, at least the first
  std::uint16_t interact;  // the atom pairs the term counts
  std::uint16_t special;   // 1 + index of the 1-4 masks among the first cluster's, 0 for none
};

struct ClusterSpecial {
  std::uint16_t vdw14;  // van der Waals 1-4 pairs
  std::uint16_t chg14;  // charge 1-4 pairs (the test on the later atom's centre)
};

// The pair constants, the slots' values of this evaluation and the lists.
struct ClusterKernelArgs {
  // energy taper and charge correction with their slopes, in rc - cut
  double cut;
  double c[6], dc[5];
  double f[8], df[7];
  double fconst, cscale, shift, off2, cut2;
  double edge[3], half[3];  // the periodic wrap; half infinite without a cell
  int periodic;             // 0 or 1
  int groups;               // 1 when some atom's centre is another atom

  int types;
  // [type_a * types + type_b], symmetric; the 1-4 values at one_four
  // further on
  const double* rv2;
  const double* eps;
  int one_four;

  // The separations wrap as the plain loop wraps them: once by an edge
  // while the atoms spread over no more than 1.25 edges, else by as many
  // as it takes.
  int full_wrap;

  // per slot
  const double* cx;  // the centre
  const double* cy;
  const double* cz;
  const double* dx;  // the atom less its centre (groups only)
  const double* dy;
  const double* dz;
  const double* q;      // the scaled charge
  const double* mol;    // the molecule number
  const std::int32_t* type;

  // per cluster: the centres' box of this evaluation, centre then half
  // extent along x, y, z
  const double* box;

  // per first cluster: its entries and its 1-4 masks
  const std::int32_t* entry_start;  // clusters + 1 offsets
  const ClusterPairEntry* entries;
  const std::int32_t* special_start;
  const ClusterSpecial* specials;
};

// One thread's dense per-slot sums and what one block of first clusters
// adds to the energies: vdw, chg, inter, virial 1 to 6 (the kernel sums all
// but the molecular virial, 4 to 6, which the block's fold adds from the
// slots' sums).
struct ClusterBlockScratch {
  double* gx;  // the atoms' gradients
  double* gy;
  double* gz;
  double* cgx;  // the gradients due to the atoms' centres (groups only)
  double* cgy;
  double* cgz;
  std::uint64_t* touched;  // one bit per cluster
  double energy[9];
};

}  // namespace vlt::engine
