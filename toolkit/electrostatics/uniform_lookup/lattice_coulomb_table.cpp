// The lattice Coulomb table: computed once, at the first unpacking, from
//   g(l, m, n) = integral_0^inf e^{-6t} I_l(2t) I_m(2t) I_n(2t) dt,
// the Green's function of the seven-point Laplacian (6 g(p) - sum of the six
// neighbours = delta(p)). The integral runs in u = ln t by Gauss-Legendre
// panels up to t = kTailStart; beyond it the asymptotic series of the scaled
// Bessel functions is integrated term by term. Everything is double and
// serial, so the rounded floats are the same bits on every run.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {
namespace {

constexpr int kMaxOrder = 32;
constexpr int kOrders = kMaxOrder + 1;
constexpr double kTailStart = 2.0e4;  // t where the asymptotic tail takes over
constexpr double kLogStart = -28.0;   // ln t below which the integrand is negligible
constexpr double kPanelWidth = 0.5;   // in ln t
constexpr int kPanelPoints = 12;
constexpr int kTailTerms = 10;
// 4 pi times the Coulomb factor, in double: the table's own scale.
constexpr double kTableScale = 4.0 * std::numbers::pi * 560.737;

// Gauss-Legendre nodes and weights on [-1, 1] by Newton on P_n.
void gauss_legendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.assign(static_cast<std::size_t>(n), 0.0);
  weights.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double derivative = 1.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0;
      double p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1e-15) break;
    }
    nodes[static_cast<std::size_t>(i)] = x;
    weights[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - x * x) * derivative * derivative);
  }
}

// e^{-x} I_k(x) for k = 0..32 by Miller's backward recurrence, normalised by
// e^{-x} (I_0 + 2 sum_{k>=1} I_k) = 1. Rescaling keeps small x from
// overflowing; orders that underflow on the way are negligibly small.
std::array<double, kOrders> scaled_bessel(double x) {
  std::array<double, kOrders> values{};
  const int start = kOrders + 30 + static_cast<int>(10.0 * std::sqrt(x));
  double above = 0.0;
  double current = 1e-300;
  double sum = 0.0;
  for (int k = start; k >= 1; --k) {
    const double below = above + (2.0 * k / x) * current;
    if (k <= kOrders) values[static_cast<std::size_t>(k - 1)] = below;
    sum += 2.0 * current;
    above = current;
    current = below;
    if (current > 1e250) {
      constexpr double kShrink = 1e-250;
      above *= kShrink;
      current *= kShrink;
      sum *= kShrink;
      for (double& v : values) v *= kShrink;
    }
  }
  // current now holds order 0
  sum += current;
  for (double& v : values) v /= sum;
  return values;
}

// Coefficients c_k of prod_{l,m,n} f_nu(x) with f_nu(x) = sqrt(2 pi x) e^{-x} I_nu(x)
// = sum_k (-1)^k a_k(nu) / x^k.
std::array<double, kTailTerms> bessel_series(int nu) {
  std::array<double, kTailTerms> a{};
  a[0] = 1.0;
  const double mu = 4.0 * nu * nu;
  for (int k = 1; k < kTailTerms; ++k) {
    const double odd = 2.0 * k - 1.0;
    a[static_cast<std::size_t>(k)] = -a[static_cast<std::size_t>(k - 1)] * (mu - odd * odd) / (8.0 * k);
  }
  return a;
}

std::array<double, kTailTerms> series_product(const std::array<double, kTailTerms>& p,
                                              const std::array<double, kTailTerms>& q) {
  std::array<double, kTailTerms> r{};
  for (int i = 0; i < kTailTerms; ++i)
    for (int j = 0; i + j < kTailTerms; ++j)
      r[static_cast<std::size_t>(i + j)] += p[static_cast<std::size_t>(i)] * q[static_cast<std::size_t>(j)];
  return r;
}

// integral_T^inf (4 pi t)^{-3/2} sum_k c_k (2t)^{-k} dt.
double asymptotic_tail(int l, int m, int n) {
  const auto c = series_product(series_product(bessel_series(l), bessel_series(m)), bessel_series(n));
  double total = 0.0;
  for (int k = 0; k < kTailTerms; ++k)
    total += c[static_cast<std::size_t>(k)] * std::pow(2.0, -k) * std::pow(kTailStart, -0.5 - k) / (k + 0.5);
  return total * std::pow(4.0 * std::numbers::pi, -1.5);
}

struct QuadraturePoint {
  double weight;  // includes dt = t du and e^{-6t} = (e^{-2t})^3
  std::array<double, kOrders> bessel;
};

std::vector<QuadraturePoint> quadrature_points() {
  std::vector<double> nodes;
  std::vector<double> weights;
  gauss_legendre(kPanelPoints, nodes, weights);
  const double log_end = std::log(kTailStart);
  const int panels = static_cast<int>(std::ceil((log_end - kLogStart) / kPanelWidth));
  const double width = (log_end - kLogStart) / panels;
  std::vector<QuadraturePoint> points;
  points.reserve(static_cast<std::size_t>(panels * kPanelPoints));
  for (int panel = 0; panel < panels; ++panel) {
    const double middle = kLogStart + (panel + 0.5) * width;
    for (int i = 0; i < kPanelPoints; ++i) {
      const double t = std::exp(middle + 0.5 * width * nodes[static_cast<std::size_t>(i)]);
      points.push_back({0.5 * width * weights[static_cast<std::size_t>(i)] * t, scaled_bessel(2.0 * t)});
    }
  }
  return points;
}

}  // namespace

std::vector<float> compute_packed_lookup_values() {
  const std::vector<QuadraturePoint> points = quadrature_points();
  std::vector<float> packed;
  packed.reserve(kPackedLookupCount);
  for (int l = 0; l <= kMaxOrder; ++l)
    for (int m = 0; m <= l; ++m)
      for (int n = 0; n <= m; ++n) {
        if (l * l + m * m + n * n > 1024) continue;
        double sum = 0.0;
        for (const QuadraturePoint& p : points)
          sum += p.weight * p.bessel[static_cast<std::size_t>(l)] * p.bessel[static_cast<std::size_t>(m)] *
                 p.bessel[static_cast<std::size_t>(n)];
        packed.push_back(static_cast<float>(kTableScale * (sum + asymptotic_tail(l, m, n))));
      }
  return packed;
}

namespace {

int octant_index(int x, int y, int z) { return x + kLookupSide * y + kLookupSide * kLookupSide * z; }

}  // namespace

void ensure_lookup_unpacked(int handle) {
  if (electrostatics_state().lookup_tables.unpacked != 0) return;
  const int count = unpack_lookup_table();
  vq_printf(handle, "unpacked %d elements\n", count);
  electrostatics_state().lookup_tables.unpacked = 1;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int unpack_lookup_table() {
  tk::UniformLookupTables& tables = tk::electrostatics_state().lookup_tables;
  const std::vector<float> packed = tk::compute_packed_lookup_values();
  tables.octant.assign(tk::kLookupSize, 0.0F);
  tables.centred.assign(tk::kLookupSize, 0.0F);
  tables.inverse_sqrt.assign(tk::kInverseSqrtCount, 0.0F);

  int k = 0;
  for (int l = 0; l <= 32; ++l)
    for (int m = 0; m <= l; ++m)
      for (int n = 0; n <= m; ++n) {
        if (l * l + m * m + n * n > 1024) continue;
        const float v = packed[static_cast<std::size_t>(k++)];
        for (const auto& [x, y, z] : {std::array{l, m, n}, std::array{l, n, m}, std::array{m, l, n},
                                       std::array{m, n, l}, std::array{n, l, m}, std::array{n, m, l}})
          tables.octant[static_cast<std::size_t>(tk::octant_index(x, y, z))] = v;
      }

  for (int z = 0; z < tk::kLookupSide; ++z)
    for (int y = 0; y < tk::kLookupSide; ++y)
      for (int x = 0; x < tk::kLookupSide; ++x)
        tables.centred[static_cast<std::size_t>(tk::octant_index(x, y, z))] =
            tables.octant[static_cast<std::size_t>(tk::octant_index(std::abs(x - 16), std::abs(y - 16),
                                                                   std::abs(z - 16)))];

  for (int n = 1; n < tk::kInverseSqrtCount; ++n)
    tables.inverse_sqrt[static_cast<std::size_t>(n)] = 1.0F / std::sqrt(static_cast<float>(n));
  // Filled tables are unpacked whoever asked, so no user unpacks them twice.
  tables.unpacked = 1;
  return k;
}
