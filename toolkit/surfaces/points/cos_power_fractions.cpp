// Powers of the cosine: their integral, its quantile, and random decreasing
// fractions drawn from it.

#include <cmath>
#include <cstdlib>

#include "toolkit/surfaces/points/sphere_points.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853982;
constexpr double kQuantileTolerance = 1e-6;
// The step halves on every pass: after this many it no longer moves a float
// angle, so a target the ratio cannot reach (outside 0 to 1) still ends.
constexpr int kMaxBisections = 64;

}  // namespace

double cos_power_integral(double theta, int n) {
  if (n < 0) return 0.0;
  const auto c = static_cast<float>(std::cos(theta));
  const auto s = static_cast<float>(std::sin(theta));
  double integral = n % 2 == 0 ? theta : static_cast<double>(s);
  for (int k = n % 2 == 0 ? 2 : 3; k <= n; k += 2) {
    const auto inverse_k = static_cast<float>(1.0 / k);
    integral = std::pow(static_cast<double>(c), k - 1) * s * inverse_k + (k - 1) * inverse_k * integral;
  }
  return integral;
}

float cos_power_quantile(float x, int n) {
  const double whole = cos_power_integral(kHalfPi, n);
  double theta = kQuarterPi;
  double step = kQuarterPi;
  for (int pass = 0; pass < kMaxBisections; ++pass) {
    const double g = whole == 0.0 ? 0.0 : cos_power_integral(theta, n) / whole;
    step *= 0.5;
    if (g < x) theta += step;
    else if (g > x) theta -= step;
    if (std::fabs(x - g) <= kQuantileTolerance) break;
  }
  return static_cast<float>(2.0 * theta / 3.141592653589793);
}

int random_decreasing_fractions(int n, float x, float* out) {
  if (out == nullptr || n < 1) return 1;
  for (int i = 0; i < n; ++i) {
    const float u = static_cast<float>(std::rand() * (1.0 / 2147483648.0));
    out[i] = cos_power_quantile(u, n - i);
  }
  for (int i = 1; i < n; ++i) out[i] *= out[i - 1];
  for (int i = 0; i < n; ++i) out[i] *= x;
  return 1;
}
