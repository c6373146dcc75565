#pragma once
// The key-line form of the torsion-like records (IMPTORS, TORSION and its
// ring variants): four classes, then up to six amplitude, phase and fold
// triples, turned into one amplitude and one phase per fold.

#include <array>
#include <string_view>

#include "engine/setup/torsion_phases.h"

namespace vlt::engine {

struct FoldRecord {
  std::array<int, 4> classes{};  // as written
  SixFolds amplitude{};          // fold 1 at index 0
  SixFolds phase{};              // degrees, in [-180, 180]
};

// Reads the values after the keyword; values the text does not supply, and
// those from the first unreadable one on, keep 0 and 0.0.
FoldRecord readFoldRecord(std::string_view values);

}  // namespace vlt::engine
