#pragma once
// Keys of the keyed force-field tables: class numbers as three-digit
// numerals joined without separators, in a canonical order so that a term
// and its reverse find the same entry.

#include "engine/setup/fixed_text.h"

namespace vlt::engine {

// Two classes, the smaller first.
FixedText<6> pairKey(int a, int b);
// Three classes; the first and third swapped when the third is smaller.
FixedText<9> angleKey(int a, int b, int c);
// Four classes: a b c d when b < c, d c b a when c < b; for b == c, a b c d
// when a <= d and d c b a otherwise.
FixedText<12> torsionKey(int a, int b, int c, int d);
// Keys in the order the classes are given.
FixedText<9> writtenKey(int a, int b, int c);
FixedText<12> writtenKey(int a, int b, int c, int d);

}  // namespace vlt::engine
