// The inline roundings against the library's, on the values where a
// rounding goes wrong: ties, signs, zeros, the edges of 2^52, NaN.

#include "engine/dynamics/whole_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vlt::engine {
namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(WholeNumbersTest, GiveTheLibrarysBitsOnHardCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                          -0.49999999999999994, 1.0 - 0x1p-53, 4503599627370495.5, -4503599627370495.5,
                          0x1p52, -0x1p52, 0x1p52 + 1.0, 0x1p53 + 2.0, 1e300, -1e300, 5e-324, -5e-324, inf,
                          -inf, 123456.75, -98765.25};
  for (const double x : cases) {
    EXPECT_EQ(bitsOf(nearestWhole(x)), bitsOf(std::nearbyint(x))) << x;
    EXPECT_EQ(bitsOf(wholeBelow(x)), bitsOf(std::floor(x))) << x;
  }
  EXPECT_TRUE(std::isnan(nearestWhole(std::nan(""))));
  EXPECT_TRUE(std::isnan(wholeBelow(std::nan(""))));
}

TEST(WholeNumbersTest, MatchTheLibraryAcrossScaledSeparations) {
  // Separations over an edge, as the cell wraps them: many ties and near ties.
  for (int k = -4000; k <= 4000; ++k) {
    const double x = k * 0.125 + (k % 7) * 0x1p-40;
    ASSERT_EQ(bitsOf(nearestWhole(x)), bitsOf(std::nearbyint(x))) << x;
    ASSERT_EQ(bitsOf(wholeBelow(x)), bitsOf(std::floor(x))) << x;
  }
}

}  // namespace
}  // namespace vlt::engine
