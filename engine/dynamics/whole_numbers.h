#pragma once
// Rounding to whole numbers without a library call. The plain build runs
// on processors without SSE4.1, where std::nearbyint and std::floor are
// calls into the maths library, and these run per atom and axis in every
// step. Both give the library's bits in the default rounding mode, the
// one the engine runs in.

#include <cmath>

namespace vlt::engine {

// std::nearbyint: ties to even, the sign kept (-0.3 gives -0).
inline double nearestWhole(double x) {
  const double a = std::fabs(x);
  // Below 2^52, adding 2^52 leaves no fraction bit, so the sum rounds a to
  // whole; from 2^52 on every double is whole (and a NaN fails the test).
  const double whole = a < 0x1p52 ? (a + 0x1p52) - 0x1p52 : a;
  return std::copysign(whole, x);
}

// std::floor.
inline double wholeBelow(double x) {
  const double n = nearestWhole(x);
  return n > x ? n - 1.0 : n;
}

}  // namespace vlt::engine
