#pragma once
// The key-line form of the torsion-like records (IMPTORS, TORSION and its
// ring variants): four classes, then up to six amplitude, phase and fold
// triples, turned into one amplitude and one phase per fold.

#include <array>
#include <cmath>
#include <cstddef>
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

// Stores the cosine and sine of every fold's phase beside it, for each term
// 1..count of a list whose fold[f][term] holds amplitude, phase, cosine, sine.
template <typename List>
void storePhaseTerms(List& list) {
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  for (auto& fold : list.fold) {
    for (int i = 1; i <= list.count; ++i) {
      auto& term = fold[static_cast<std::size_t>(i)];
      term[2] = std::cos(term[1] * kRadiansPerDegree);
      term[3] = std::sin(term[1] * kRadiansPerDegree);
    }
  }
}

}  // namespace vlt::engine
