#pragma once
// The record of the population counts: the count of every 16-bit value.

#include <array>
#include <cstdint>

namespace vlt::toolkit {

struct PopcountTable {
  std::array<std::uint16_t, 65536> counts{};
};

}  // namespace vlt::toolkit
