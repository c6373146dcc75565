#pragma once
// The shared 41-atom system with coordinates, for the tests that evaluate
// energies and run dynamics on it, and the key lines such a test sets.

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/setup/engine_context.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace vlt_test {

// The shared system laid out as molecules about 6 Angstrom apart, with
// bond lengths and angles near their ideal values and no three bonded
// atoms on a line. In a 30 Angstrom cell the water at x = 12.9 and the ion
// at x = -13.4 meet through the cell face.
inline constexpr std::array<vlt::engine::Vector3, vlt_test::kSharedAtoms> kSharedPositions = {{
    {-8.0, -8.0, -3.0},       {-6.5, -8.0, -2.95},      {-7.25, -6.701, -3.05},   {-8.9, -8.6, -2.1},
    {-8.0, 0.5, -2.88},       {-6.45, 0.5, -3.12},      {-6.45, 2.05, -2.88},     {-8.0, 2.05, -3.12},
    {-6.22, 8.0, -2.7},       {-7.104, 9.217, -3.3},    {-8.536, 8.752, -2.7},    {-8.536, 7.248, -3.3},
    {-7.104, 6.783, -3.0},    {1.5, -8.0, 3.25},        {0.75, -6.701, 2.75},     {-0.75, -6.701, 3.25},
    {-1.5, -8.0, 2.75},       {-0.75, -9.299, 3.25},    {0.75, -9.299, 2.75},     {12.9, 0.2, 0.4},
    {13.657, 0.684, 0.731},   {12.143, 0.684, 0.731},   {3.0, 3.0, 3.0},          {3.757, 3.266, 2.478},
    {2.243, 3.266, 2.478},    {-1.27, 8.85, -4.9},      {1.27, 8.83, -5.12},      {0.0, 8.0, -5.0},
    {7.0, -6.0, -4.0},        {8.53, -6.0, -4.0},       {6.64, -4.974, -3.91},    {6.64, -6.591, -3.156},
    {6.64, -6.435, -4.933},   {8.89, -5.516, -3.091},   {8.89, -7.029, -4.036},   {8.89, -5.454, -4.873},
    {6.0, 8.0, 6.0},          {9.6, 8.6, 7.3},          {-13.4, 0.5, 0.3},        {8.5, 8.0, 6.35},
    {7.25, 8.85, 6.1},
}};

inline void placeShared(vlt::engine::Engine& e) {
  for (std::size_t i = 0; i < kSharedPositions.size(); ++i) {
    e.atom_coordinates.x[i + 1] = kSharedPositions[i][0];
    e.atom_coordinates.y[i + 1] = kSharedPositions[i][1];
    e.atom_coordinates.z[i + 1] = kSharedPositions[i][2];
  }
}

// The shared system strung out along x, a little off the line, for tests
// that need every bond and angle but no realistic packing.
inline void spreadSharedAlongALine(vlt::engine::Engine& e) {
  auto& c = e.atom_coordinates;
  for (int i = 1; i <= kSharedAtoms; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    c.x[slot] = 1.25 * i + 0.1 * std::sin(i);
    c.y[slot] = 0.5 * (i % 3) + 0.1 * std::cos(2.0 * i);
    c.z[slot] = 0.25 * (i % 5);
  }
}

// "PARAMETERS shared.prm" and then the given lines.
inline void setSharedKeys(vlt::engine::Engine& e, const std::vector<std::string>& keys) {
  std::vector<std::string> lines = {"PARAMETERS shared.prm"};
  lines.insert(lines.end(), keys.begin(), keys.end());
  vlt_test::setKeyLines(e, lines);
}

}  // namespace vlt_test
