#include "engine/dynamics/taper_polynomials.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "engine/dynamics/tapers.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

template <std::size_t N>
double horner(const std::array<double, N>& p, double s) {
  double value = p[N - 1];
  for (std::size_t n = N - 1; n-- > 0;) value = value * s + p[n];
  return value;
}

// sum_i a_i r^i and its slope, in extended precision: the polynomial the
// shifted one must reproduce, without the rounding of its large terms.
struct Exact {
  long double value = 0, slope = 0;
};
template <std::size_t N>
Exact exactAt(const std::array<double, N>& a, double r) {
  Exact e;
  const long double x = r;
  for (std::size_t i = N; i-- > 0;) {
    e.slope = e.slope * x + e.value;
    e.value = e.value * x + a[i];
  }
  return e;
}

class TaperPolynomialsTest : public vlt_test::EngineFixture {
 protected:
  const vlt::engine::TaperCoefficients& chargeTaper(double off, double cut) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    auto& s = e().cutoff_settings;
    s.charge_cutoff = off;
    s.charge_taper = cut;
    vlt::engine::switch_(e(), "CHARGE");
    return e().taper_coefficients;
  }
};

// With u = s / (off - cut), s = rc - cut, the quintic taper is
// 1 - 10 u^3 + 15 u^4 - 6 u^5; the charge correction is the same
// polynomial as in rc across the whole taper zone, to 1e-13 (its terms in
// rc, up to some 1e5 for a cutoff of 12, leave 1e-11 in double).
TEST_F(TaperPolynomialsTest, ShiftedToTheTaperStartTheyKeepTheirValuesAndSlopes) {
  for (const auto& [off, cut] : {std::array{9.0, 6.0}, std::array{9.0, 5.85}, std::array{12.0, 10.0}}) {
    const std::string name = std::to_string(off) + " " + std::to_string(cut);
    const vlt::engine::TaperCoefficients& t = chargeTaper(off, cut);
    const vlt::engine::TaperPolynomials p = vlt::engine::taperPolynomials(t);
    EXPECT_EQ(p.cut, cut) << name;
    const double w = off - cut;
    const std::array<double, 6> c = {1.0, 0.0, 0.0, -10.0 / (w * w * w), 15.0 / (w * w * w * w),
                                     -6.0 / (w * w * w * w * w)};
    const std::array<double, 5> dc = {0.0, 0.0, 3.0 * c[3], 4.0 * c[4], 5.0 * c[5]};
    for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(p.c[i], c[i], 1e-11) << name << " c" << i;
    for (std::size_t i = 0; i < dc.size(); ++i) EXPECT_NEAR(p.dc[i], dc[i], 1e-11) << name << " dc" << i;
    for (int step = 0; step <= 8; ++step) {
      const double r = cut + w * step / 8.0;
      const Exact f = exactAt(t.f, r);
      EXPECT_NEAR(horner(p.f, r - cut), static_cast<double>(f.value), 1e-13) << name << " F at " << r;
      EXPECT_NEAR(horner(p.df, r - cut), static_cast<double>(f.slope), 1e-13) << name << " F' at " << r;
    }
  }
}

}  // namespace
