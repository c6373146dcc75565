/*
 * Checks what switch_ leaves in the taper coefficients and correction integrals for a named
 * interaction kind. Reference values come from closed-form smoothing steps and Simpson quadrature,
 * so they share no code with the engine. A test makes a fresh engine, sets the cutoffs, calls
 * switch_ and then reads the result through references into that engine. The later tests look at
 * state that outlives one call: integrals that stay when nothing recomputes them, and replica
 * cells that follow the cutoff of the latest kind.
 */
#include "engine/dynamics/tapers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/dynamics/periodic_images.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

// The smoothing functions by their defining shape, independent of any
// coefficients: u runs from 1 at the taper start to 0 at the cutoff.
double cubicStep(double r, double off, double cut) {
  const double u = (off * off - r * r) / (off * off - cut * cut);
  return u * u * (3.0 - 2.0 * u);
}
// Chain rule on u * u * (3 - 2u): the derivative in u is 6u(1 - u), and du/dr is -2r / (off * off
// - cut * cut). The factor u(1 - u) makes the slope zero at both ends of the taper.
double cubicStepSlope(double r, double off, double cut) {
  const double u = (off * off - r * r) / (off * off - cut * cut);
  return 6.0 * u * (1.0 - u) * (-2.0 * r / (off * off - cut * cut));
}
// Here v falls linearly in r, not in r squared as in the cubic step. Halfway, at v = 0.5, it gives
// 0.125 * (10 - 7.5 + 1.5) = 0.5.
double quinticStep(double r, double off, double cut) {
  const double v = (off - r) / (off - cut);
  return v * v * v * (10.0 - 15.0 * v + 6.0 * v * v);
}

double quintic(const std::array<double, 6>& c, double r) {
  double sum = 0.0;
  // Horner's rule from the highest power down. The index is unsigned, so the test decrements it
  // after comparing; a plain i >= 0 would hold forever.
  for (std::size_t i = c.size(); i-- > 0;) sum = sum * r + c[i];
  return sum;
}
double cubicInSquare(const std::array<double, 4>& s, double r) {
  const double x = r * r;
  return s[0] + x * (s[1] + x * (s[2] + x * s[3]));
}

// The d-th derivative of sum_i f[i] r^i, and the size of its largest term
// for a tolerance that follows the cancellation.
struct Derivative {
  double value = 0;
  double scale = 0;
};
Derivative derivative(const std::array<double, 8>& f, double r, int d) {
  Derivative result;
  // Powers below d differentiate to zero, and starting at d also keeps the exponent i - d from
  // going negative.
  for (int i = d; i < 8; ++i) {
    double factor = 1.0;
    // Builds i(i - 1)...(i - d + 1): for i = 7 and d = 2 that is 7 * 6 = 42, and for d = 0 the
    // factor stays 1.
    for (int k = 0; k < d; ++k) factor *= i - k;
    const double term = factor * f[static_cast<std::size_t>(i)] * std::pow(r, i - d);
    result.value += term;
    result.scale = std::max(result.scale, std::abs(term));
  }
  return result;
}

double simpson(const std::function<double(double)>& f, double a, double b) {
  // Must stay even: Simpson's rule takes the intervals in pairs, with inner weights 4, 2, ..., 4
  // and weight 1 at both ends. Over a taper 3 wide the step is 0.00075.
  constexpr int kIntervals = 4000;
  const double h = (b - a) / kIntervals;
  double sum = f(a) + f(b);
  for (int i = 1; i < kIntervals; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * f(a + i * h);
  return sum * h / 3.0;
}

// The tolerance scales with the expected value, so an expected zero would demand an exact match.
void expectRelative(double actual, double expected, const std::string& name) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::abs(expected)) << name;
}

class TapersTest : public vlt_test::EngineFixture {
 protected:
  // Replaces the engine, so references to its settings or coefficients have to be taken after this
  // call.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
  }
  // Every kind gets the same cutoff and taper start.
  void reach(double off, double cut) {
    auto& s = e().cutoff_settings;
    s.vdw_cutoff = s.charge_cutoff = s.dipole_cutoff = s.mpole_cutoff = s.ewald_cutoff = off;
    s.vdw_taper = s.charge_taper = s.dipole_taper = s.mpole_taper = cut;
    s.water_cutoff = off;
    s.water_taper = cut;
  }
};

TEST_F(TapersTest, CoefficientsForCutoffNineTaperSix) {
  fresh();
  reach(9.0, 6.0);
  vlt::engine::switch_(e(), "VDW");
  const auto& t = e().taper_coefficients;
  // Expanding the quintic step for a width of 3 gives these; the leading one is -6 / 3^5 = -2/81.
  const std::array<double, 6> c{513.0, -360.0, 100.0, -370.0 / 27.0, 25.0 / 27.0, -2.0 / 81.0};
  // Coefficients of powers of r squared. With 81 - 36 = 45, the leading one is 2 / 45^3 = 2/91125
  // and the constant is 3 * 1.8^2 - 2 * 1.8^3 = -1.944.
  const std::array<double, 4> s{-1.944, 0.192, -13.0 / 3375.0, 2.0 / 91125.0};
  for (std::size_t i = 0; i < 6; ++i) expectRelative(t.c[i], c[i], "c" + std::to_string(i));
  for (std::size_t i = 0; i < 4; ++i) expectRelative(t.s[i], s[i], "s" + std::to_string(i));
  // The water taper is compared with s because reach gave it the same two distances.
  for (std::size_t i = 0; i < 4; ++i) expectRelative(t.w[i], s[i], "w" + std::to_string(i));
  EXPECT_EQ(t.f, (std::array<double, 8>{}));
  EXPECT_DOUBLE_EQ(t.off2, 81.0);
  EXPECT_DOUBLE_EQ(t.cut2, 36.0);

  // t is a reference, so the checks below read the coefficients this second call writes.
  vlt::engine::switch_(e(), "CHARGE");
  EXPECT_NEAR(t.f[0], -147.097, 5e-4);
  EXPECT_NEAR(t.f[7], 6.8287e-5, 5e-9);
  for (std::size_t i = 0; i < 6; ++i) expectRelative(t.c[i], c[i], "charge c" + std::to_string(i));
}

TEST_F(TapersTest, PolynomialsMeetTheirEndConditions) {
  const std::vector<std::array<double, 4>> cases = {
      // cutoff, taper start, water cutoff, water taper start
      {9.0, 6.0, 9.0, 6.0},
      {9.0, 8.1, 7.5, 6.0},
      {12.0, 10.0, 4.0, 3.9},
      {0.5, 0.1, 30.0, 1.0},
  };
  for (const auto& [off, cut, water_off, water_cut] : cases) {
    const std::string name = std::to_string(off) + " " + std::to_string(cut);
    fresh();
    reach(off, cut);
    e().cutoff_settings.water_cutoff = water_off;
    e().cutoff_settings.water_taper = water_cut;
    vlt::engine::switch_(e(), "CHARGE");
    const auto& t = e().taper_coefficients;
    EXPECT_DOUBLE_EQ(t.water_off, water_off) << name;
    // The charge correction vanishes at both ends, flat and without
    // curvature there.
    for (const double r : {cut, off}) {
      for (int d = 0; d <= 2; ++d) {
        const Derivative f = derivative(t.f, r, d);
        // The terms are large and cancel, so the rounding error follows the largest of them; a
        // fixed tolerance would be too tight for long cutoffs or too loose for short ones.
        EXPECT_NEAR(f.value, 0.0, 1e-12 * f.scale) << name << " f derivative " << d << " at " << r;
      }
    }
    EXPECT_DOUBLE_EQ(t.water_cut2, water_cut * water_cut) << name;
    for (int step = 0; step <= 10; ++step) {
      const double r = cut + (off - cut) * step / 10.0;
      const double rw = water_cut + (water_off - water_cut) * step / 10.0;
      EXPECT_NEAR(quintic(t.c, r), quinticStep(r, off, cut), 1e-7) << name << " T at " << r;
      EXPECT_NEAR(cubicInSquare(t.s, r), cubicStep(r, off, cut), 1e-9) << name << " S at " << r;
      EXPECT_NEAR(cubicInSquare(t.w, rw), cubicStep(rw, water_off, water_cut), 1e-9) << name << " W at " << rw;
    }
  }
}

TEST_F(TapersTest, EachKindTakesItsOwnCutoff) {
  struct Case {
    std::string kind;
    double off;
    double cut;
    bool charge;
  };
  // CHGDPL expects geometric means of the charge and dipole distances: sqrt(9 * 16) = 12 and
  // sqrt(4 * 12) = sqrt(48). SOLVATE and the two cut-off names expect the smallest cutoff, 7, and
  // the smallest taper start, 4, which come from different kinds. The water cutoff of 6 takes no
  // part in that minimum.
  const std::vector<Case> cases = {
      {"VDW", 8.5, 8.0, false},      {"VDWTERM", 8.5, 8.0, false}, {"CHARGE", 9.0, 4.0, true},
      {"CHGDPL", 12.0, std::sqrt(48.0), false},                    {"DIPOLE", 16.0, 12.0, false},
      {"MPOLE", 7.0, 5.0, false},    {"EWALD", 11.0, 11.0, false}, {"SOLVATE", 7.0, 4.0, false},
      {"CHARG", 7.0, 4.0, false},    {"VD ", 7.0, 4.0, false},
  };
  for (const Case& c : cases) {
    fresh();
    auto& s = e().cutoff_settings;
    s.vdw_cutoff = 8.5;
    s.charge_cutoff = 9.0;
    s.dipole_cutoff = 16.0;
    s.mpole_cutoff = 7.0;
    s.ewald_cutoff = 11.0;
    s.vdw_taper = 8.0;
    s.charge_taper = 4.0;
    s.dipole_taper = 12.0;
    s.mpole_taper = 5.0;
    s.water_cutoff = 6.0;
    s.water_taper = 5.0;
    vlt::engine::switch_(e(), c.kind);
    const auto& t = e().taper_coefficients;
    EXPECT_DOUBLE_EQ(t.off, c.off) << c.kind;
    EXPECT_DOUBLE_EQ(t.cut, c.cut) << c.kind;
    EXPECT_DOUBLE_EQ(t.off2, c.off * c.off) << c.kind;
    EXPECT_DOUBLE_EQ(t.cut2, c.cut * c.cut) << c.kind;
    EXPECT_EQ(t.f[7] != 0.0, c.charge) << c.kind;
    // EWALD expects its taper start to equal its cutoff, so nothing is tapered. The water
    // polynomial must then be zero as well, although its own range, 5 to 6, is not empty.
    const bool tapered = c.cut < c.off;
    EXPECT_EQ(t.c[5] != 0.0, tapered) << c.kind;
    EXPECT_EQ(t.s[3] != 0.0, tapered) << c.kind;
    EXPECT_EQ(t.w[3] != 0.0, tapered) << c.kind;
  }
}

TEST_F(TapersTest, CorrectionIntegralsMatchQuadrature) {
  fresh();
  reach(9.0, 6.0);
  auto& s = e().cutoff_settings;
  s.water_cutoff = 8.0;
  s.water_taper = 5.0;
  s.use_long_range = 1;
  s.use_anti_taper = 1;
  vlt::engine::switch_(e(), "VDW");

  const double a = 5.0, b = 8.0;  // water taper
  const auto w = [&](double r) { return cubicStep(r, b, a); };
  const auto dw = [&](double r) { return cubicStepSlope(r, b, a); };
  // The J integrals run to infinity. Beyond b the step is zero, so the rest of the r^-10 integral
  // is b^-9 / 9 and that of the r^-4 integral is b^-3 / 3. The K integrals need no such tail,
  // because the slope vanishes outside the taper.
  const std::array<double, 4> long_range{
      -(simpson([&](double r) { return (1.0 - w(r)) * std::pow(r, -10); }, a, b) + std::pow(b, -9) / 9.0),
      -(simpson([&](double r) { return (1.0 - w(r)) * std::pow(r, -4); }, a, b) + std::pow(b, -3) / 3.0),
      simpson([&](double r) { return dw(r) * std::pow(r, -9); }, a, b),
      simpson([&](double r) { return dw(r) * std::pow(r, -3); }, a, b)};
  const double cut = 6.0, off = 9.0;
  const auto t = [&](double r) { return cubicStep(r, off, cut); };
  const auto dt = [&](double r) { return cubicStepSlope(r, off, cut); };
  const std::array<double, 4> anti_taper{simpson([&](double r) { return t(r) * std::pow(r, -10); }, cut, off),
                                         simpson([&](double r) { return t(r) * std::pow(r, -4); }, cut, off),
                                         simpson([&](double r) { return dt(r) * std::pow(r, -9); }, cut, off),
                                         simpson([&](double r) { return dt(r) * std::pow(r, -3); }, cut, off)};
  const std::array<std::string, 4> long_names{"J12", "J6", "K12", "K6"};
  const std::array<std::string, 4> anti_names{"A12", "A6", "B12", "B6"};
  for (std::size_t i = 0; i < 4; ++i) {
    expectRelative(s.long_range_integrals[i], long_range[i], long_names[i]);
    expectRelative(s.anti_taper_integrals[i], anti_taper[i], anti_names[i]);
  }

  // Flags off: the integrals are left as they were.
  const auto kept_long_range = s.long_range_integrals;
  const auto kept_anti_taper = s.anti_taper_integrals;
  s.use_long_range = 0;
  s.use_anti_taper = 0;
  // Both inputs change, so integrals computed again would differ from the kept copies and fail the
  // exact comparison.
  s.water_cutoff = 7.0;
  s.vdw_taper = 4.0;
  vlt::engine::switch_(e(), "VDW");
  EXPECT_EQ(s.long_range_integrals, kept_long_range);
  EXPECT_EQ(s.anti_taper_integrals, kept_anti_taper);
}

TEST_F(TapersTest, UntaperedKindClearsThePolynomialsAndKeepsTheIntegrals) {
  fresh();
  reach(9.0, 6.0);
  auto& s = e().cutoff_settings;
  s.use_long_range = 1;
  s.use_anti_taper = 1;
  vlt::engine::switch_(e(), "CHARGE");
  const auto long_range = s.long_range_integrals;
  const auto anti_taper = s.anti_taper_integrals;
  // Non-zero integrals here make the comparison at the end meaningful; zeros would also match
  // integrals that had been cleared.
  ASSERT_NE(long_range[0], 0.0);
  ASSERT_NE(anti_taper[0], 0.0);
  // As TRUNCATE leaves it: every taper start beyond every cutoff.
  s.vdw_taper = s.charge_taper = s.dipole_taper = s.mpole_taper = s.water_taper = 1.0e12;
  // Both correction flags are still on, so it is the missing taper, not a flag, that must leave
  // the integrals alone.
  vlt::engine::switch_(e(), "CHARGE");
  const auto& t = e().taper_coefficients;
  EXPECT_EQ(t.c, (std::array<double, 6>{}));
  EXPECT_EQ(t.f, (std::array<double, 8>{}));
  EXPECT_EQ(t.s, (std::array<double, 4>{}));
  EXPECT_EQ(t.w, (std::array<double, 4>{}));
  EXPECT_DOUBLE_EQ(t.cut2, 1.0e24);
  EXPECT_EQ(s.long_range_integrals, long_range);
  EXPECT_EQ(s.anti_taper_integrals, anti_taper);
}

TEST_F(TapersTest, TheCutoffDecidesTheReplicas) {
  fresh();
  e().key_lines.count = 1;
  e().key_lines.lines[1].assign("A-AXIS 20");
  vlt::engine::unitcell(e());
  vlt::engine::lattice(e());
  auto& s = e().cutoff_settings;
  reach(9.0, 6.0);
  // The cell edge is 20, so half of it is 10. A cutoff of 12 reaches past that and needs two cells
  // along each axis: 2 * 2 * 2 - 1 = 7 replicas besides the original, with a doubled edge of 40.
  s.vdw_cutoff = 12.0;
  vlt::engine::switch_(e(), "VDW");
  EXPECT_EQ(e().periodic_box.use_replica, 1);
  EXPECT_EQ(e().replica_cells.count, 7);
  EXPECT_DOUBLE_EQ(e().replica_cells.edge[0], 40.0);
  // The charge cutoff of 9 fits within half the edge, so this call has to undo the replicas and
  // restore the half edge to 10.
  vlt::engine::switch_(e(), "CHARGE");
  EXPECT_EQ(e().periodic_box.use_replica, 0);
  EXPECT_EQ(e().replica_cells.count, 0);
  EXPECT_DOUBLE_EQ(e().replica_cells.half_edge[2], 10.0);
}

}  // namespace
