#pragma once
// A periodic cubic box of flexible waters at liquid density, the same for
// every program that is timed on it: oxygens on a cubic lattice (a few
// sites left empty at random when the count is no cube), each molecule
// turned at random, all from a fixed seed.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vlt_bench {

using Point = std::array<double, 3>;

struct WaterBox {
  double edge = 0.0;             // Angstrom
  std::vector<Point> positions;  // O, H, H of each molecule in turn, Angstrom

  int waters() const { return static_cast<int>(positions.size() / 3); }
  int atoms() const { return static_cast<int>(positions.size()); }
};

// Throws std::invalid_argument for counts whose lattice would put
// oxygens closer than 2.6 A (a few dozen molecules or fewer).
WaterBox buildWaterBox(int waters);

// Writes <base>.xyz, <base>.key and the parameter file water.prm in dir.
void writeEngineInput(const WaterBox& box, const std::filesystem::path& dir, std::string_view base);

}  // namespace vlt_bench
