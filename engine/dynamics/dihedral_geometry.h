#pragma once
// The dihedral angle of four atoms a-b-c-d through the normals t = ba x cb
// and u = cb x dc, and its Cartesian gradient for a given dE/dphi.

#include <array>
#include <optional>
#include <span>

#include "engine/dynamics/valence_blocks.h"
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

// Adds the term's diagonal virial, x_cb (g_c + g_d) - x_ba g_a + x_dc g_d
// per component, into virial (x, y, z) or into the engine's virial tensor.
void addDihedralVirial(std::span<double, 3> virial, const Dihedral& d, const std::array<Vector3, 4>& gradient);
void addDihedralVirial(Engine& e, const Dihedral& d, const std::array<Vector3, 4>& gradient);

// A dihedral valence term's four atom gradients into its slots and its
// virial into sums.
TermOutcome dihedralTerm(const Dihedral& d, const std::array<Vector3, 4>& gradient, std::span<Vector3> slots,
                         TermSums& sums);

}  // namespace vlt::engine
