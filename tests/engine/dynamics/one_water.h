#pragma once
// One flexible water of the shared force field in vacuum, as a coordinate
// file, for tests that run the whole dynamics driver.

#include <cstddef>
#include <string>

namespace vlt_test {

inline const std::string kOneWater =
    "     3  water\n"
    "     1  OW    0.000000    0.000000    0.000000     6     2     3\n"
    "     2  HW    0.957200    0.000000    0.000000     7     1\n"
    "     3  HW   -0.239987    0.926627    0.000000     7     1\n";

// The text blank-padded (or cut) to the width of an engine text.
inline std::string padded(const std::string& text, std::size_t width) {
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

}  // namespace vlt_test
