// Classification: the cubes whose corners are not all in one state, with
// their case bytes, found with only two node planes of states in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/surfaces/mesher/marching_cubes_stages.h"

namespace vlt::toolkit {

namespace {

constexpr std::array<std::uint8_t, 256> make_edge_sets() {
  std::array<std::uint8_t, 256> sets{};
  for (int code = 0; code < 256; ++code) {
    const int bit1 = (code >> 1) & 1;
    const int bit2 = (code >> 2) & 1;
    const int bit3 = (code >> 3) & 1;
    const int bit7 = (code >> 7) & 1;
    const int crossed = (bit1 ^ bit3) | (bit2 ^ bit3) << 1 | (bit3 ^ bit7) << 2;
    sets[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(crossed);
  }
  return sets;
}

constexpr std::array<std::uint8_t, 256> kCubeEdgeSets = make_edge_sets();

// Mode 0: set when the level is at or above the value, so a NaN is unset.
void load_plane_states(int mode, const float* values, const std::int32_t* mask, float level, std::int64_t plane,
                       std::vector<std::uint8_t>& states) {
  const auto size = static_cast<std::int64_t>(states.size());
  const std::int64_t first = plane * size;
  for (std::int64_t t = 0; t < size; ++t) {
    const bool set = mode == 1 ? mask[first + t] != 0 : level >= values[first + t];
    states[static_cast<std::size_t>(t)] = set ? 1 : 0;
  }
}

// The corner pattern of the column at (x, y) between the two planes: bit 0
// (y, z), bit 1 (y+1, z), bit 2 (y, z+1), bit 3 (y+1, z+1).
unsigned column_pattern(const std::vector<std::uint8_t>& lower, const std::vector<std::uint8_t>& upper, std::int64_t t,
                        int nx) {
  const auto at = static_cast<std::size_t>(t);
  const auto above = static_cast<std::size_t>(t + nx);
  return static_cast<unsigned>(lower[at] | lower[above] << 1 | upper[at] << 2 | upper[above] << 3);
}

void classify_slab(const std::vector<std::uint8_t>& lower, const std::vector<std::uint8_t>& upper, int nx, int ny,
                   std::vector<CubeEntry>& entries) {
  for (int y = 0; y + 1 < ny; ++y) {
    const std::int64_t row = static_cast<std::int64_t>(nx) * y;
    unsigned previous = column_pattern(lower, upper, row, nx);
    for (int x = 0; x + 1 < nx; ++x) {
      const unsigned next = column_pattern(lower, upper, row + x + 1, nx);
      const unsigned code = previous << 4 | next;
      if (code != 0 && code != 255) {
        entries.push_back(static_cast<CubeEntry>(row + x) << 8 | code);
      }
      previous = next;
    }
  }
}

}  // namespace

const std::array<std::uint8_t, 256>& cube_edge_sets() { return kCubeEdgeSets; }

CubeList classify_cubes(int mode, const float* values, const std::int32_t* mask, float level, int nx, int ny, int nz) {
  CubeList list;
  list.slab_starts.push_back(0);
  if (nx < 2 || ny < 2 || nz < 2) return list;
  const auto plane = static_cast<std::size_t>(static_cast<std::int64_t>(nx) * ny);
  std::array<std::vector<std::uint8_t>, 2> states{std::vector<std::uint8_t>(plane), std::vector<std::uint8_t>(plane)};
  list.entries.reserve(5 * plane);
  load_plane_states(mode, values, mask, level, 0, states[0]);
  for (int z = 0; z + 1 < nz; ++z) {
    load_plane_states(mode, values, mask, level, z + 1, states[static_cast<std::size_t>((z + 1) & 1)]);
    classify_slab(states[static_cast<std::size_t>(z & 1)], states[static_cast<std::size_t>((z + 1) & 1)], nx, ny,
                  list.entries);
    list.slab_starts.push_back(static_cast<std::int64_t>(list.entries.size()));
  }
  return list;
}

}  // namespace vlt::toolkit
