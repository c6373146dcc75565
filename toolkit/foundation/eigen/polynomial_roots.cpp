#include "toolkit/foundation/eigen/polynomial_roots.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/state/foundation_state.h"

namespace vlt::toolkit {

std::array<double, 4>& cubic_roots() { return foundation_state().cubic_roots; }

}  // namespace vlt::toolkit

namespace {

using vlt::toolkit::cubic_roots;

constexpr double kNegligible = 1e-6;
// The rotation angles of the second and third trigonometric roots at ten
// digits, as this solver has always had them; results compared with older
// ones stay bit for bit.
constexpr double kThirdTurn = 2.0943951024;
constexpr double kTwoThirdsTurn = 4.1887902048;
constexpr double kOneThird = 0.3333333333333333;

// The cubic a x^3 + b x^2 + c x + d shifted by s = b / (3a) to
// y^3 + 3P y + 2Q = 0, with D = P^3 + Q^2.
struct DepressedCubic {
  double s;
  double p;
  double q;
  double discriminant;
};

DepressedCubic depress(double a, double b, double c, double d) {
  const double s = b / (3.0 * a);
  const double p = (c - b * s) / (3.0 * a);
  const double q = (d + s * (2.0 * a * s * s - c)) / (2.0 * a);
  return {s, p, q, p * p * p + q * q};
}

// D > 0: one real root by Cardano's formula, and the real part of the
// complex pair, which is the double root when rounding alone made D
// positive. Returns the real root; `pair` receives the real part.
double cardano_root(const DepressedCubic& cubic, double& pair) {
  const double root_d = std::sqrt(cubic.discriminant);
  const double u = cube_root(-cubic.q + root_d);
  const double v = cube_root(-cubic.q - root_d);
  pair = -0.5 * (u + v) - cubic.s;
  return u + v - cubic.s;
}

// D <= 0: three real roots by the trigonometric form. A triple root
// (P = Q = 0) would divide zero by zero, so it is answered directly.
void trigonometric_roots(const DepressedCubic& cubic, double roots[3]) {
  const double scale = std::sqrt(-cubic.p * cubic.p * cubic.p);
  if (scale == 0.0) {
    roots[0] = roots[1] = roots[2] = -cubic.s;
    return;
  }
  const double r = 2.0 * cube_root(scale);
  // Rounding can push t just past +-1 near a double root; sqrt(1 - t^2)
  // must not turn into NaN there.
  const double t = std::clamp(-cubic.q / scale, -1.0, 1.0);
  const double theta = std::atan2(std::sqrt(1.0 - t * t), t) * kOneThird;
  roots[0] = r * std::cos(theta) - cubic.s;
  roots[1] = r * std::cos(theta + kThirdTurn) - cubic.s;
  roots[2] = r * std::cos(theta + kTwoThirdsTurn) - cubic.s;
}

int double_root_pair(const DepressedCubic& cubic, double roots[3]) {
  double pair = 0.0;
  roots[0] = cardano_root(cubic, pair);
  roots[1] = roots[2] = pair;
  return 2;
}

// Ferrari: x = y - B/4 turns x^4 + B x^3 + C x^2 + D x + E into
// y^4 + p y^2 + q y + r, whose resolvent z^3 + 2p z^2 + (p^2 - 4r) z - q^2
// has the roots (y1 + y2)^2, (y1 + y3)^2 and (y1 + y4)^2.
struct DepressedQuartic {
  double shift;
  double p;
  double q;
  double r;
};

DepressedQuartic depress_quartic(double a, double b, double c, double d, double e) {
  const double bb = b / a;
  const double cc = c / a;
  const double dd = d / a;
  const double ee = e / a;
  const double b2 = bb * bb;
  return {bb / 4.0, cc - 3.0 * b2 / 8.0, dd - bb * cc / 2.0 + b2 * bb / 8.0,
          ee - bb * dd / 4.0 + b2 * cc / 16.0 - 3.0 * b2 * b2 / 256.0};
}

constexpr double kRootThree = 1.7320508075;

// One real resolvent root: the quartic has two real roots,
// s1 / 2 +- |Re sqrt(z2)| with s1 = (y1 + y2) of sign opposite to q.
int two_quartic_roots(const DepressedQuartic& quartic, const DepressedCubic& resolvent, double roots[4]) {
  const double root_d = std::sqrt(resolvent.discriminant);
  const double u = cube_root(-resolvent.q + root_d);
  const double v = cube_root(-resolvent.q - root_d);
  const double z1 = std::max(u + v - resolvent.s, 0.0);
  const double real_part = -0.5 * (u + v) - resolvent.s;
  const double imaginary_part = 0.5 * kRootThree * (u - v);
  const double modulus = std::hypot(real_part, imaginary_part);
  const double s1 = quartic.q > 0.0 ? -std::sqrt(z1) : std::sqrt(z1);
  const double half_gap = std::sqrt(std::max(0.5 * (modulus + real_part), 0.0));
  roots[0] = 0.5 * s1 + half_gap - quartic.shift;
  roots[1] = 0.5 * s1 - half_gap - quartic.shift;
  return 2;
}

// Three real resolvent roots: four real quartic roots when none is
// negative. A root that is zero in exact arithmetic (q = 0) comes out a
// little below it (the ten-digit angles alone cost some 1e-11 of the
// largest root) and is taken as zero.
int four_quartic_roots(const DepressedQuartic& quartic, const DepressedCubic& resolvent, double roots[4]) {
  double z[3];
  trigonometric_roots(resolvent, z);
  const double largest = std::max({std::fabs(z[0]), std::fabs(z[1]), std::fabs(z[2])});
  const double tolerance = 1e-9 * largest;
  for (double& value : z) {
    if (value < -tolerance) return 0;
    value = std::max(value, 0.0);
  }
  const double s1 = std::sqrt(z[0]);
  const double s2 = std::sqrt(z[1]);
  // (y1 + y2)(y1 + y3)(y1 + y4) = -q fixes the sign of the third.
  const double s3 = quartic.q > 0.0 ? -std::sqrt(z[2]) : std::sqrt(z[2]);
  roots[0] = 0.5 * (s1 + s2 + s3) - quartic.shift;
  roots[1] = 0.5 * (s1 - s2 - s3) - quartic.shift;
  roots[2] = 0.5 * (-s1 + s2 - s3) - quartic.shift;
  roots[3] = 0.5 * (-s1 - s2 + s3) - quartic.shift;
  return 4;
}

}  // namespace

double cube_root(double x) {
  if (x == 0.0) return 0.0;
  const double magnitude = std::exp2(std::log2(std::fabs(x)) / 3.0);
  return x < 0.0 ? -magnitude : magnitude;
}

int solve_linear_into(double a, double b, double* out) {
  if (std::fabs(a) < kNegligible) return 0;
  *out = -b / a;
  return 1;
}

int solve_linear(double a, double b) { return solve_linear_into(a, b, cubic_roots().data()); }

int solve_quadratic_into(double a, double b, double c, double out[2]) {
  if (std::fabs(a) < kNegligible) {
    out[1] = 0.0;
    return solve_linear_into(b, c, out);
  }
  const double discriminant = b * b - 4.0 * a * c;
  if (discriminant < 0.0) return 0;
  if (discriminant == 0.0) {
    out[0] = -b / (2.0 * a);
    return 1;
  }
  // q keeps the sign of b so that no root comes from cancellation.
  const double q = -0.5 * (b + (b >= 0.0 ? std::sqrt(discriminant) : -std::sqrt(discriminant)));
  out[0] = q / a;
  out[1] = c / q;
  return 2;
}

int solve_quadratic(double a, double b, double c) {
  double roots[2];
  const int count = solve_quadratic_into(a, b, c, roots);
  // A linear fallback reports one root; root 2 is left as it was.
  if (count >= 1) cubic_roots()[0] = roots[0];
  if (count == 2) cubic_roots()[1] = roots[1];
  return count;
}

int solve_cubic(double a, double b, double c, double d) {
  if (std::fabs(a) < kNegligible) return solve_quadratic(b, c, d);
  const DepressedCubic cubic = depress(a, b, c, d);
  double roots[3];
  const int count = cubic.discriminant > 0.0 ? double_root_pair(cubic, roots) : (trigonometric_roots(cubic, roots), 3);
  std::copy(roots, roots + 3, cubic_roots().begin());
  return count;
}

int solve_cubic_into(double a, double b, double c, double d, double out[3]) {
  if (std::fabs(a) < kNegligible) {
    const int count = solve_quadratic_into(b, c, d, out);
    out[2] = 0.0;
    return count;
  }
  const DepressedCubic cubic = depress(a, b, c, d);
  if (cubic.discriminant < 0.0) {
    trigonometric_roots(cubic, out);
    return 3;
  }
  if (cubic.discriminant == 0.0 && cubic.p == 0.0) {
    out[0] = out[1] = out[2] = -cubic.s;
    return 1;
  }
  // D = 0 with P != 0 is a double root and a single one, not a triple.
  return double_root_pair(cubic, out);
}

int solve_quartic(double a, double b, double c, double d, double e) {
  if (std::fabs(a) < kNegligible) return solve_cubic(b, c, d, e);
  const DepressedQuartic quartic = depress_quartic(a, b, c, d, e);
  const DepressedCubic resolvent =
      depress(1.0, 2.0 * quartic.p, quartic.p * quartic.p - 4.0 * quartic.r, -quartic.q * quartic.q);
  double roots[4];
  const int count = resolvent.discriminant > 0.0 ? two_quartic_roots(quartic, resolvent, roots)
                                                 : four_quartic_roots(quartic, resolvent, roots);
  std::copy(roots, roots + count, cubic_roots().begin());
  return count;
}
