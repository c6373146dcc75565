#include "engine/dynamics/taper_polynomials.h"

#include <cstddef>

namespace vlt::engine {
namespace {

// p(x) = sum a_i x^i as q(s) = p(s + by), with q's slope, by the repeated
// synthetic division of a Taylor shift. Long double keeps the cancellation
// of the large terms out of the coefficients.
template <std::size_t N>
void shift(const std::array<double, N>& a, double by, std::array<double, N>& value,
           std::array<double, N - 1>& slope) {
  std::array<long double, N> b{};
  for (std::size_t i = 0; i < N; ++i) b[i] = a[i];
  const long double x = by;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    for (std::size_t i = N - 1; i > k; --i) b[i - 1] += x * b[i];
  }
  for (std::size_t i = 0; i < N; ++i) value[i] = static_cast<double>(b[i]);
  for (std::size_t i = 0; i + 1 < N; ++i) slope[i] = static_cast<double>(static_cast<long double>(i + 1) * b[i + 1]);
}

}  // namespace

TaperPolynomials taperPolynomials(const TaperCoefficients& t) {
  TaperPolynomials p;
  p.cut = t.cut;
  shift(t.c, t.cut, p.c, p.dc);
  shift(t.f, t.cut, p.f, p.df);
  return p;
}

}  // namespace vlt::engine
