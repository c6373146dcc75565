// Pair values of two placed atoms from the centred table. The table covers
// node offsets -16..16 per axis, which the look-up radii keep a pair inside;
// a stencil pair that still falls outside (rounding at the radius, atoms far
// off the grid) takes the far-field value 560.737/|d| instead of reading past
// the table.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup_pairs.h"

namespace vlt::toolkit {
namespace {

constexpr int kCentredReach = 16;

int stencil_reach(bool quadratic) { return quadratic ? 2 : 1; }

float far_value(int dx, int dy, int dz) {
  const float d2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
  return kCoulombFactor / std::sqrt(d2);
}

float centred_value_checked(const float* centred, int dx, int dy, int dz) {
  if (std::abs(dx) > kCentredReach || std::abs(dy) > kCentredReach || std::abs(dz) > kCentredReach)
    return far_value(dx, dy, dz);
  return centred[kCentredZero + dx + kLookupSide * dy + kLookupSide * kLookupSide * dz];
}

float pair_sum(std::span<const StencilStep> stencil, const float* weights_i, const float* weights_j,
               const std::int32_t* node_i, const std::int32_t* node_j) {
  const float* centred = electrostatics_state().lookup_tables.centred.data();
  // 64-bit differences: nodes of atoms far off the grid may be large.
  const long long lx = static_cast<long long>(node_j[0]) - node_i[0];
  const long long ly = static_cast<long long>(node_j[1]) - node_i[1];
  const long long lz = static_cast<long long>(node_j[2]) - node_i[2];
  const int reach = stencil_reach(stencil.size() == 27);
  const long long widest = std::max({std::llabs(lx), std::llabs(ly), std::llabs(lz)});
  const int n = static_cast<int>(stencil.size());
  float total = 0.0F;
  if (widest + reach <= kCentredReach) {
    const int base = kCentredZero + static_cast<int>(lx + kLookupSide * ly + kLookupSide * kLookupSide * lz);
    for (int a = 0; a < n; ++a) {
      const StencilStep& sa = stencil[static_cast<std::size_t>(a)];
      const int row = base - (sa.dx + kLookupSide * sa.dy + kLookupSide * kLookupSide * sa.dz);
      float inner = 0.0F;
      for (int b = 0; b < n; ++b) {
        const StencilStep& sb = stencil[static_cast<std::size_t>(b)];
        inner += weights_j[b] * centred[row + sb.dx + kLookupSide * sb.dy + kLookupSide * kLookupSide * sb.dz];
      }
      total += weights_i[a] * inner;
    }
    return total;
  }
  // Callers reach here only for pairs inside the look-up radius, so the
  // offsets fit an int.
  const int dx = static_cast<int>(lx);
  const int dy = static_cast<int>(ly);
  const int dz = static_cast<int>(lz);
  for (int a = 0; a < n; ++a) {
    const StencilStep& sa = stencil[static_cast<std::size_t>(a)];
    float inner = 0.0F;
    for (int b = 0; b < n; ++b) {
      const StencilStep& sb = stencil[static_cast<std::size_t>(b)];
      inner += weights_j[b] * centred_value_checked(centred, dx - sa.dx + sb.dx, dy - sa.dy + sb.dy, dz - sa.dz + sb.dz);
    }
    total += weights_i[a] * inner;
  }
  return total;
}

}  // namespace

float stencil_pair_sum(const AtomPlacement& placement, const float* weights_i, int atom_i, const float* weights_j,
                       int atom_j) {
  return pair_sum(placement_stencil(placement.quadratic), weights_i, weights_j, placement.nodes + 3 * atom_i,
                  placement.nodes + 3 * atom_j);
}

float stencil_cross_sum(const AtomPlacement& a, const float* weights_i, int atom_i, const AtomPlacement& b,
                        const float* weights_j, int atom_j) {
  return pair_sum(placement_stencil(a.quadratic), weights_i, weights_j, a.nodes + 3 * atom_i, b.nodes + 3 * atom_j);
}

float newton_inverse_distance(float r2, int m) {
  const std::vector<float>& table = electrostatics_state().lookup_tables.inverse_sqrt;
  // Index 0 holds no value; a spacing fine enough to ask for it gets the exact value.
  if (m < 1 || m >= kInverseSqrtCount) return 1.0F / std::sqrt(r2);
  const float r = table[static_cast<std::size_t>(m)];
  return r * (3.0F - r2 * r * r) / 2.0F;
}

}  // namespace vlt::toolkit
