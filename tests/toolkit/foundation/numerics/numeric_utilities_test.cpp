/*
 * Checks small numeric helpers: index sorts, grid positions, rounding, square root tables and
 * linear solves. Expected values are worked by hand or compared with the standard library. There
 * is no fixture, so the tests that print, allocate or count errors reset the shared state
 * themselves at their start and end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/numerics/index_sorts.h"
#include "toolkit/foundation/numerics/isqrt_table.h"
#include "toolkit/foundation/numerics/linear_solves.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/numerics/number_rounding.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

TEST(IndexSorts, SmallCaseMovesTheCompanionInStep) {
  std::vector<int> keys{3, 1, 2};
  std::vector<int> companion{0, 1, 2};
  int* k = keys.data();
  int* c = companion.data();
  // The sort takes the addresses of the two pointers, hence the named k and c, and both bounds are
  // inclusive. The companion {1, 2, 0} tells where each sorted key stood before: 3 came from index
  // 0.
  quicksort_int_with_index(&k, &c, 0, 2);
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(companion, (std::vector<int>{1, 2, 0}));
}

// Every key keeps its companion, whatever the order of equal keys.
TEST(IndexSorts, RandomKeysSortAndKeepTheirCompanionsOnlyInsideTheRange) {
  std::mt19937 random(7);
  // 41 possible values for 500 keys force many duplicates.
  std::uniform_int_distribution<int> pick(0, 40);
  std::vector<int> keys(500);
  for (int& key : keys) key = pick(random);
  std::vector<float> floats(keys.begin(), keys.end());
  const std::vector<int> original = keys;
  std::vector<int> companion(keys.size());
  std::iota(companion.begin(), companion.end(), 0);
  std::vector<int> float_companion = companion;

  int* k = keys.data();
  int* c = companion.data();
  quicksort_int_with_index(&k, &c, 10, 489);
  float* fk = floats.data();
  int* fc = float_companion.data();
  quicksort_float_with_index(&fk, &fc, 10, 489);

  EXPECT_TRUE(std::is_sorted(keys.begin() + 10, keys.begin() + 490));
  EXPECT_TRUE(std::is_sorted(floats.begin() + 10, floats.begin() + 490));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i], original[static_cast<std::size_t>(companion[i])]);
    EXPECT_EQ(floats[i], static_cast<float>(original[static_cast<std::size_t>(float_companion[i])]));
    if (i < 10 || i >= 490) {
      EXPECT_EQ(companion[i], static_cast<int>(i));
    }
  }
}

TEST(IndexSorts, ManyEqualKeysDoNotExhaustTheStack) {
  std::vector<float> keys(20000, 1.0f);  // quadratic, as the partition rule makes it
  std::vector<int> companion(keys.size(), 0);
  float* k = keys.data();
  int* c = companion.data();
  // Equal keys split as unevenly as possible, so a sort that recursed into the larger part would
  // nest about 20000 calls.
  quicksort_float_with_index(&k, &c, 0, static_cast<int>(keys.size()) - 1);
  EXPECT_EQ(keys.front(), 1.0f);
}

TEST(IndexSorts, CommonValuesOfTwoSortedArrays) {
  const int a[] = {1, 3, 3, 5, 9};
  const int b[] = {0, 3, 3, 4, 9, 12};
  // 3, 3 and 9 match: a repeated value counts for each repeat, not once per value.
  EXPECT_EQ(count_common_sorted(a, b, 5, 6), 3);
  EXPECT_EQ(count_common_sorted(a, b, 1, 1), 0);
}

TEST(GridIndices, XFastestAndRedBlackParity) {
  int x = -1, y = -1, z = -1;
  // A plane has 4 * 3 = 12 cells: 17 = 1 * 12 + 5 gives z 1, and 5 = 1 * 4 + 1 gives y 1 and x 1.
  grid_index_to_xyz(17, 4, 3, &x, &y, &z, 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(z, 1);
  // The parity is that of x + y + z: 3 is odd for index 17, while index 16 is (0, 1, 1) with the
  // even sum 2.
  EXPECT_EQ(grid_index_parity(17, 4, 3), 1);
  EXPECT_EQ(grid_index_parity(16, 4, 3), 0);
  grid_index_to_xyz(4 * 3 * 5 - 1, 4, 3, &x, &y, &z, 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 4);
}

TEST(GridIndices, DebugLineFollowsThePrinterLevel) {
  vlt::toolkit::reset_foundation_state();
  int x, y, z;
  testing::internal::CaptureStdout();
  grid_index_to_xyz(5, 4, 3, &x, &y, &z, 1);  // nothing printed yet: level 0
  printer_force_standard();
  grid_index_to_xyz(5, 4, 3, &x, &y, &z, 1);
  printer_override_off();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "grid position= 1 1 0\n");
  vlt::toolkit::reset_foundation_state();
}

TEST(NumberRounding, HalvesAndThresholds) {
  struct Case {
    float x;
    int half_away;
    int above_half;
  };
  // This loop compares half_away and the next one above_half. Halves go away from zero, so -2.5
  // gives -3.
  for (const Case& c : {Case{2.5f, 3, 2}, Case{-2.5f, -3, -2}, Case{0.7f, 1, 1}, Case{2.6f, 3, 3}, Case{-2.6f, -3, -2},
                        Case{-0.5f, -1, 0}, Case{0.49f, 0, 0}, Case{0.0f, 0, 0}})
    EXPECT_EQ(round_half_away(c.x), c.half_away) << c.x;
  // A fraction must exceed one half to raise the result, so 2.5 stays 2. Negative input is cut
  // towards zero: -2.6 gives -2.
  for (const Case& c : {Case{2.5f, 3, 2}, Case{2.6f, 3, 3}, Case{-2.6f, -3, -2}, Case{0.7f, 1, 1}})
    EXPECT_EQ(round_up_above_half(c.x), c.above_half) << c.x;
}

TEST(NumberRounding, NegligibleAndExp) {
  EXPECT_EQ(is_negligible(1e-21), 1);
  EXPECT_EQ(is_negligible(-1e-19), 0);
  EXPECT_EQ(is_negligible(1e-20), 1);
  // NaN counts as negligible, so the check cannot be a plain fabs(x) <= 1e-20, which is false for
  // NaN.
  EXPECT_EQ(is_negligible(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(exp_float(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(exp_float(1.0f), 2.7182817f);
  EXPECT_EQ(toolkit_true(), 1);
}

TEST(IsqrtTable, FloorAndRoundedRoots) {
  vlt::toolkit::reset_foundation_state();
  // A largest root of 3 gives entries for 0 to 3 * 3, ten in all. The last argument chooses the
  // kind: sqrt(3) = 1.73 becomes 1 with 0 and 2 with 1.
  int* floor_roots = make_isqrt_table(0, 3, 0);
  EXPECT_EQ(std::vector<int>(floor_roots, floor_roots + 10), (std::vector<int>{0, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
  EXPECT_EQ(vq_memory_allocated_to_pointer(floor_roots), 10 * sizeof(int));
  int* rounded = make_isqrt_table(0, 3, 1);
  EXPECT_EQ(std::vector<int>(rounded, rounded + 10), (std::vector<int>{0, 1, 1, 2, 2, 2, 2, 3, 3, 3}));
  // Made with handle 0, the tables belong to no object, so the caller frees them.
  vq_memory_free(floor_roots);
  vq_memory_free(rounded);
  vlt::toolkit::reset_foundation_state();
}

TEST(IsqrtTable, TableOfAHandleIsANamedArray) {
  vlt::toolkit::reset_foundation_state();
  struct Empty {
    int unused;
  };
  register_object_type(4, "grid", sizeof(Empty), 10);
  int handle = 0;
  vlt::toolkit::make_object<Empty>(4, handle);
  int* table = make_isqrt_table(handle, 40, 0);
  // Given a handle, the table is attached to that object under a name and is not freed by the
  // caller here.
  EXPECT_EQ(get_named_array("isqrt", handle), table);
  for (int k : {0, 1, 99, 100, 1599}) EXPECT_EQ(table[k], static_cast<int>(std::sqrt(k))) << k;
  EXPECT_EQ(table[1600], 40);
  vlt::toolkit::reset_foundation_state();
}

TEST(LinearSolves, PivotingSolvesASystemWithAZeroLeadingElement) {
  // x = (1, -2, 3)
  double a[] = {0, 2, 1, 1, 1, 1, 2, -1, 3};
  // The matrix is stored row by row, so its first row reads 0 * 1 + 2 * -2 + 1 * 3 = -1. The
  // leading 0 cannot serve as pivot, which forces a row swap.
  double b[] = {-1, 2, 13};
  double x[3] = {};
  EXPECT_EQ(solve_linear_double(3, a, b, x), 1);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], -2, 1e-12);
  EXPECT_NEAR(x[2], 3, 1e-12);

  float af[] = {4, 1, 1, 3};
  float bf[] = {4.0f, -4.5f};  // x = (1.5, -2)
  float xf[2] = {};
  EXPECT_EQ(solve_linear_float(2, af, bf, xf), 1);
  EXPECT_NEAR(xf[0], 1.5f, 1e-6);
  EXPECT_NEAR(xf[1], -2.0f, 1e-6);
}

TEST(LinearSolves, SingularMatricesGiveZeroAndAnError) {
  vlt::toolkit::reset_foundation_state();
  // Row two is twice row one, so the determinant is 1 * 4 - 2 * 2 = 0. The 7s in x must survive,
  // since a failed solve writes no result.
  double a[] = {1, 2, 2, 4};
  double b[] = {1, 2};
  double x[2] = {7, 7};
  EXPECT_EQ(solve_linear_double(2, a, b, x), 0);
  EXPECT_EQ(x[0], 7);
  EXPECT_EQ(x[1], 7);
  EXPECT_EQ(error_count(), 1);
  double zero[] = {0};
  double b1[] = {1};
  EXPECT_EQ(solve_linear_double(1, zero, b1, x), 0);
  // A zero first column stops before any division.
  float af[] = {0, 1, 0, 0, 2, 1, 0, 3, 4};
  float bf[] = {1, 1, 1};
  float xf[3] = {5, 5, 5};
  EXPECT_EQ(solve_linear_float(3, af, bf, xf), 0);
  EXPECT_EQ(xf[2], 5.0F);
  EXPECT_EQ(error_count(), 3);
  testing::internal::CaptureStdout();
  print_last_error();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("singular matrix in linear solve"), std::string::npos);
  vlt::toolkit::reset_foundation_state();
}

}  // namespace
