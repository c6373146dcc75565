#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/rotations/fit_derivatives.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/foundation/rotations/rotation_reference.h"
#include "toolkit/foundation/rotations/quaternion_matrix.h"

namespace {

using vlt::toolkit::testing::canonical;
using vlt::toolkit::testing::moved;
using vlt::toolkit::testing::Quat;
using vlt::toolkit::testing::unit_random_quaternion;
using vlt::toolkit::testing::Vec3;

using Theta = std::array<double, 7>;  // w, x, y, z, tx, ty, tz

// Points with a gradient and Hessian each, and the quadratic score they
// describe: g_i(r) = G_i . (r - p_i) + (r - p_i)^T H_i (r - p_i) / 2.
struct PointSet {
  std::vector<double> points, gradients, hessians;
  int n() const { return static_cast<int>(points.size() / 3); }

  double score(const Theta& theta, bool normalise, double kappa) const {
    Quat q{theta[0], theta[1], theta[2], theta[3]};
    const double norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (normalise) {
      for (double& c : q) c /= std::sqrt(norm);
    }
    double e = normalise ? kappa * (1 - norm) * (1 - norm) : 0.0;
    for (int i = 0; i < n(); ++i) {
      const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
      const Vec3 r = moved(q, p);
      Vec3 d;
      for (int c = 0; c < 3; ++c) d[c] = r[c] + theta[4 + c] - p[c];
      const double* h = &hessians[6 * i];
      const double hd[3] = {h[0] * d[0] + h[1] * d[1] + h[2] * d[2], h[1] * d[0] + h[3] * d[1] + h[4] * d[2],
                            h[2] * d[0] + h[4] * d[1] + h[5] * d[2]};
      for (int c = 0; c < 3; ++c) e += gradients[3 * i + c] * d[c] + 0.5 * d[c] * hd[c];
    }
    return e;
  }
};

PointSet random_points(int n, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> u(-2, 2);
  PointSet s;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) s.points.push_back(u(engine));
    for (int c = 0; c < 3; ++c) s.gradients.push_back(u(engine));
    // Diagonally dominant, so each point's H is positive definite.
    const double off[3] = {u(engine) / 4, u(engine) / 4, u(engine) / 4};
    s.hessians.insert(s.hessians.end(), {3 + u(engine), off[0], off[1], 3 + u(engine), off[2], 3 + u(engine)});
  }
  return s;
}

Theta identity_theta() { return {1, 0, 0, 0, 0, 0, 0}; }

double partial(const std::function<double(const Theta&)>& f, Theta at, int a, double h) {
  Theta plus = at, minus = at;
  plus[a] += h;
  minus[a] -= h;
  return (f(plus) - f(minus)) / (2 * h);
}

double second_partial(const std::function<double(const Theta&)>& f, const Theta& at, int a, int b, double h) {
  return partial([&](const Theta& t) { return partial(f, t, b, h); }, at, a, h);
}

class FitDerivatives : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

TEST_F(FitDerivatives, OnePointHandValue) {
  const double p[3] = {1, 0, 0}, g[3] = {0, 1, 0};
  const double q[4] = {0.3, 0.3, 0.3, 0.3};  // not read
  double out[7];
  EXPECT_EQ(fit_gradient_at_identity(q, out, p, g, 1, 0), 1);
  const double expected[7] = {0, 0, 0, -2, 0, 1, 0};
  for (int a = 0; a < 7; ++a) EXPECT_EQ(out[a], expected[a]) << a;
}

// The gradient at a general q against central differences of the score
// with the gradients alone (the Hessians play no part in first derivatives).
TEST_F(FitDerivatives, GradientMatchesFiniteDifferences) {
  PointSet s = random_points(6, 3);
  for (double& h : s.hessians) h = 0;
  std::mt19937 engine(8);
  struct Case {
    int normalise;
    double kappa;
    double scale;
  };
  for (const Case c : {Case{0, 0.0, 1.0}, Case{0, 0.0, 1.7}, Case{1, 0.0, 1.3}, Case{1, 0.6, 0.8}, Case{1, 2.0, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "normalise " << c.normalise << " kappa " << c.kappa << " scale " << c.scale);
    set_fit_penalty_weight(c.kappa);
    const Quat unit = unit_random_quaternion(engine);
    const Theta at{c.scale * unit[0], c.scale * unit[1], c.scale * unit[2], c.scale * unit[3], 0.2, -0.1, 0.4};
    double q[4] = {at[0], at[1], at[2], at[3]};
    double out[7];
    EXPECT_EQ(fit_gradient(q, out, s.points.data(), s.gradients.data(), s.n(), c.normalise), 1);
    const auto score = [&](const Theta& t) { return s.score(t, c.normalise != 0, c.kappa); };
    for (int a = 0; a < 7; ++a) EXPECT_NEAR(out[a], partial(score, at, a, 1e-5), 1e-6) << a;
    const double expected_q_scale = c.normalise ? c.scale : 1.0;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], at[k] / expected_q_scale, 1e-12);
  }
}

TEST_F(FitDerivatives, HessianAtIdentityMatchesFiniteDifferences) {
  const PointSet s = random_points(5, 21);
  for (const int normalise : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "normalise " << normalise);
    const double kappa = 0.75;
    set_fit_penalty_weight(kappa);
    const double q[4] = {0, 0, 0, 0};
    double out[56];
    EXPECT_EQ(fit_hessian_at_identity(q, out, s.points.data(), s.gradients.data(), s.hessians.data(), s.n(),
                                      normalise),
              1);
    const auto score = [&](const Theta& t) { return s.score(t, normalise != 0, kappa); };
    for (int a = 0; a < 7; ++a) {
      EXPECT_NEAR(out[49 + a], partial(score, identity_theta(), a, 1e-5), 1e-6) << a;
      for (int b = 0; b < 7; ++b) {
        EXPECT_NEAR(out[7 * a + b], second_partial(score, identity_theta(), a, b, 1e-4), 2e-5) << a << ", " << b;
      }
    }
  }
}

// Points on the z axis do not see a turn about z: at the fitted position
// (zero gradients) that row and column of the second derivatives vanish.
TEST_F(FitDerivatives, CollinearPointsLeaveTheirAxisUndetermined) {
  PointSet s;
  for (const double z : {-1.5, 0.5, 2.0}) {
    s.points.insert(s.points.end(), {0, 0, z});
    s.gradients.insert(s.gradients.end(), {0, 0, 0});
    s.hessians.insert(s.hessians.end(), {2, 0, 0, 2, 0, 2});
  }
  double out[56];
  fit_hessian_at_identity(nullptr, out, s.points.data(), s.gradients.data(), s.hessians.data(), s.n(), 0);
  for (int b = 0; b < 7; ++b) {
    EXPECT_EQ(out[7 * 3 + b], 0.0) << b;
    EXPECT_EQ(out[7 * b + 3], 0.0) << b;
  }
  EXPECT_GT(out[7 * 1 + 1], 0.0);
  EXPECT_GT(out[7 * 2 + 2], 0.0);
}

TEST_F(FitDerivatives, ZeroQuaternionEndsNormalisedGradient) {
  const double p[3] = {1, 0, 0}, g[3] = {0, 1, 0};
  double q[4] = {0, 0, 0, 0};
  double out[7];
  EXPECT_EXIT(fit_gradient(q, out, p, g, 1, 1), ::testing::ExitedWithCode(5), "");
}

// Which routine serves: the identity routines ignore q, so at z = 5e-7 the
// w derivative of one point is exactly 0, while the general one gives -2z.
TEST_F(FitDerivatives, DispatchByKindAndIdentityBox) {
  const double p[3] = {1, 0, 0}, g[3] = {0, 1, 0}, h[6] = {1, 0, 0, 1, 0, 1};
  constexpr double kUntouched = 42.0;
  constexpr const char* kNotice = "general second derivatives of quaternions not implemented!\n";
  struct Case {
    const char* name;
    std::array<double, 4> q;
    int kind;
    bool normalised;
    int result;
    double first_out;  // out[0] afterwards: d/dw or d2/dw2 (kUntouched: not written)
    bool notice;
  };
  const Case cases[] = {
      {"inside the box, gradient", {1, 0, 0, 5e-7}, 1, false, 1, 0.0, false},
      {"on the box edge, gradient", {1, 0, 0, 1e-6}, 1, false, 1, -2e-6, false},
      {"w off by 1e-6, gradient", {1 + 1e-6, 0, 0, 0}, 1, false, 1, 0.0, false},
      {"inside the box, second derivatives", {1, 0, 0, 5e-7}, 2, false, 1, 4.0, false},
      {"general, second derivatives", {1, 0, 0, 1e-6}, 2, false, 1, kUntouched, true},
      {"normalised general, second derivatives", {0.9, 0.1, 0, 0}, 2, true, 1, kUntouched, true},
      {"other kind at the identity", {1, 0, 0, 0}, 0, false, 1, kUntouched, false},
      {"other kind elsewhere", {0.9, 0.1, 0, 0}, 3, true, 0, kUntouched, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 4> q = c.q;
    std::array<double, 56> out;
    out.fill(kUntouched);
    ::testing::internal::CaptureStdout();
    const int result = c.normalised ? fit_derivatives_normalised(q.data(), out.data(), p, g, h, 1, c.kind)
                                    : fit_derivatives(q.data(), out.data(), p, g, h, 1, c.kind);
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, c.notice ? kNotice : "");
    EXPECT_NEAR(out[0], c.first_out, 1e-15);
  }
}

TEST_F(FitDerivatives, NormalisedDispatchRescalesQ) {
  const double p[3] = {1, 0, 0}, g[3] = {0, 1, 0};
  double q[4] = {0, 0, 3, 4};
  double out[7];
  EXPECT_EQ(fit_derivatives_normalised(q, out, p, g, nullptr, 1, 1), 1);
  EXPECT_DOUBLE_EQ(q[2], 0.6);
  EXPECT_DOUBLE_EQ(q[3], 0.8);
}

// Solves A x = b for a small dense system (partial pivoting).
std::vector<double> solve(std::vector<double> a, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    }
    for (int c = 0; c < n; ++c) std::swap(a[col * n + c], a[pivot * n + c]);
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < n; ++r) {
      const double factor = a[r * n + col] / a[col * n + col];
      for (int c = col; c < n; ++c) a[r * n + c] -= factor * a[col * n + c];
      b[r] -= factor * b[col];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double sum = b[r];
    for (int c = r + 1; c < n; ++c) sum -= a[r * n + c] * x[c];
    x[r] = sum / a[r * n + r];
  }
  return x;
}

struct Motion {
  Quat turn;
  Vec3 shift;
};

Motion step_motion(const std::vector<double>& delta) {
  Quat turn{1 + delta[0], delta[1], delta[2], delta[3]};
  const double length = std::sqrt(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3]);
  for (double& c : turn) c /= length;
  return {turn, {delta[4], delta[5], delta[6]}};
}

std::vector<Vec3> moved_by(const Motion& motion, const std::vector<Vec3>& points) {
  std::vector<Vec3> out;
  for (const Vec3& p : points) {
    const Vec3 r = moved(motion.turn, p);
    out.push_back({r[0] + motion.shift[0], r[1] + motion.shift[1], r[2] + motion.shift[2]});
  }
  return out;
}

double squared_distance(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int c = 0; c < 3; ++c) sum += (a[i][c] - b[i][c]) * (a[i][c] - b[i][c]);
  }
  return sum;
}

// Superposition by Newton steps on the normalised objective: each step
// linearises about the identity of the points as moved so far, so only the
// identity routines are needed. Fitting a point set onto a rotated and
// shifted copy of itself must recover that rotation and shift.
TEST_F(FitDerivatives, NewtonFitRecoversKnownRigidMotion) {
  std::mt19937 engine(17);
  std::uniform_real_distribution<double> u(-3, 3);
  set_fit_penalty_weight(1.0);
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    // Turns below about 130 degrees: near a half turn the descent slows by the
    // saddle of the opposite turn, which is no concern of the derivatives.
    Quat truth = unit_random_quaternion(engine);
    if (std::fabs(truth[0]) < 0.5) truth[0] = truth[0] < 0 ? -0.5 : 0.5;
    const double norm = std::sqrt(truth[0] * truth[0] + truth[1] * truth[1] + truth[2] * truth[2] + truth[3] * truth[3]);
    for (double& c : truth) c /= norm;
    const Vec3 shift{u(engine), u(engine), u(engine)};
    std::vector<Vec3> start, target;
    for (int i = 0; i < 8; ++i) {
      start.push_back({u(engine), u(engine), u(engine)});
      const Vec3 r = moved(truth, start.back());
      target.push_back({r[0] + shift[0], r[1] + shift[1], r[2] + shift[2]});
    }

    std::vector<Vec3> current = start;
    Quat total{1, 0, 0, 0};
    Vec3 translation{0, 0, 0};
    for (int step = 0; step < 60; ++step) {
      PointSet s;
      for (std::size_t i = 0; i < current.size(); ++i) {
        for (int c = 0; c < 3; ++c) s.points.push_back(current[i][c]);
        for (int c = 0; c < 3; ++c) s.gradients.push_back(2 * (current[i][c] - target[i][c]));
        s.hessians.insert(s.hessians.end(), {2, 0, 0, 2, 0, 2});
      }
      double out[56];
      fit_hessian_at_identity(nullptr, out, s.points.data(), s.gradients.data(), s.hessians.data(), s.n(), 1);
      std::vector<double> b(out + 49, out + 56);
      for (double& v : b) v = -v;
      // Far from the fit the second derivatives can be indefinite and send
      // Newton uphill; lean towards steepest descent until the distance drops.
      std::vector<double> delta;
      for (double damping = 0; damping < 1e12; damping = damping == 0 ? 1e-3 : 10 * damping) {
        std::vector<double> a(out, out + 49);
        for (int k = 0; k < 7; ++k) a[8 * k] += damping;
        delta = solve(a, b);
        if (squared_distance(moved_by(step_motion(delta), current), target) <= squared_distance(current, target)) break;
      }
      const Motion motion = step_motion(delta);
      current = moved_by(motion, current);
      // r = M(turn)(M(total) p + t) + d: the quaternions compose as total * turn.
      total = vlt::toolkit::testing::hamilton(total, motion.turn);
      translation = moved_by(motion, {translation})[0];
    }
    const Quat found = canonical(total), expected = canonical(truth);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(found[c], expected[c], 1e-9) << c;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(translation[c], shift[c], 1e-9) << c;

    // The recovered rotation as a toolkit matrix converts back to the same quaternion.
    const float qf[4] = {float(found[0]), float(found[1]), float(found[2]), float(found[3])};
    float m[9], back[4];
    quaternion_to_matrix(qf, m);
    matrix_to_quaternion(m, back);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(back[c], found[c], 1e-5) << c;
  }
}

}  // namespace
