#pragma once
// Which atoms move and feel the energy, how atoms are grouped, and the
// geometric restraints.

#include <array>

#include "engine/setup/capacities.h"

namespace vlt::engine {

inline constexpr int kMaxGroups = 10000;  // maxlist
inline constexpr int kMaxFix = 1;         // MAXFIX: restraints of each kind

struct ActiveAtoms {
  int count = 0;
  std::array<int, kMaxAtoms + 1> flag{};  // 1 = active
};

struct AtomGroups {
  std::array<int, kMaxAtoms + 1> ordered{};     // atoms group by group, each block led by its lead atom
  std::array<int, kMaxGroups + 2> start{};      // first slot of each block; start[count + 1] = n + 1
  std::array<int, kMaxGroups + 1> lead{};       // lead atom of each group
  int count = 0;
  std::array<int, kMaxAtoms + 1> group_of{};    // group index of each atom
};

struct RestraintLists {
  double basin_depth = 0;  // kcal/mol, stored negative or 0.0
  double basin_width = 0;
  double wall_radius = 0;  // Angstrom
  std::array<double, 3> position_target{};
  double position_radius = 0;
  double position_force = 0;
  double distance_lower = 0;
  double distance_upper = 0;
  double distance_force = 0;
  double dihedral_lower = 0;  // degrees in [-180, 180]
  double dihedral_upper = 0;
  double dihedral_force = 0;
  int position_count = 0;
  int position_atom = 0;
  int distance_count = 0;
  std::array<int, 2> distance_atoms{};
  int dihedral_count = 0;
  std::array<int, 4> dihedral_atoms{};
  int use_basin = 0;
  int use_wall = 0;
};

}  // namespace vlt::engine
