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

// Lane moves for packing the lanes a mask sets: for each four-bit mask,
// the 32-bit elements that gather its set lanes to the front (compress) or
// spread the front to its set lanes (spread), and the bytes that gather its
// set 32-bit indices to the front.
struct PackMoves {
  std::int32_t compress[16][8];
  std::int32_t spread[16][8];
  std::int8_t compress_index[16][16];
};

constexpr PackMoves packMoves() {
  PackMoves moves{};
  for (unsigned m = 0; m < 16; ++m) {
    int front = 0;
    for (int l = 0; l < 4; ++l) {
      if (((m >> l) & 1U) == 0) continue;
      moves.compress[m][2 * front] = 2 * l;
      moves.compress[m][2 * front + 1] = 2 * l + 1;
      moves.spread[m][2 * l] = 2 * front;
      moves.spread[m][2 * l + 1] = 2 * front + 1;
      for (int byte = 0; byte < 4; ++byte) moves.compress_index[m][4 * front + byte] = static_cast<std::int8_t>(4 * l + byte);
      ++front;
    }
  }
  return moves;
}

alignas(32) inline constexpr PackMoves kPackMoves = packMoves();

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
  static unsigned laneBits(M a) { return static_cast<unsigned>(_mm256_movemask_pd(a.m)); }
  // The lanes of v that mask sets, in order, to p[0], p[1], ...; writes
  // four doubles.
  static void compress(double* p, V v, unsigned mask) {
    const __m256i moves = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPackMoves.compress[mask & 15U]));
    _mm256_storeu_pd(p, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v.v), moves)));
  }
  static void compressIndex(std::int32_t* p, I v, unsigned mask) {
    const __m128i moves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackMoves.compress_index[mask & 15U]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(v.v, moves));
  }
  // p[0], p[1], ... to the lanes mask sets, 0 in the others; reads four
  // doubles.
  static V expand(const double* p, unsigned mask) {
    const __m256i moves = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPackMoves.spread[mask & 15U]));
    const __m256d spread = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(p)), moves));
    return zeroUnless(bits(mask), {spread});
  }
  static I loadIndex(const std::int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  // a plus offset in the lanes that mask sets
  static I offsetWhere(I a, unsigned mask, int offset) {
    const __m128i lanes = _mm_setr_epi32(static_cast<int>(mask & 1U), static_cast<int>((mask >> 1) & 1U),
                                         static_cast<int>((mask >> 2) & 1U), static_cast<int>((mask >> 3) & 1U));
    return {_mm_add_epi32(a.v, _mm_mullo_epi32(lanes, _mm_set1_epi32(offset)))};
  }
  static V load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void store(double* p, V a) { _mm256_storeu_pd(p, a.v); }
  // dst[jj] -= s0[jj] + s1[jj]
  static void subtractShares(double* dst, const V (&s)[2]) {
    _mm256_storeu_pd(dst, _mm256_sub_pd(_mm256_loadu_pd(dst), _mm256_add_pd(s[0].v, s[1].v)));
  }
};

}  // namespace vlt::engine::lanes_avx2
