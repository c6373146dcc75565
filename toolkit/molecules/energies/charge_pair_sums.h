#pragma once
// The one charge-pair loop behind the Coulomb and dipole energies: for each
// charged outer atom, its charge times the sum of inner charge / distance,
// each sum rounded to single precision term by term. What varies between
// the energies (hydrogen capping) is a small policy.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

struct ChargePoint {
  float x, y, z;
};

inline float squared_distance(const pdb_atom_record& a, const pdb_atom_record& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
inline float squared_distance(const ChargePoint& a, const pdb_atom_record& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

struct PairSum {
  float sum = 0.0f;  // without the prefactor
  int coincident = 0;
  int capped = 0;
};

struct NoCap {
  template <class A, class B>
  bool applies(const A&, const B&, float) const {
    return false;
  }
  float squared = 0.0f;
};

// Pairs closer than the cap in which either atom is a hydrogen.
struct HydrogenCap {
  bool applies(const pdb_atom_record& a, const pdb_atom_record& b, float r2) const {
    return r2 < squared && (a.atom_name[0] == 'H' || b.atom_name[0] == 'H');
  }
  float squared = 0.0f;
};

// A pair at distance exactly 0 is left out and counted, never capped.
template <class Inner, class Cap = NoCap>
PairSum charge_pair_sum(std::span<const pdb_atom_record> outer, std::span<const float> outer_charges,
                        std::span<const Inner> inner, std::span<const float> inner_charges, Cap cap = {}) {
  PairSum result;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (outer_charges[i] == 0.0f) continue;
    float inner_sum = 0.0f;
    for (std::size_t j = 0; j < inner.size(); ++j) {
      if (inner_charges[j] == 0.0f) continue;
      float r2 = squared_distance(inner[j], outer[i]);
      if (r2 == 0.0f) {
        ++result.coincident;
        continue;
      }
      if (cap.applies(outer[i], inner[j], r2)) {
        r2 = cap.squared;
        ++result.capped;
      }
      inner_sum += inner_charges[j] / std::sqrt(r2);
    }
    result.sum += outer_charges[i] * inner_sum;
  }
  return result;
}

// "WARNING: ... coincident" through vq_printf with handle 0, when any.
void report_coincident(int coincident);

}  // namespace vlt::toolkit
