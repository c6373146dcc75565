#pragma once
// The records of the linear congruential generators: each generator's
// parameters and state, and the table of slots their ids name.

#include <cstdint>
#include <vector>

namespace vlt::toolkit {

struct GeneratorSlot {
  std::uint32_t range = 0;  // draws are below it
  std::uint32_t state = 0;  // the last value, the seed at creation
  std::uint32_t modulus = 0;
  std::uint32_t multiplier = 0;
  std::uint32_t increment = 0;
};

// Released slots are handed out again, lowest first; the table only grows.
struct GeneratorTable {
  std::vector<GeneratorSlot> slots;  // every slot ever handed out
  std::vector<bool> in_use;
};

}  // namespace vlt::toolkit
