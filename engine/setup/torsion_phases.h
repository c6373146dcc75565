#pragma once
// Turns the amplitude, phase and fold triples of a torsion record into one
// amplitude and one phase per fold.

#include <array>

namespace vlt::engine {

using SixFolds = std::array<double, 6>;

// In: the triples i = 1..6 as fold[i-1], amplitude[i-1], phase[i-1].
// Out: amplitude and phase of folds 1..6 (fold 1 at index 0), phases in
// [-180, 180]. The triples end at the first fold 0; folds outside 1..6 are
// ignored; a later triple with the same fold replaces an earlier one.
void torphase(const std::array<int, 6>& fold, SixFolds& amplitude, SixFolds& phase);

}  // namespace vlt::engine
