#pragma once
// What the energy terms need of the periodic cell beyond its shape: the
// taper polynomials of the current interaction kind, the cell replicas a
// long cutoff needs, and each atom's offset from its molecule's centre.

#include <array>

#include "engine/setup/capacities.h"

namespace vlt::engine {

inline constexpr int kMaxCells = 100;  // MAXCELL: replicas of the cell

struct TaperCoefficients {
  double off = 0, off2 = 0;  // cutoff of the current kind and its square
  double cut = 0, cut2 = 0;  // taper start and its square
  std::array<double, 6> c{};  // quintic taper in r
  std::array<double, 8> f{};  // charge correction polynomial
  std::array<double, 4> s{};  // cubic taper in r squared
  std::array<double, 4> w{};  // the same for the water cutoff
  double water_off = 0, water_off2 = 0;
  double water_cut = 0, water_cut2 = 0;
};

struct ReplicaCells {
  std::array<double, 3> edge{};
  std::array<double, 3> half_edge{};
  int count = 0;
  std::array<std::array<int, 3>, kMaxCells + 1> offset{};  // 1..count, in whole cell edges
};

struct MoleculeOffsets {
  std::array<double, kMaxAtoms + 1> x{};
  std::array<double, kMaxAtoms + 1> y{};
  std::array<double, kMaxAtoms + 1> z{};
};

}  // namespace vlt::engine
