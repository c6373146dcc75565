/*
 * Turns force-field class numbers into table keys by writing each into its own fixed-width slot,
 * after the canonical functions have picked one of the two directions in which a term can be read.
 */
#include "engine/setup/class_keys.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>

#include "engine/setup/forcefield_tables.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

template <std::size_t N>
FixedText<N> joined(std::initializer_list<int> classes) {
  FixedText<N> key;
  std::size_t at = 0;
  for (int number : classes) {
    int size = kClassKeyWidth;
    numeral(number, std::span<char>(key.chars).subspan(at, kClassKeyWidth), size);
    at += kClassKeyWidth;
  }
  return key;
}

}  // namespace

FixedText<6> pairKey(int a, int b) {
  if (b < a) std::swap(a, b);
  return joined<6>({a, b});
}

FixedText<9> angleKey(int a, int b, int c) {
  if (c < a) std::swap(a, c);
  return joined<9>({a, b, c});
}

FixedText<12> torsionKey(int a, int b, int c, int d) {
  // The inner pair decides and the outer pair only breaks a tie: 1 4 2 9 becomes 9 2 4 1, and 5 2
  // 2 3 becomes 3 2 2 5.
  const bool reversed = c < b || (b == c && d < a);
  return reversed ? joined<12>({d, c, b, a}) : joined<12>({a, b, c, d});
}

FixedText<9> writtenKey(int a, int b, int c) { return joined<9>({a, b, c}); }

FixedText<12> writtenKey(int a, int b, int c, int d) { return joined<12>({a, b, c, d}); }

}  // namespace vlt::engine
