#pragma once
// The squared gap between two clusters' boxes with the three axes in one
// 256-bit register: the same operations, in the same order, as the plain
// test of the baseline lanes, so either finds the same entries. Included
// by the AVX2 and AVX-512 lane headers, compiled with their flags.

#include <immintrin.h>

namespace vlt::engine::box_gap_avx {

// Each box is six doubles, centre then half extent; the load of the half
// extents reads one double past them (the box array holds a spare pair at
// its end).
template <bool kPeriodic>
inline double boxGap2(const double* p, const double* q, __m256d edge) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  __m256d apart = _mm256_and_pd(magnitude, _mm256_sub_pd(_mm256_loadu_pd(p), _mm256_loadu_pd(q)));
  if (kPeriodic) apart = _mm256_min_pd(_mm256_and_pd(magnitude, _mm256_sub_pd(apart, edge)), apart);
  const __m256d gap = _mm256_sub_pd(apart, _mm256_add_pd(_mm256_loadu_pd(p + 3), _mm256_loadu_pd(q + 3)));
  const __m256d outside = _mm256_mul_pd(_mm256_set1_pd(0.5), _mm256_add_pd(gap, _mm256_and_pd(magnitude, gap)));
  const __m256d square = _mm256_mul_pd(outside, outside);
  const __m128d xy = _mm256_castpd256_pd128(square);
  const __m128d sum = _mm_add_sd(_mm_add_sd(xy, _mm_unpackhi_pd(xy, xy)), _mm256_extractf128_pd(square, 1));
  return _mm_cvtsd_f64(sum);
}

inline __m256d edges(const double* edge) { return _mm256_setr_pd(edge[0], edge[1], edge[2], 0.0); }

}  // namespace vlt::engine::box_gap_avx
