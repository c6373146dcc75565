#pragma once
// What one energy evaluation leaves: the energy of each term, the gradient
// of each term, the virial, the intermolecular energy, and the working
// storage of the pair loops. Slots, arrays and components count from 1
// (element 0 unused), atoms too.

#include <array>

#include "engine/setup/areas.h"
#include "engine/setup/selection_areas.h"

namespace vlt::engine {

inline constexpr int kEnergySlots = 24;
inline constexpr int kGradientArrays = 12;
inline constexpr int kMaxNeighbourEntries = 900000;  // maxlist of the neighbour list

// Energy slots and gradient arrays of the terms.
namespace slot {
inline constexpr int bond = 1, angle = 2, urey = 4, improper = 8, imptors = 9, torsion = 10;
inline constexpr int vdw = 13, vdw14 = 14, charge = 15, solvation = 21, restraint = 23, extra = 24;
}  // namespace slot
namespace term_array {
inline constexpr int bond = 1, angle = 2, urey = 3, improper = 4, imptors = 5, torsion = 6;
inline constexpr int vdw = 7, charge = 8, nonbonded = 9, solvation = 10, restraint = 11, extra = 12;
}  // namespace term_array

struct EnergyComponents {
  std::array<double, kEnergySlots + 1> slot{};  // kcal/mol
};

struct GradientComponents {
  // array[a][atom]: x, y, z of the gradient of term array a (kcal/mol/Angstrom).
  std::array<PerAtom<Vector3>, kGradientArrays + 1> array{};
};

struct VirialTensor {
  // 1 to 3: x, y, z diagonal virial of all terms; 4 to 6: the molecular
  // diagonal virial that only the non-bonded terms and the group spring add.
  std::array<double, 7> component{};
};

// The Poisson-Boltzmann and surface-area term's count of completed calls:
// its first call writes the solver's molecule file and names the tension.
struct ExtraTermState {
  int completed_calls = 0;
};

struct IntermolecularEnergy {
  double value = 0;
};

// Rebuilt by the plain non-bonded pair loop at every call.
struct NonbondedWork {
  PerAtom<int> pair_marker{};
  PerAtom<double> scaled_charge{};
};

// Pairs of atom groups within the neighbour-list cutoff, per group and
// region (1 mutate-in, 2 mutate-out, 3 the rest).
struct NeighbourList {
  int length = 0;
  std::array<int, kMaxNeighbourEntries + 1> list{};
  std::array<std::array<int, 4>, kMaxGroups + 1> first{};       // [group][region]
  std::array<std::array<int, 4>, kMaxGroups + 1> last_offset{}; // last minus first; -1: no partner
};

}  // namespace vlt::engine
