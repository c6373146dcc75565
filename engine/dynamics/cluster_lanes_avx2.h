#pragma once
// Parts of four lanes in one AVX2 register: one first-cluster atom over
// the four second-cluster atoms. Included by the AVX2 kernel file alone,
// which is compiled for that instruction set and for fused multiply-adds
// (run only where the processor has both).

#include <immintrin.h>

#include <cstdint>

#include "engine/dynamics/cluster_box_gap_avx.h"

namespace vlt::engine::lanes_avx2 {

struct V {
  __m256d v;
};
struct M {
  __m256d m;  // all ones in a lane that is set
};
struct I {
  __m128i v;
};

inline V operator+(V a, V b) { return {_mm256_add_pd(a.v, b.v)}; }
inline V operator-(V a, V b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline V operator*(V a, V b) { return {_mm256_mul_pd(a.v, b.v)}; }
inline V operator/(V a, V b) { return {_mm256_div_pd(a.v, b.v)}; }
inline M operator&(M a, M b) { return {_mm256_and_pd(a.m, b.m)}; }

// Lane l all ones where bit l of the row's index is set.
alignas(32) inline constexpr std::int64_t kBits[16][4] = {
    {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
    {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

struct Lanes {
  using V = lanes_avx2::V;
  using M = lanes_avx2::M;
  using I = lanes_avx2::I;
  static constexpr int kLanes = 4;

  // The box test with the three axes in one register.
  using Edges = __m256d;
  static Edges edges(const double* edge) { return box_gap_avx::edges(edge); }
  template <bool kPeriodic>
  static double boxGap2(const double* p, const double* q, Edges edge) {
    return box_gap_avx::boxGap2<kPeriodic>(p, q, edge);
  }

  static V splat(double a) { return {_mm256_set1_pd(a)}; }
  static V first(const double* p) { return {_mm256_set1_pd(p[0])}; }
  static I firstRow(const std::int32_t* type, int types) { return {_mm_set1_epi32(type[0] * types)}; }
  static V second(const double* p) { return {_mm256_loadu_pd(p)}; }
  static I secondIndex(const std::int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  static I add(I a, I b) { return {_mm_add_epi32(a.v, b.v)}; }
  static V gather(const double* table, I index) { return {_mm256_i32gather_pd(table, index.v, 8)}; }
  static V sqrt(V a) { return {_mm256_sqrt_pd(a.v)}; }
  // To the nearest integer, ties to even, as std::nearbyint rounds.
  static V round(V a) { return {_mm256_round_pd(a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)}; }
  // a * b + c, a * b - c and c - a * b, rounded once, as std::fma rounds them.
  static V fma(V a, V b, V c) { return {_mm256_fmadd_pd(a.v, b.v, c.v)}; }
  static V fms(V a, V b, V c) { return {_mm256_fmsub_pd(a.v, b.v, c.v)}; }
  static V fnma(V a, V b, V c) { return {_mm256_fnmadd_pd(a.v, b.v, c.v)}; }
  // From a table: one load per part instead of a broadcast, an and and a
  // compare (lanes < 16).
  static M bits(unsigned lanes) {
    return {_mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(kBits[lanes & 15U])))};
  }
  static M gt(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
  static M le(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
  static M ne(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_OQ)}; }
  static bool any(M a) { return _mm256_movemask_pd(a.m) != 0; }
  static V select(M m, V yes, V no) { return {_mm256_blendv_pd(no.v, yes.v, m.m)}; }
  static V zeroUnless(M m, V a) { return {_mm256_and_pd(m.m, a.v)}; }
  static V load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void store(double* p, V a) { _mm256_storeu_pd(p, a.v); }
  // dst[jj] -= s0[jj] + s1[jj]
  static void subtractShares(double* dst, const V (&s)[2]) {
    _mm256_storeu_pd(dst, _mm256_sub_pd(_mm256_loadu_pd(dst), _mm256_add_pd(s[0].v, s[1].v)));
  }
};

}  // namespace vlt::engine::lanes_avx2
