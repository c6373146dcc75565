#pragma once
// Pairs of rigid three-site waters in the mutating non-bonded term: one
// Lennard-Jones term between the oxygens and nine charge terms, with no
// exclusions, tapered by the water taper of the two oxygens' separation.
// Every fast-code water is three consecutive atoms, oxygen first, of the
// same model as the first (the set-up refuses anything else).

#include <array>
#include <span>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;
struct MutationSums;

struct WaterConstants {
  double rv2 = 0;             // squared combined radius of oxygen with oxygen
  double eps = 0;             // its well depth
  std::array<double, 3> q{};  // site charges times the square root of the electric factor
  std::array<double, 4> w{};  // water taper in the squared separation
  double cut2 = 0, off2 = 0;  // squared water taper start and cutoff
};

// From the first fast-code water, whose oxygen is atom `oxygen`.
WaterConstants waterConstants(const Engine& e, int oxygen, double fconst);

// The water led by oxygen c with the water led by c2, d the wrapped
// separation of the two oxygens and rc2 its square (at most the water
// cutoff squared), into the given gradient and sums.
void fastWaterPair(const Engine& e, const WaterConstants& water, int c, int c2, const Vector3& d, double rc2,
                   std::span<Vector3> gradient, MutationSums& sums);

}  // namespace vlt::engine
