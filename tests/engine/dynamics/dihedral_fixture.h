#pragma once
// Four atoms a-b-c-d built from their dihedral angle, and the physical
// checks every dihedral-based term must pass: a gradient that sums to zero,
// no net torque, and a virial equal to the sum of r times the gradient.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>

#include "engine/setup/engine_context.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace vlt_test {

using vlt::engine::Vector3;

struct DihedralShape {
  double phi = 0;         // degrees
  double bend_b = 110.0;  // angle a-b-c, degrees
  double bend_c = 115.0;  // angle b-c-d, degrees
  double ab = 1.5, bc = 1.55, cd = 1.45;
};

inline constexpr double kPi = std::numbers::pi;

inline double toRadians(double degrees) { return degrees * kPi / 180.0; }

// One term of a Fourier series in the dihedral angle.
struct Fold {
  double amplitude = 0;
  double phase = 0;  // degrees
};

// b at the origin and c on +z; a in the xz plane, d turned by phi about the
// b-c axis from a's side, so the dihedral is phi (0 cis, 180 trans). The
// whole is then turned about an oblique axis and shifted, so no coordinate
// is special.
inline std::array<Vector3, 4> dihedralPositions(const DihedralShape& s) {
  const double tb = toRadians(s.bend_b);
  const double tc = toRadians(s.bend_c);
  const double p = toRadians(s.phi);
  const std::array<Vector3, 4> local = {{
      {s.ab * std::sin(tb), 0.0, s.ab * std::cos(tb)},
      {0.0, 0.0, 0.0},
      {0.0, 0.0, s.bc},
      {s.cd * std::sin(tc) * std::cos(p), s.cd * std::sin(tc) * std::sin(p), s.bc - s.cd * std::cos(tc)},
  }};
  const double norm = std::sqrt(14.0);
  const Vector3 axis = {1.0 / norm, -2.0 / norm, 3.0 / norm};
  const double angle = 0.7;
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  const Vector3 shift = {0.37, -1.21, 2.05};
  std::array<Vector3, 4> placed{};
  for (std::size_t k = 0; k < 4; ++k) {
    const Vector3& r = local[k];
    const double along = axis[0] * r[0] + axis[1] * r[1] + axis[2] * r[2];
    const Vector3 across = {axis[1] * r[2] - axis[2] * r[1], axis[2] * r[0] - axis[0] * r[2],
                            axis[0] * r[1] - axis[1] * r[0]};
    for (std::size_t i = 0; i < 3; ++i) {
      placed[k][i] = r[i] * cs + across[i] * sn + axis[i] * along * (1.0 - cs) + shift[i];
    }
  }
  return placed;
}

// Atoms first..first+3 take the positions; the atom count grows to cover them.
inline void placeDihedral(vlt::engine::Engine& e, const DihedralShape& s, int first = 1) {
  const auto positions = dihedralPositions(s);
  auto& c = e.atom_coordinates;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(first) + k;
    c.x[i] = positions[k][0];
    c.y[i] = positions[k][1];
    c.z[i] = positions[k][2];
  }
  c.count = std::max(c.count, first + 3);
}

inline void activateAll(vlt::engine::Engine& e) {
  for (int i = 1; i <= e.atom_coordinates.count; ++i) e.active_atoms.flag[static_cast<std::size_t>(i)] = 1;
  e.active_atoms.count = e.atom_coordinates.count;
}

// Translation and rotation invariance of a term in vacuum, and its virial:
// one evaluation from a zero virial leaves sum_i r_i g_i in each diagonal
// component.
template <typename Evaluate>
void expectPhysicalGradient(vlt::engine::Engine& e, int array, Evaluate evaluate, const std::string& what) {
  e.virial_tensor = {};
  evaluate(e);
  const auto& g = e.gradient_components.array[static_cast<std::size_t>(array)];
  const auto& c = e.atom_coordinates;
  Vector3 force{}, torque{}, rg{}, scale{};
  for (int atom = 1; atom <= c.count; ++atom) {
    const auto i = static_cast<std::size_t>(atom);
    const Vector3 r = {c.x[i], c.y[i], c.z[i]};
    const Vector3& gi = g[i];
    const Vector3 rxg = {r[1] * gi[2] - r[2] * gi[1], r[2] * gi[0] - r[0] * gi[2], r[0] * gi[1] - r[1] * gi[0]};
    for (std::size_t k = 0; k < 3; ++k) {
      force[k] += gi[k];
      torque[k] += rxg[k];
      rg[k] += r[k] * gi[k];
      scale[k] += std::fabs(gi[k]) * (1.0 + std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]));
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const double tolerance = 1e-12 * std::max(1.0, scale[k]);
    EXPECT_NEAR(force[k], 0.0, tolerance) << what << ": net force " << k;
    EXPECT_NEAR(torque[k], 0.0, tolerance) << what << ": net torque " << k;
    EXPECT_NEAR(e.virial_tensor.component[k + 1], rg[k], tolerance) << what << ": virial " << k;
  }
}

inline std::array<double, 3> diagonalVirial(const vlt::engine::Engine& e) {
  return {e.virial_tensor.component[1], e.virial_tensor.component[2], e.virial_tensor.component[3]};
}

// The shared 41-atom system, typed, at coordinates where no three bonded
// atoms line up, with key lines that read the shared parameters from
// `parameter_file` (the caller writes it); ready for the set-up driver.
inline void prepareSharedSystem(vlt::engine::Engine& e, const char* parameter_file) {
  connectShared(e);
  typeShared(e);
  auto& c = e.atom_coordinates;
  for (int atom = 1; atom <= kSharedAtoms; ++atom) {
    const auto i = static_cast<std::size_t>(atom);
    c.x[i] = 0.9 * atom + 0.3 * std::sin(2.1 * atom);
    c.y[i] = 1.2 * std::sin(1.7 * atom);
    c.z[i] = 1.1 * std::cos(2.3 * atom);
  }
  e.key_lines.count = 1;
  e.key_lines.lines[1].assign(std::string("PARAMETERS ") + parameter_file);
}

}  // namespace vlt_test
