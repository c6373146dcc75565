#pragma once
// Bond graphs for the topology tests, set into the engine as the coordinate
// reader leaves them: each atom's bonded neighbours sorted ascending.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "engine/setup/engine_context.h"

namespace vlt_test {

using Bond = std::pair<int, int>;

inline void connect(vlt::engine::Engine& e, int atoms, const std::vector<Bond>& bonds) {
  auto& lists = e.connectivity_lists;
  e.atom_coordinates.count = atoms;
  for (int i = 0; i <= atoms; ++i) lists.count[static_cast<std::size_t>(i)] = 0;
  auto add = [&](int atom, int neighbour) {
    const auto a = static_cast<std::size_t>(atom);
    lists.neighbour[a][static_cast<std::size_t>(lists.count[a]++)] = neighbour;
  };
  for (const auto& [a, b] : bonds) {
    add(a, b);
    add(b, a);
  }
  for (int i = 1; i <= atoms; ++i) {
    const auto a = static_cast<std::size_t>(i);
    std::sort(lists.neighbour[a].begin(), lists.neighbour[a].begin() + lists.count[a]);
  }
}

// Appends a ring of `size` atoms numbered from first, bonded in number order.
inline void addRing(std::vector<Bond>& bonds, int first, int size) {
  for (int k = 0; k < size; ++k) bonds.emplace_back(first + k, first + (k + 1) % size);
}

// Appends a water: oxygen first, then its two hydrogens.
inline void addWater(std::vector<Bond>& bonds, int oxygen) {
  bonds.emplace_back(oxygen, oxygen + 1);
  bonds.emplace_back(oxygen, oxygen + 2);
}

// The shared system of 41 atoms, ten molecules:
//   1-4    methylcyclopropane skeleton: ring 1-2-3, atom 4 on atom 1
//   5-8    cyclobutane skeleton          9-13   cyclopentane skeleton
//   14-19  six-membered ring             20-22, 23-25  waters
//   26-28  chain 26-28-27 (26 and 27 meet only through 28)
//   29-36  ethane: carbons 29 and 30, hydrogens 31-33 on 29, 34-36 on 30
//   37-41  chain 37-41-40-38, built from two fragments that 40-41 joins;
//          atom 39 between them is a lone ion
inline constexpr int kSharedAtoms = 41;

inline std::vector<Bond> sharedBonds() {
  std::vector<Bond> bonds;
  addRing(bonds, 1, 3);
  bonds.emplace_back(1, 4);
  addRing(bonds, 5, 4);
  addRing(bonds, 9, 5);
  addRing(bonds, 14, 6);
  addWater(bonds, 20);
  addWater(bonds, 23);
  bonds.insert(bonds.end(), {{26, 28}, {27, 28}});
  bonds.emplace_back(29, 30);
  for (int h = 31; h <= 33; ++h) bonds.emplace_back(29, h);
  for (int h = 34; h <= 36; ++h) bonds.emplace_back(30, h);
  bonds.insert(bonds.end(), {{37, 41}, {38, 40}, {40, 41}});
  return bonds;
}

inline void connectShared(vlt::engine::Engine& e) { connect(e, kSharedAtoms, sharedBonds()); }

}  // namespace vlt_test
