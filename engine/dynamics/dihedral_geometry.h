#pragma once
// The dihedral angle of four atoms a-b-c-d through the normals t = ba x cb
// and u = cb x dc, and its Cartesian gradient for a given dE/dphi.

#include <array>
#include <optional>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

struct Dihedral {
  Vector3 ba{}, cb{}, dc{}, ca{}, db{};
  Vector3 t{}, u{};
  double rt2 = 0, ru2 = 0, rtru = 0, rcb = 0;
  double cosine = 0, sine = 0;  // not clamped
};

// Empty when three of the atoms lie on one line (|t| |u| is exactly 0).
std::optional<Dihedral> dihedralOf(const Engine& e, const std::array<int, 4>& atoms);

// Gradients of a, b, c, d for dE/dphi in per radian.
std::array<Vector3, 4> dihedralGradient(const Dihedral& d, double de_dphi);

// Adds the four atoms' gradients into gradient array `array`.
void addDihedralGradient(Engine& e, int array, const std::array<int, 4>& atoms,
                         const std::array<Vector3, 4>& gradient);

// Adds the term's diagonal virial: x_cb (g_c + g_d) - x_ba g_a + x_dc g_d per component.
void addDihedralVirial(Engine& e, const Dihedral& d, const std::array<Vector3, 4>& gradient);

}  // namespace vlt::engine
