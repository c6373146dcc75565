#pragma once
// The cluster-pair kernel, written once over a lane type and compiled in
// one file per instruction set. A cluster pair's 16 atom pairs (bit
// ii * 4 + jj) are taken in parts of L::kLanes lanes: lane l of part p is
// first-cluster slot p * kLanes / 4 + l / 4 with second-cluster slot l % 4
// (AVX-512: two parts of eight; AVX2 and the baseline: four parts of four).
// Every operation is lane-wise IEEE arithmetic, with the fused
// multiply-adds written out (no contraction by the compiler, no
// reordering), and every sum runs in one order fixed by the data, the same
// for every part width:
// - the energies and virial of a first cluster add up in eight logical
//   lanes, (slot ii mod 2, jj): slot ii then slot ii + 2 of each entry, in
//   list order, and the eight as ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7))
//   at its end (lanes 0-3 those of even slots);
// - a first atom's gradient adds up in its four lanes the same way and is
//   summed as (jj0 + jj1) + (jj2 + jj3);
// - a second atom's share of an entry is (slot 0 + slot 2) + (slot 1 + slot 3).
// The energies are vdw, chg, inter and the virial's three diagonal terms;
// the molecular virial follows from the slots' sums (see the block's
// fold), which spares every pair three products.
// A part with no pair inside the cutoff is passed over: adding its zeros
// would change no sum. So the vector width changes no bit, and neither
// does the thread that runs a block. Include only from a kernel file; it
// must not be compiled into any other.

#include <cstdint>

#include "engine/dynamics/cluster_kernel_args.h"

// Everything below runs per pair and must be inlined into the block loop.
#define VLT_KERNEL_INLINE [[gnu::always_inline]] inline

namespace vlt::engine {

// How separations wrap: not at all (no cell), once by an edge, or by as
// many edges as it takes (atoms spread over more than 1.25 edges).
enum class Wrap { none, once, fully };

template <class L, Wrap kWrap, bool kGroups>
struct ClusterKernel {
  static constexpr bool kPeriodic = kWrap != Wrap::none;
  using V = typename L::V;
  using M = typename L::M;
  using I = typename L::I;
  static constexpr int kLanes = L::kLanes;
  static constexpr int kParts = 16 / kLanes;
  static constexpr int kSlotsPerPart = kLanes / 4;
  static constexpr int kSums = 8 / kLanes;  // accumulators of eight logical lanes
  static constexpr int kForces = kGroups ? 6 : 3;  // atom, then centre
  static constexpr int kEnergies = 6;

  struct Constants {
    V zero, minus_zero, one, m2, m12, fconst, cscale, shift, off2, cut2, cut;
    V c[6], dc[5], f[8], df[7];  // polynomials in rc - cut
    V edge[3], per_edge[3];
  };

  // The pair tables, held apart from the arguments so that the pair loop
  // need not reload them.
  struct Tables {
    const double* __restrict rv2;
    const double* __restrict eps;
  };

  // One part's first-cluster atoms, each over four lanes; the charge
  // times the electric constant, taken once for all the atom's pairs.
  struct First {
    V c[3], d[3], qf, mol;
    I row;
  };

  struct Second {
    V c[3], d[3], q, mol;
    I type;
  };

  // What a first cluster adds up over its entries.
  struct Sums {
    V energy[kSums][kEnergies];
    V force[kParts][kForces];
  };

  static Constants constantsOf(const ClusterKernelArgs& a) {
    Constants k;
    k.zero = L::splat(0.0);
    k.minus_zero = L::splat(-0.0);
    k.one = L::splat(1.0);
    k.m2 = L::splat(-2.0);
    k.m12 = L::splat(-12.0);
    k.fconst = L::splat(a.fconst);
    k.cscale = L::splat(a.cscale);
    k.shift = L::splat(a.shift);
    k.off2 = L::splat(a.off2);
    k.cut2 = L::splat(a.cut2);
    k.cut = L::splat(a.cut);
    for (int i = 0; i < 6; ++i) k.c[i] = L::splat(a.c[i]);
    for (int i = 0; i < 5; ++i) k.dc[i] = L::splat(a.dc[i]);
    for (int i = 0; i < 8; ++i) k.f[i] = L::splat(a.f[i]);
    for (int i = 0; i < 7; ++i) k.df[i] = L::splat(a.df[i]);
    for (int d = 0; d < 3; ++d) {
      k.edge[d] = L::splat(a.edge[d]);
      k.per_edge[d] = L::splat(a.edge[d] > 0.0 ? 1.0 / a.edge[d] : 0.0);
    }
    return k;
  }

  VLT_KERNEL_INLINE static First first(const ClusterKernelArgs& a, const Constants& k, int slot) {
    const auto spread = [slot](const double* v) { return L::first(v + slot); };
    First h;
    h.c[0] = spread(a.cx);
    h.c[1] = spread(a.cy);
    h.c[2] = spread(a.cz);
    if (kGroups) {
      h.d[0] = spread(a.dx);
      h.d[1] = spread(a.dy);
      h.d[2] = spread(a.dz);
    }
    h.qf = spread(a.q) * k.fconst;
    h.mol = spread(a.mol);
    h.row = L::firstRow(a.type + slot, a.types);
    return h;
  }

  VLT_KERNEL_INLINE static Second second(const ClusterKernelArgs& a, int slot) {
    Second s;
    s.c[0] = L::second(a.cx + slot);
    s.c[1] = L::second(a.cy + slot);
    s.c[2] = L::second(a.cz + slot);
    if (kGroups) {
      s.d[0] = L::second(a.dx + slot);
      s.d[1] = L::second(a.dy + slot);
      s.d[2] = L::second(a.dz + slot);
    }
    s.q = L::second(a.q + slot);
    s.mol = L::second(a.mol + slot);
    s.type = L::secondIndex(a.type + slot);
    return s;
  }

  // As many edges as it takes, lane by lane, as the plain loop wraps: the
  // remainder (exact), then once more if still beyond half the edge.
  static V wrapFully(const ClusterKernelArgs& a, V d, int axis) {
    double u[kLanes];
    L::store(u, d);
    const double edge = a.edge[axis], half = a.half[axis];
    for (double& v : u) {
      if (v > half) {
        v = __builtin_fmod(v, edge);
        if (v > half) v -= edge;
      } else if (v < -half) {
        v = __builtin_fmod(v, edge);
        if (v < -half) v += edge;
      }
    }
    return L::load(u);
  }

  // Wrapped once by the edge when beyond half of it: while the atoms
  // spread over no more than 1.25 edges, the same bits as wrapping fully.
  VLT_KERNEL_INLINE static V wrap(const Constants& k, const ClusterKernelArgs& a, V d, int axis) {
    if constexpr (kWrap == Wrap::none) return d;
    if constexpr (kWrap == Wrap::fully) return wrapFully(a, d, axis);
    // d less the nearest whole number of edges, rounded once: d - edge, d
    // + edge or d itself, in three operations instead of two tests, two
    // choices and a subtraction. Only a separation within a rounding of
    // half an edge may take the other image, as far from the atom.
    return L::fnma(k.edge[axis], L::round(d * k.per_edge[axis]), d);
  }

  static constexpr int kChunk = 64;  // entries tested at a time

  // The entries chunk..chunk+count-1 of first cluster c whose boxes of
  // this evaluation come within the cutoff (and c with itself), as offsets
  // into the chunk: the others hold no pair that counts. Tested without a
  // branch, so that passing over an entry costs no misprediction.
  VLT_KERNEL_INLINE static int nearEntries(const ClusterKernelArgs& a, int c, int chunk, int count,
                                           int (&kept)[kChunk]) {
    const double* p = a.box + 6 * c;
    const typename L::Edges edge = L::edges(a.edge);
    double gap2[kChunk];
    for (int t = 0; t < count; ++t) gap2[t] = L::template boxGap2<kPeriodic>(p, a.box + 6 * a.entries[chunk + t].k, edge);
    int near = 0;
    for (int t = 0; t < count; ++t) {
      kept[near] = t;
      near += static_cast<int>(gap2[t] <= a.off2) | static_cast<int>(a.entries[chunk + t].k == c);
    }
    return near;
  }

  // p[0] + p[1] s + ... by Horner's rule in fused steps.
  template <int N>
  VLT_KERNEL_INLINE static V horner(const V (&p)[N], V s) {
    V value = p[N - 1];
#pragma GCC unroll 8
    for (int n = N - 2; n >= 0; --n) value = L::fma(value, s, p[n]);
    return value;
  }

  // Up to kBatch entries at a time go through three passes: their parts'
  // separations, with the pairs inside the cutoff packed one after another;
  // the pair terms of the packed pairs, in whole vectors; and the sums,
  // part by part in list order, from the terms spread back to their lanes.
  // The costly terms then fill every lane and take no branch on the data
  // of a part, while every pair gets the very operations, and the sums the
  // very order, of a pass over the parts one by one.
  static constexpr int kBatch = 16;
  static constexpr int kRoom = kBatch * 16 + kLanes;  // a whole vector past the last pair

  struct Batch {
    V xc[kBatch][kParts][3];                // the centres' separations
    V xr[kGroups ? kBatch : 1][kParts][3];  // the atoms' separations (groups)
    unsigned inside[kBatch][kParts];        // the part's lanes that count
    int start[kBatch][kParts];              // where its packed pairs begin
    // per packed pair: what its terms take...
    alignas(64) double r2[kRoom];
    alignas(64) double rc2[kGroups ? kRoom : 1];
    alignas(64) double fik[kRoom];
    alignas(64) std::int32_t cell[kRoom];
    // ...and its terms; without groups de_r holds the atom's and the
    // centre's slope added
    alignas(64) double vdw[kRoom];
    alignas(64) double chg[kRoom];
    alignas(64) double de_r[kRoom];
    alignas(64) double dc[kGroups ? kRoom : 1];
  };

  // The separations of entry t's parts, their pairs inside the cutoff
  // packed from n on; returns the new count. Compiled apart for the
  // entries without 1-4 pairs, most of them, which then test no 1-4 mask.
  template <bool kSpecial>
  VLT_KERNEL_INLINE static int separations(const Constants& k, const ClusterKernelArgs& a, const First (&parts)[kParts],
                                           const ClusterPairEntry& pair, const ClusterSpecial* specials, int t,
                                           int n, Batch& b) {
    const Second j = second(a, pair.k * kClusterSize);
    const ClusterSpecial special = kSpecial ? specials[pair.special - 1] : ClusterSpecial{0, 0};
#pragma GCC unroll 4
    for (int p = 0; p < kParts; ++p) {
      const First& i = parts[p];
      const unsigned shift = static_cast<unsigned>(kLanes * p);
      const unsigned mask = (1U << kLanes) - 1U;
      V(&xc)[3] = b.xc[t][p];
#pragma GCC unroll 3
      for (int d = 0; d < 3; ++d) xc[d] = wrap(k, a, i.c[d] - j.c[d], d);
      // Unfused, as the plain loop takes it: both loops must find the same
      // pairs inside the cutoff.
      const V rc2 = xc[0] * xc[0] + xc[1] * xc[1] + xc[2] * xc[2];
      const unsigned inside = L::laneBits(L::le(rc2, k.off2)) & (pair.interact >> shift) & mask;
      V r2 = rc2;
      if (kGroups) {
        V(&xr)[3] = b.xr[t][p];
#pragma GCC unroll 3
        for (int d = 0; d < 3; ++d) xr[d] = xc[d] + (i.d[d] - j.d[d]);
        r2 = L::fma(xr[2], xr[2], L::fma(xr[1], xr[1], xr[0] * xr[0]));
        L::compress(b.rc2 + n, rc2, inside);
      }
      V fik = i.qf * j.q;
      I cell = L::add(i.row, j.type);
      if (kSpecial) {
        fik = L::select(L::bits((special.chg14 >> shift) & mask), fik * k.cscale, fik);
        cell = L::offsetWhere(cell, (special.vdw14 >> shift) & mask, a.one_four);
      }
      b.inside[t][p] = inside;
      b.start[t][p] = n;
      L::compress(b.r2 + n, r2, inside);
      L::compress(b.fik + n, fik, inside);
      L::compressIndex(b.cell + n, cell, inside);
      n += __builtin_popcount(inside);
    }
    return n;
  }

  // The terms of packed pairs s .. s + kLanes - 1.
  VLT_KERNEL_INLINE static void pairTerms(const Constants& k, const Tables& tables, int s, Batch& b) {
    const V r2 = L::load(b.r2 + s);
    const V rc2 = kGroups ? L::load(b.rc2 + s) : r2;
    const M tapered = L::gt(rc2, k.cut2);
    const bool any_tapered = L::any(tapered);
    const V r = L::sqrt(r2);
    // The centre distance where tapered, else 1 (without groups the atom
    // distance). With groups both reciprocals come from one division, which
    // leaves 1/r exact in a lane without taper: no lane depends on its
    // neighbours.
    const V c1 = kGroups ? (any_tapered ? L::sqrt(L::select(tapered, rc2, k.one)) : k.one) : r;
    V rinv, c1inv;
    if (kGroups) {
      const V both = k.one / (r * c1);
      rinv = c1 * both;
      c1inv = r * both;
    } else {
      rinv = k.one / r;
      c1inv = rinv;
    }
    const V rinv2 = rinv * rinv;
    const I cell = L::loadIndex(b.cell + s);
    const V rv2 = L::gather(tables.rv2, cell);
    const V eps = L::gather(tables.eps, cell);
    const V fik = L::load(b.fik + s);
    const V ratio = rv2 * rinv2;
    const V p6 = ratio * ratio * ratio;
    const V p12 = p6 * p6;
    V vdw = eps * L::fma(k.m2, p6, p12);
    const V fr = fik * rinv;
    V chg = L::fnma(k.shift, fik, fr);
    V de = L::fms(k.m12 * eps, p12 - p6, fr);
    V dc = k.zero;
    if (any_tapered) {
      const V past = c1 - k.cut;
      const V taper = horner(k.c, past);
      const V dtaper = horner(k.dc, past);
      const V trans = horner(k.f, past);
      const V dtrans = horner(k.df, past);
      const V slope = L::fma(dtaper, vdw + chg, fik * dtrans);
      dc = L::zeroUnless(tapered, slope * c1inv);
      de = L::select(tapered, de * taper, de);
      chg = L::select(tapered, L::fma(chg, taper, fik * trans), chg);
      vdw = L::select(tapered, vdw * taper, vdw);
    }
    const V de_r = de * rinv2;
    L::store(b.vdw + s, vdw);
    L::store(b.chg + s, chg);
    if (kGroups) {
      L::store(b.de_r + s, de_r);
      L::store(b.dc + s, dc);
    } else {
      L::store(b.de_r + s, de_r + dc);
    }
  }

  // Entry t's parts added to the sums and to its second cluster's slots;
  // false when no pair of it counts.
  VLT_KERNEL_INLINE static bool addEntry(const Constants& k, const ClusterKernelArgs& a, const First (&parts)[kParts],
                                         const ClusterPairEntry& pair, int t, const Batch& b, Sums& sums,
                                         ClusterBlockScratch& s) {
    // From -0, which adding leaves every value as it is: the first part's
    // sums need no addition.
    V share[kSums][kForces];
    for (auto& g : share) {
      for (V& f : g) f = k.minus_zero;
    }
    const V j_mol = L::second(a.mol + pair.k * kClusterSize);
    bool any = false;
#pragma GCC unroll 4
    for (int p = 0; p < kParts; ++p) {
      const unsigned inside = b.inside[t][p];
      if (inside == 0) continue;
      any = true;
      const int from = b.start[t][p];
      const V vdw = L::expand(b.vdw + from, inside);
      const V chg = L::expand(b.chg + from, inside);
      const V(&xc)[3] = b.xc[t][p];
      V(&energy)[kEnergies] = sums.energy[p % kSums];
      V(&force)[kForces] = sums.force[p];
      V(&mine)[kForces] = share[p % kSums];
      energy[0] = energy[0] + vdw;
      energy[1] = energy[1] + chg;
      energy[2] = energy[2] + L::zeroUnless(L::ne(parts[p].mol, j_mol), vdw + chg);
      if (kGroups) {
        const V de_r = L::expand(b.de_r + from, inside);
        const V dc = L::expand(b.dc + from, inside);
        const V(&xr)[3] = b.xr[t][p];
#pragma GCC unroll 3
        for (int d = 0; d < 3; ++d) {
          const V atom = xr[d] * de_r;
          const V centre = xc[d] * dc;
          force[d] = force[d] + atom;
          force[3 + d] = force[3 + d] + centre;
          mine[d] = mine[d] + atom;
          mine[3 + d] = mine[3 + d] + centre;
          energy[3 + d] = energy[3 + d] + L::fma(xc[d], centre, xr[d] * atom);
        }
      } else {
        const V both = L::expand(b.de_r + from, inside);
#pragma GCC unroll 3
        for (int d = 0; d < 3; ++d) {
          const V g = xc[d] * both;
          force[d] = force[d] + g;
          mine[d] = mine[d] + g;
          energy[3 + d] = L::fma(xc[d], g, energy[3 + d]);
        }
      }
    }
    if (!any) return false;
    double* const targets[6] = {s.gx, s.gy, s.gz, s.cgx, s.cgy, s.cgz};
    for (int q = 0; q < kForces; ++q) {
      V shares[kSums];
      for (int g = 0; g < kSums; ++g) shares[g] = share[g][q];
      L::subtractShares(targets[q] + pair.k * kClusterSize, shares);
    }
    return true;
  }

  // The kept entries of one batch through all three passes.
  static void runBatch(const Constants& k, const Tables& tables, const ClusterKernelArgs& a,
                       const First (&parts)[kParts], const ClusterPairEntry* entries, const int* kept, int count,
                       const ClusterSpecial* specials, Batch& b, Sums& sums, ClusterBlockScratch& s) {
    int n = 0;
    for (int t = 0; t < count; ++t) {
      // A copy: the vector stores below may alias anything, so a reference
      // would have the entry read again after each.
      const ClusterPairEntry pair = entries[kept[t]];
      n = pair.special == 0 ? separations<false>(k, a, parts, pair, specials, t, n, b)
                            : separations<true>(k, a, parts, pair, specials, t, n, b);
    }
    // Harmless values in the lanes past the last pair.
    for (int l = n; l < n + kLanes; ++l) {
      b.r2[l] = 1.0;
      if (kGroups) b.rc2[l] = 1.0;
      b.fik[l] = 0.0;
      b.cell[l] = 0;
    }
    int from = 0;
    for (; from < n; from += kLanes) pairTerms(k, tables, from, b);
    // A spread reads a whole vector from a part's first packed pair: zeros
    // past the last vector of terms.
    for (int l = from; l < n + kLanes; ++l) {
      b.vdw[l] = 0.0;
      b.chg[l] = 0.0;
      b.de_r[l] = 0.0;
      if (kGroups) b.dc[l] = 0.0;
    }
    for (int t = 0; t < count; ++t) {
      const ClusterPairEntry pair = entries[kept[t]];
      if (addEntry(k, a, parts, pair, t, b, sums, s)) touch(s, pair.k);
    }
  }

  VLT_KERNEL_INLINE static void touch(ClusterBlockScratch& s, int cluster) {
    const auto c = static_cast<unsigned>(cluster);
    s.touched[c / 64] |= std::uint64_t{1} << (c % 64);
  }

  // The first cluster's sums into its slots and the block's energies.
  static void finishFirst(int first_cluster, const Sums& sums, ClusterBlockScratch& s) {
    double* const targets[6] = {s.gx, s.gy, s.gz, s.cgx, s.cgy, s.cgz};
    for (int p = 0; p < kParts; ++p) {
      for (int q = 0; q < kForces; ++q) {
        double l[kLanes];
        L::store(l, sums.force[p][q]);
        for (int h = 0; h < kSlotsPerPart; ++h) {
          double* t = targets[q] + first_cluster * kClusterSize + p * kSlotsPerPart + h;
          *t = *t + ((l[4 * h] + l[4 * h + 1]) + (l[4 * h + 2] + l[4 * h + 3]));
        }
      }
    }
    for (int q = 0; q < kEnergies; ++q) {
      double l[8];
      for (int g = 0; g < kSums; ++g) L::store(l + g * kLanes, sums.energy[g][q]);
      s.energy[q] = s.energy[q] + (((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7])));
    }
    touch(s, first_cluster);
  }

  static void run(const ClusterKernelArgs& a, int first_cluster, int last_cluster, ClusterBlockScratch& s) {
    const Constants k = constantsOf(a);
    const Tables tables{a.rv2, a.eps};
    Batch batch;
    for (int c = first_cluster; c < last_cluster; ++c) {
      const int begin = a.entry_start[c];
      const int end = a.entry_start[c + 1];
      if (begin == end) continue;
      First parts[kParts];
      for (int p = 0; p < kParts; ++p) parts[p] = first(a, k, c * kClusterSize + p * kSlotsPerPart);
      const ClusterSpecial* specials = a.specials + a.special_start[c];
      Sums sums;
      for (auto& g : sums.energy) {
        for (V& e : g) e = k.zero;
      }
      for (auto& g : sums.force) {
        for (V& f : g) f = k.zero;
      }
      for (int chunk = begin; chunk < end; chunk += kChunk) {
        int kept[kChunk];
        const int near = nearEntries(a, c, chunk, end - chunk < kChunk ? end - chunk : kChunk, kept);
        for (int from = 0; from < near; from += kBatch) {
          runBatch(k, tables, a, parts, a.entries + chunk, kept + from, near - from < kBatch ? near - from : kBatch,
                   specials, batch, sums, s);
        }
      }
      finishFirst(c, sums, s);
    }
  }
};

}  // namespace vlt::engine

#undef VLT_KERNEL_INLINE
