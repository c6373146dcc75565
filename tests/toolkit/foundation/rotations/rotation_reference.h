#pragma once
// Reference rotation arithmetic for the tests, built from the Hamilton
// product rather than from the matrix table: the toolkit's matrix of q moves
// p to conj(q) p q, the transpose of the usual active rotation q p conj(q),
// scaled by |q|^2 when q is not a unit quaternion.

#include <array>
#include <cmath>
#include <random>

namespace vlt::toolkit::testing {

using Quat = std::array<double, 4>;  // w, x, y, z
using Vec3 = std::array<double, 3>;

inline Quat hamilton(const Quat& a, const Quat& b) {
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3], a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1], a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

inline Quat conjugate(const Quat& q) { return {q[0], -q[1], -q[2], -q[3]}; }

inline Vec3 moved(const Quat& q, const Vec3& p) {
  const Quat r = hamilton(hamilton(conjugate(q), {0, p[0], p[1], p[2]}), q);
  return {r[1], r[2], r[3]};
}

inline Quat unit_random_quaternion(std::mt19937& engine) {
  std::normal_distribution<double> normal;
  Quat q{normal(engine), normal(engine), normal(engine), normal(engine)};
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& c : q) c /= length;
  return q;
}

// The sign the toolkit reports: first non-zero component positive.
inline Quat canonical(Quat q) {
  for (double c : q) {
    if (c != 0.0) {
      if (c < 0.0) {
        for (double& d : q) d = -d;
      }
      break;
    }
  }
  return q;
}

}  // namespace vlt::toolkit::testing
