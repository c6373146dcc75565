#pragma once
// The charge sites: one per atom, site k being atom k, each with the atoms
// whose positions stand for its neighbour group and its neutral group.

#include <array>

#include "engine/setup/capacities.h"

namespace vlt::engine {

struct ChargeList {
  std::array<double, kMaxAtoms + 1> charge{};  // electron units
  int count = 0;
  std::array<int, kMaxAtoms + 1> atom{};
  std::array<int, kMaxAtoms + 1> neighbor_centre{};
  std::array<int, kMaxAtoms + 1> neutral_centre{};  // also the atom's group number
  std::array<int, kMaxAtoms + 1> site_of_atom{};
};

}  // namespace vlt::engine
