#pragma once
// The process-wide table of default radii by element code.

#include <array>

namespace vlt::toolkit {

struct ElementRadiusTable {
  std::array<float, 256> radius{};
  std::array<int, 256> user_set{};  // non-zero once set_element_radius wrote the entry
  int initialised = 0;
};

}  // namespace vlt::toolkit
