#pragma once
// Parts of four lanes as a plain array, for processors without the wider
// instruction sets: one first-cluster atom over the four second-cluster
// atoms. Included by the baseline kernel file alone.

#include <cmath>
#include <cstdint>

#include "engine/dynamics/whole_numbers.h"

namespace vlt::engine::lanes_baseline {

struct V {
  double v[4];
};
struct M {
  unsigned m;  // bit l for lane l
};
struct I {
  std::int32_t v[4];
};

template <class Op>
V eachLane(V a, const V& b, Op op) {
  for (int l = 0; l < 4; ++l) a.v[l] = op(a.v[l], b.v[l]);
  return a;
}

inline V operator+(V a, V b) { return eachLane(a, b, [](double x, double y) { return x + y; }); }
inline V operator-(V a, V b) { return eachLane(a, b, [](double x, double y) { return x - y; }); }
inline V operator*(V a, V b) { return eachLane(a, b, [](double x, double y) { return x * y; }); }
inline V operator/(V a, V b) { return eachLane(a, b, [](double x, double y) { return x / y; }); }
inline M operator&(M a, M b) { return {a.m & b.m}; }

struct Lanes {
  using V = lanes_baseline::V;
  using M = lanes_baseline::M;
  using I = lanes_baseline::I;
  static constexpr int kLanes = 4;

  // The squared gap between two clusters' boxes (six doubles each, centre
  // then half extent), across the cell's faces when periodic.
  using Edges = const double*;
  static Edges edges(const double* edge) { return edge; }
  template <bool kPeriodic>
  static double boxGap2(const double* p, const double* q, Edges edge) {
    double sum = 0.0;
    for (int d = 0; d < 3; ++d) {
      double apart = __builtin_fabs(p[d] - q[d]);
      if (kPeriodic) {
        const double image = __builtin_fabs(apart - edge[d]);
        apart = image < apart ? image : apart;
      }
      // The gap where positive, else 0, without a branch: a choice here
      // compiled to a jump that mispredicted on a fifth of the entries.
      // (gap + |gap|) / 2 is exact for every finite gap.
      const double gap = apart - (p[3 + d] + q[3 + d]);
      const double outside = 0.5 * (gap + __builtin_fabs(gap));
      sum += outside * outside;
    }
    return sum;
  }

  static V splat(double a) { return {{a, a, a, a}}; }
  static V first(const double* p) { return splat(p[0]); }
  static I firstRow(const std::int32_t* type, int types) {
    const std::int32_t row = type[0] * types;
    return {{row, row, row, row}};
  }
  static V second(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static I secondIndex(const std::int32_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static I add(I a, I b) {
    for (int l = 0; l < 4; ++l) a.v[l] += b.v[l];
    return a;
  }
  static V gather(const double* table, I index) {
    return {{table[index.v[0]], table[index.v[1]], table[index.v[2]], table[index.v[3]]}};
  }
  static V sqrt(V a) {
    for (double& v : a.v) v = __builtin_sqrt(v);
    return a;
  }
  // To the nearest integer, ties to even (the rounding mode the engine runs in).
  static V round(V a) {
    for (double& v : a.v) v = nearestWhole(v);
    return a;
  }
  // a * b + c, a * b - c and c - a * b, rounded once: the wide kernels'
  // fused multiply-adds, bit for bit (in software where the processor has
  // none).
  static V fma(V a, const V& b, const V& c) {
    for (int l = 0; l < 4; ++l) a.v[l] = std::fma(a.v[l], b.v[l], c.v[l]);
    return a;
  }
  static V fms(V a, const V& b, const V& c) {
    for (int l = 0; l < 4; ++l) a.v[l] = std::fma(a.v[l], b.v[l], -c.v[l]);
    return a;
  }
  static V fnma(V a, const V& b, const V& c) {
    for (int l = 0; l < 4; ++l) a.v[l] = std::fma(-a.v[l], b.v[l], c.v[l]);
    return a;
  }
  static M bits(unsigned lanes) { return {lanes & 15U}; }
  template <class Test>
  static M compare(V a, V b, Test test) {
    unsigned m = 0;
    for (int l = 0; l < 4; ++l) m |= static_cast<unsigned>(test(a.v[l], b.v[l])) << l;
    return {m};
  }
  static M gt(V a, V b) {
    return compare(a, b, [](double x, double y) { return x > y; });
  }
  static M le(V a, V b) {
    return compare(a, b, [](double x, double y) { return x <= y; });
  }
  static M ne(V a, V b) {
    return compare(a, b, [](double x, double y) { return x != y; });
  }
  static bool any(M a) { return a.m != 0; }
  static V select(M m, V yes, V no) {
    for (int l = 0; l < 4; ++l) no.v[l] = ((m.m >> l) & 1U) != 0 ? yes.v[l] : no.v[l];
    return no;
  }
  static V zeroUnless(M m, V a) {
    for (int l = 0; l < 4; ++l) a.v[l] = ((m.m >> l) & 1U) != 0 ? a.v[l] : 0.0;
    return a;
  }
  static unsigned laneBits(M a) { return a.m; }
  // The lanes of v that mask sets, in order, to p[0], p[1], ...
  template <class T, class Lanes4>
  static void packFront(T* p, const Lanes4& v, unsigned mask) {
    for (int l = 0; l < 4; ++l) {
      if (((mask >> l) & 1U) != 0) *p++ = v.v[l];
    }
  }
  static void compress(double* p, V v, unsigned mask) { packFront(p, v, mask); }
  static void compressIndex(std::int32_t* p, I v, unsigned mask) { packFront(p, v, mask); }
  // p[0], p[1], ... to the lanes mask sets, 0 in the others.
  static V expand(const double* p, unsigned mask) {
    V v{};
    for (int l = 0; l < 4; ++l) v.v[l] = ((mask >> l) & 1U) != 0 ? *p++ : 0.0;
    return v;
  }
  static I loadIndex(const std::int32_t* p) { return secondIndex(p); }
  // a plus offset in the lanes that mask sets
  static I offsetWhere(I a, unsigned mask, int offset) {
    for (int l = 0; l < 4; ++l) a.v[l] += ((mask >> l) & 1U) != 0 ? offset : 0;
    return a;
  }
  static V load(const double* p) { return second(p); }
  static void store(double* p, V a) {
    for (int l = 0; l < 4; ++l) p[l] = a.v[l];
  }
  // dst[jj] -= s0[jj] + s1[jj]
  static void subtractShares(double* dst, const V (&s)[2]) {
    for (int jj = 0; jj < 4; ++jj) dst[jj] = dst[jj] - (s[0].v[jj] + s[1].v[jj]);
  }
};

}  // namespace vlt::engine::lanes_baseline
