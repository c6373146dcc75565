#pragma once
// Parts of eight lanes in one AVX-512 register: two first-cluster atoms,
// each over the four second-cluster atoms. Included by the AVX-512 kernel
// file alone, which is compiled for that instruction set.

#include <immintrin.h>

#include <cstdint>

#include "engine/dynamics/cluster_box_gap_avx.h"

namespace vlt::engine::lanes_avx512 {

struct V {
  __m512d v;
};
struct M {
  __mmask8 m;
};
struct I {
  __m256i v;
};

inline V operator+(V a, V b) { return {_mm512_add_pd(a.v, b.v)}; }
inline V operator-(V a, V b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline V operator*(V a, V b) { return {_mm512_mul_pd(a.v, b.v)}; }
inline V operator/(V a, V b) { return {_mm512_div_pd(a.v, b.v)}; }
inline M operator&(M a, M b) { return {static_cast<__mmask8>(a.m & b.m)}; }

struct Lanes {
  using V = lanes_avx512::V;
  using M = lanes_avx512::M;
  using I = lanes_avx512::I;
  static constexpr int kLanes = 8;

  // The box test with the three axes in one register.
  using Edges = __m256d;
  static Edges edges(const double* edge) { return box_gap_avx::edges(edge); }
  template <bool kPeriodic>
  static double boxGap2(const double* p, const double* q, Edges edge) {
    return box_gap_avx::boxGap2<kPeriodic>(p, q, edge);
  }

  static V splat(double a) { return {_mm512_set1_pd(a)}; }
  // p[0] in the lower four lanes, p[1] in the upper four.
  static V first(const double* p) { return {_mm512_insertf64x4(_mm512_set1_pd(p[0]), _mm256_set1_pd(p[1]), 1)}; }
  static I firstRow(const std::int32_t* type, int types) {
    const int a = type[0] * types, b = type[1] * types;
    return {_mm256_setr_epi32(a, a, a, a, b, b, b, b)};
  }
  // The four second-cluster values, in both halves.
  static V second(const double* p) { return {_mm512_broadcast_f64x4(_mm256_loadu_pd(p))}; }
  static I secondIndex(const std::int32_t* p) {
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
  }
  static I add(I a, I b) { return {_mm256_add_epi32(a.v, b.v)}; }
  static V gather(const double* table, I index) { return {_mm512_i32gather_pd(index.v, table, 8)}; }
  static V sqrt(V a) { return {_mm512_sqrt_pd(a.v)}; }
  // To the nearest integer, ties to even, as std::nearbyint rounds.
  static V round(V a) { return {_mm512_roundscale_pd(a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)}; }
  // a * b + c, a * b - c and c - a * b, rounded once, as std::fma rounds them.
  static V fma(V a, V b, V c) { return {_mm512_fmadd_pd(a.v, b.v, c.v)}; }
  static V fms(V a, V b, V c) { return {_mm512_fmsub_pd(a.v, b.v, c.v)}; }
  static V fnma(V a, V b, V c) { return {_mm512_fnmadd_pd(a.v, b.v, c.v)}; }
  static M bits(unsigned lanes) { return {static_cast<__mmask8>(lanes)}; }
  static M gt(V a, V b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
  static M le(V a, V b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ)}; }
  static M ne(V a, V b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_NEQ_OQ)}; }
  static bool any(M a) { return a.m != 0; }
  static V select(M m, V yes, V no) { return {_mm512_mask_blend_pd(m.m, no.v, yes.v)}; }
  static V zeroUnless(M m, V a) { return {_mm512_maskz_mov_pd(m.m, a.v)}; }
  static unsigned laneBits(M a) { return a.m; }
  // The lanes of v that mask sets, in order, to p[0], p[1], ...
  static void compress(double* p, V v, unsigned mask) {
    _mm512_mask_compressstoreu_pd(p, static_cast<__mmask8>(mask), v.v);
  }
  static void compressIndex(std::int32_t* p, I v, unsigned mask) {
    _mm512_mask_compressstoreu_epi32(p, static_cast<__mmask16>(mask & 0xffU), _mm512_castsi256_si512(v.v));
  }
  // p[0], p[1], ... to the lanes mask sets, 0 in the others.
  static V expand(const double* p, unsigned mask) {
    return {_mm512_maskz_expandloadu_pd(static_cast<__mmask8>(mask), p)};
  }
  static I loadIndex(const std::int32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
  // a plus offset in the lanes that mask sets
  static I offsetWhere(I a, unsigned mask, int offset) {
    const __m512i wide = _mm512_castsi256_si512(a.v);
    return {_mm512_castsi512_si256(
        _mm512_mask_add_epi32(wide, static_cast<__mmask16>(mask & 0xffU), wide, _mm512_set1_epi32(offset)))};
  }
  static V load(const double* p) { return {_mm512_loadu_pd(p)}; }
  static void store(double* p, V a) { _mm512_storeu_pd(p, a.v); }
  // dst[jj] -= s[jj] + s[4 + jj]
  static void subtractShares(double* dst, const V (&s)[1]) {
    const __m256d both = _mm256_add_pd(_mm512_castpd512_pd256(s[0].v), _mm512_extractf64x4_pd(s[0].v, 1));
    _mm256_storeu_pd(dst, _mm256_sub_pd(_mm256_loadu_pd(dst), both));
  }
};

}  // namespace vlt::engine::lanes_avx512
