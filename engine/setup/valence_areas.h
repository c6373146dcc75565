#pragma once
// Valence terms that the parameter assigners make from the atoms rather
// than from the topology lists: Urey-Bradley pairs, improper dihedrals and
// improper torsions. Term arrays are 1-based (element 0 unused).

#include <array>

#include "engine/setup/topology_areas.h"

namespace vlt::engine {

inline constexpr int kMaxUrey = kMaxAngles;  // one term per angle at most
inline constexpr int kMaxImpropers = 12000;
inline constexpr int kMaxImptors = 12000;

struct UreyList {
  std::array<double, kMaxUrey + 1> force_constant{};
  std::array<double, kMaxUrey + 1> ideal_distance{};
  int count = 0;
  std::array<std::array<int, 2>, kMaxUrey + 1> atoms{};
};

struct ImproperList {
  std::array<double, kMaxImpropers + 1> force_constant{};  // divided by the symmetry factor
  std::array<double, kMaxImpropers + 1> ideal_angle{};     // degrees
  int count = 0;
  std::array<std::array<int, 4>, kMaxImpropers + 1> atoms{};  // the central atom first
};

struct ImptorList {
  // fold[f - 1][term] for folds 1..3: amplitude (divided by the symmetry
  // factor), phase, cosine and sine of the phase.
  std::array<std::array<std::array<double, 4>, kMaxImptors + 1>, 3> fold{};
  int count = 0;
  std::array<std::array<int, 4>, kMaxImptors + 1> atoms{};  // the central atom third
};

}  // namespace vlt::engine
