#pragma once
// The covalent topology derived from the bonded neighbours: 1-3 and 1-4
// partners, bonds, angles, torsions, small rings and molecules. Per-atom and
// per-item arrays are 1-based (element 0 unused).

#include <array>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

inline constexpr int kMaxPartners13 = 20;     // 1-3 partners per atom
inline constexpr int kMaxPartners14 = 80;     // 1-4 partners per atom
inline constexpr int kMaxBonds = 30800;       // MAXBND
inline constexpr int kMaxAngles = 34000;      // MAXANG
inline constexpr int kMaxTorsions = 12000;    // MAXTORS
inline constexpr int kMaxAnglesPerAtom = 10;  // angles centred on one atom
inline constexpr int kMaxRings3 = 10000;
inline constexpr int kMaxRings4 = 1000;
inline constexpr int kMaxRings5 = 1000;
inline constexpr int kMaxRings6 = 1000;
inline constexpr int kTorsionFolds = 6;

template <typename T>
using PerAtomEntry = std::array<T, kMaxAtoms + 1>;

// The 1-3 and 1-4 partners of every atom up to the atom capacity, sorted
// ascending; a partner reached along two paths is listed twice.
struct PartnerLists {
  PerAtomEntry<int> count13{};
  PerAtomEntry<std::array<int, kMaxPartners13>> partner13{};
  PerAtomEntry<int> count14{};
  PerAtomEntry<std::array<int, kMaxPartners14>> partner14{};
};

struct BondList {
  std::array<double, kMaxBonds + 1> force_constant{};
  std::array<double, kMaxBonds + 1> ideal_length{};
  int count = 0;
  std::array<std::array<int, 2>, kMaxBonds + 1> atoms{};  // first atom < second atom
  // Each atom's bonds, at the slots of its bonded neighbours.
  PerAtomEntry<std::array<int, kMaxNeighbours>> of_atom{};
};

struct AngleList {
  std::array<double, kMaxAngles + 1> force_constant{};
  std::array<double, kMaxAngles + 1> ideal_angle{};
  std::array<double, kMaxAngles + 1> fourier_fold{};
  int count = 0;
  // End atom, central atom, end atom, and the central atom's third
  // neighbour when it has exactly three (else 0).
  std::array<std::array<int, 4>, kMaxAngles + 1> atoms{};
  std::array<FixedText<8>, kMaxAngles + 1> type{};
  PerAtomEntry<std::array<int, kMaxAnglesPerAtom>> of_atom{};  // in creation order
};

struct TorsionList {
  // fold[f - 1][torsion] for folds f = 1..6: amplitude, phase, cosine and
  // sine of the phase.
  std::array<std::array<std::array<double, 4>, kMaxTorsions + 1>, kTorsionFolds> fold{};
  int count = 0;
  std::array<std::array<int, 4>, kMaxTorsions + 1> atoms{};
};

// Atoms in ring order: each bonded to the next, the last to the first.
struct RingLists {
  int count3 = 0;
  std::array<std::array<int, 3>, kMaxRings3 + 1> ring3{};
  int count4 = 0;
  std::array<std::array<int, 4>, kMaxRings4 + 1> ring4{};
  int count5 = 0;
  std::array<std::array<int, 5>, kMaxRings5 + 1> ring5{};
  int count6 = 0;
  std::array<std::array<int, 6>, kMaxRings6 + 1> ring6{};
};

struct MoleculeLists {
  PerAtomEntry<double> mass{};  // per molecule (amu)
  double total_mass = 0;
  int count = 0;
  PerAtomEntry<int> atoms{};  // positions 1..n: the atoms in order of molecule
  // First and last position in atoms of each molecule's slice.
  PerAtomEntry<std::array<int, 2>> first_last{};
  PerAtomEntry<int> molecule_of{};  // per atom
};

}  // namespace vlt::engine
