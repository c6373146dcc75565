/*
 * Differentiates a rigid-body fit score by quaternion and translation, given each point's gradient
 * and Hessian. The two public wrappers share a dispatcher that tests q against the identity box
 * and picks a routine by kind; that routine wraps the raw pointers in spans, computes in
 * fixed-size arrays and copies the result out. Gradients first condense the points into nine
 * moments, so the quaternion part is one closed formula for any n, while the Hessian walks the
 * points one by one. The only shared state is the penalty weight, which matters to the normalised
 * objective alone and must be set before the call that needs it.
 */
#include "toolkit/foundation/rotations/fit_derivatives.h"

#include "toolkit/foundation/state/foundation_state.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace vlt::toolkit {

namespace {

// Parameter indices run w, x, y, z (0 to 3), then the translation (4 to 6); tests such as a > 3
// and a <= 3 below depend on this order.
constexpr int kW = 0;
constexpr int kParameters = 7;
constexpr double kIdentityBox = 1e-6;

using Vector = std::array<double, 3>;

double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector point_at(std::span<const double> values, std::size_t i) {
  return {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
}

Vector gradient_sum(std::span<const double> gradients) {
  Vector sum{};
  for (std::size_t i = 0; 3 * i < gradients.size(); ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += gradients[3 * i + c];
  }
  return sum;
}

// H v for one point's packed symmetric Hessian (xx, xy, xz, yy, yz, zz).
Vector hessian_times(std::span<const double> h, const Vector& v) {
  return {h[0] * v[0] + h[1] * v[1] + h[2] * v[2], h[1] * v[0] + h[3] * v[1] + h[4] * v[2],
          h[2] * v[0] + h[4] * v[1] + h[5] * v[2]};
}

// dr/dtheta at the identity for the point p.
std::array<Vector, kParameters> identity_first_derivatives(const Vector& p) {
  // At w = 1, x = y = z = 0 only terms of M with a factor w keep a first derivative: w^2 gives 2p,
  // and the 2wx, 2wy and 2wz terms give the next three rows. For p = (0, 0, 1) the x row is (0, 2,
  // 0).
  return {{{2 * p[0], 2 * p[1], 2 * p[2]},
           {0, 2 * p[2], -2 * p[1]},
           {-2 * p[2], 0, 2 * p[0]},
           {2 * p[1], -2 * p[0], 0},
           {1, 0, 0},
           {0, 1, 0},
           {0, 0, 1}}};
}

// d2r/dtheta_a dtheta_b for a >= b. M is quadratic in q, so these hold at any
// q; nothing involving t survives.
Vector second_derivative(const std::array<Vector, kParameters>& first, const Vector& p, int a, int b) {
  // Since b never exceeds a, testing a alone also catches a translation in b.
  if (a > 3) return {};
  // The terms linear in w have as mixed derivative the very vector they gave as first derivative
  // at w = 1, so the first-order rows are reused.
  if (b == kW) return a == kW ? first[kW] : first[a];
  const int j = a - 1, k = b - 1;
  // With p = (1, 2, 3), x twice starts from (-2, -4, -6) and adds 2 to the first element twice,
  // giving (2, -4, -6); y with x gives (4, 2, 0).
  Vector d{};
  for (int c = 0; c < 3; ++c) d[c] = (j == k ? -2 * p[c] : 0.0);
  d[j] += 2 * p[k];
  d[k] += 2 * p[j];
  return d;
}

// A translation shifts every point alike, so its derivative is the plain sum of the gradients; q
// plays no part, which is why both objectives share this step.
FitGradient gradient_with_translation(const FitQuaternion& dq, std::span<const double> gradients) {
  const Vector dt = gradient_sum(gradients);
  return {dq[0], dq[1], dq[2], dq[3], dt[0], dt[1], dt[2]};
}

// A null pointer or a count of zero or less becomes an empty span, over which the loops do nothing
// and leave zero sums.
std::span<const double> values(const double* data, int n, int per_point) {
  if (data == nullptr || n <= 0) return {};
  return {data, static_cast<std::size_t>(n) * static_cast<std::size_t>(per_point)};
}

FitQuaternion quaternion_from(const double q[4]) { return {q[0], q[1], q[2], q[3]}; }

template <std::size_t N>
void copy_out(const std::array<double, N>& from, double* out) {
  for (std::size_t i = 0; i < N; ++i) out[i] = from[i];
}

}  // namespace

// The reference belongs to the current foundation state: a reset destroys it and brings the weight
// back to 0, so it must not be kept across one.
FitState& fit_state() { return foundation_state().fit; }

// The loop is bounded by the points, so gradients must hold at least as many triples.
std::array<double, 9> point_gradient_moments(std::span<const double> points, std::span<const double> gradients) {
  std::array<double, 9> s{};
  for (std::size_t i = 0; 3 * i < points.size(); ++i) {
    const Vector p = point_at(points, i), g = point_at(gradients, i);
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) s[3 * a + b] += p[a] * g[b];
    }
  }
  return s;
}

// f is the sum of M_rc S_cr, quadratic in q, so each component of the gradient is linear in q. At
// (1, 0, 0, 0) it reduces to 2 (trace, ax, ay, az).
FitQuaternion quaternion_gradient(const FitQuaternion& q, const std::array<double, 9>& s) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double trace = s[0] + s[4] + s[8];
  // Antisymmetric and symmetric parts of S pair with the components of q.
  const double ax = s[7] - s[5], ay = s[2] - s[6], az = s[3] - s[1];
  const double sxy = s[1] + s[3], sxz = s[2] + s[6], syz = s[5] + s[7];
  return {2 * (w * trace + x * ax + y * ay + z * az),
          2 * (w * ax + x * (s[0] - s[4] - s[8]) + y * sxy + z * sxz),
          2 * (w * ay + x * sxy + y * (s[4] - s[0] - s[8]) + z * syz),
          2 * (w * az + x * sxz + y * syz + z * (s[8] - s[0] - s[4]))};
}

FitGradient plain_fit_gradient(const FitQuaternion& q, std::span<const double> points,
                               std::span<const double> gradients) {
  return gradient_with_translation(quaternion_gradient(q, point_gradient_moments(points, gradients)), gradients);
}

FitGradient normalised_fit_gradient(const FitQuaternion& q, std::span<const double> points,
                                    std::span<const double> gradients, double penalty_weight) {
  const FitQuaternion df = quaternion_gradient(q, point_gradient_moments(points, gradients));
  const double norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // M is quadratic in q, so f(q / |q|) = f(q) / |q|^2 and q . df = 2f. The radial term therefore
  // supplies the 2f of the quotient rule without evaluating f.
  const double radial = q[0] * df[0] + q[1] * df[1] + q[2] * df[2] + q[3] * df[3];
  FitQuaternion dq;
  for (int c = 0; c < 4; ++c) {
    // For q = (2, 0, 0, 0) and trace T, df[0] is 4T, norm 4 and radial 8T: the first two terms
    // give T - T = 0, and the penalty leaves 24 times its weight.
    dq[c] = df[c] / norm - radial * q[c] / (norm * norm) - 4 * penalty_weight * (1 - norm) * q[c];
  }
  return gradient_with_translation(dq, gradients);
}

// Sums the plain derivatives over the points first, corrects them for normalisation, then mirrors.
// Hessians must hold six values for each point.
FitHessian identity_fit_hessian(std::span<const double> points, std::span<const double> gradients,
                                std::span<const double> hessians, bool normalise, double penalty_weight) {
  FitHessian out{};
  double* const second = out.data();
  double* const gradient = out.data() + kParameters * kParameters;
  for (std::size_t i = 0; 3 * i < points.size(); ++i) {
    const Vector p = point_at(points, i), g = point_at(gradients, i);
    const std::span<const double> h = hessians.subspan(6 * i, 6);
    const std::array<Vector, kParameters> first = identity_first_derivatives(p);
    for (int a = 0; a < kParameters; ++a) {
      gradient[a] += dot(g, first[a]);
      const Vector h_first = hessian_times(h, first[a]);
      // Only the lower triangle is summed, as second_derivative requires a >= b; the corrections
      // below also touch just that half, so the mirroring has to come last.
      for (int b = 0; b <= a; ++b) {
        second[kParameters * a + b] += dot(h_first, first[b]) + dot(g, second_derivative(first, p, a, b));
      }
    }
  }
  if (normalise) {
    // Along w the normalised score moves only through the penalty; the
    // rotation components feel the curvature of the unit sphere instead.
    second[kW] = 8 * penalty_weight;
    // The normalised score is unchanged by scaling q, so its gradient shrinks as 1 / |q|; moving
    // along w thus changes each rotation slope by minus itself and leaves the translation slopes
    // alone.
    for (int a = 1; a < kParameters; ++a) second[kParameters * a + kW] = a <= 3 ? -gradient[a] : 0.0;
    // Dividing by |q|^2 takes 2f off each rotation diagonal, and gradient[kW] is exactly 2f here.
    // It must still hold the plain value, so it is cleared only afterwards.
    for (int v = 1; v <= 3; ++v) second[kParameters * v + v] -= gradient[kW];
    gradient[kW] = 0.0;
  }
  for (int a = 0; a < kParameters; ++a) {
    for (int b = a + 1; b < kParameters; ++b) second[kParameters * a + b] = second[kParameters * b + a];
  }
  return out;
}

// The box is about +1 only: (-1, 0, 0, 0) describes the same rotation but does not count.
bool counts_as_identity(const FitQuaternion& q) {
  return std::fabs(q[0] - 1) < kIdentityBox && std::fabs(q[1]) < kIdentityBox && std::fabs(q[2]) < kIdentityBox &&
         std::fabs(q[3]) < kIdentityBox;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int fit_gradient_at_identity(const double* /*q*/, double out[7], const double* points, const double* gradients,
                             int n, int normalise) {
  tk::FitGradient g = tk::plain_fit_gradient({1, 0, 0, 0}, tk::values(points, n, 3), tk::values(gradients, n, 3));
  // The penalty's slope is zero at unit length too, so the weight is not needed here.
  if (normalise) g[0] = 0.0;  // the score does not change along the radial direction
  tk::copy_out(g, out);
  return 1;
}

int fit_gradient(double q[4], double out[7], const double* points, const double* gradients, int n, int normalise) {
  const tk::FitQuaternion given = tk::quaternion_from(q);
  const std::span<const double> p = tk::values(points, n, 3), g = tk::values(gradients, n, 3);
  if (!normalise) {
    tk::copy_out(tk::plain_fit_gradient(given, p, g), out);
    return 1;
  }
  const double length = std::sqrt(given[0] * given[0] + given[1] * given[1] + given[2] * given[2] + given[3] * given[3]);
  // The test comes before the normalised gradient, which divides by the squared length. Without
  // normalise a zero q is accepted.
  if (length == 0.0) std::exit(5);
  tk::copy_out(tk::normalised_fit_gradient(given, p, g, tk::fit_state().penalty_weight), out);
  // The derivatives belong to q as it was passed in; only after they are written is the caller's q
  // scaled to unit length.
  for (int c = 0; c < 4; ++c) q[c] = given[c] / length;
  return 1;
}

int fit_hessian_at_identity(const double* /*q*/, double out[56], const double* points, const double* gradients,
                            const double* hessians, int n, int normalise) {
  tk::copy_out(tk::identity_fit_hessian(tk::values(points, n, 3), tk::values(gradients, n, 3), tk::values(hessians, n, 6),
                                    normalise != 0, tk::fit_state().penalty_weight),
           out);
  return 1;
}

int fit_hessian_general() {
  std::fputs("general second derivatives of quaternions not implemented!\n", stdout);
  return 1;
}

namespace {

// The room needed in out depends on kind: 7 doubles for 1, 56 for 2. Inside the identity box q is
// left as it is, even with normalise set, so a length slightly off 1 stays.
int dispatch_fit(double q[4], double* out, const double* points, const double* gradients, const double* hessians,
                 int n, int kind, int normalise) {
  const bool identity = tk::counts_as_identity(tk::quaternion_from(q));
  switch (kind) {
    case 1:
      return identity ? fit_gradient_at_identity(q, out, points, gradients, n, normalise)
                      : fit_gradient(q, out, points, gradients, n, normalise);
    case 2:
      return identity ? fit_hessian_at_identity(q, out, points, gradients, hessians, n, normalise)
                      : fit_hessian_general();
    default:
      return identity ? 1 : 0;
  }
}

}  // namespace

int fit_derivatives_normalised(double q[4], double* out, const double* points, const double* gradients,
                               const double* hessians, int n, int kind) {
  return dispatch_fit(q, out, points, gradients, hessians, n, kind, 1);
}

int fit_derivatives(double q[4], double* out, const double* points, const double* gradients, const double* hessians,
                    int n, int kind) {
  return dispatch_fit(q, out, points, gradients, hessians, n, kind, 0);
}

// Holds for all later normalised calls in the process until it is set again or the foundation
// state is reset.
void set_fit_penalty_weight(double weight) { tk::fit_state().penalty_weight = weight; }
