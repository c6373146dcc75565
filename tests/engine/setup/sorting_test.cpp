/*
 * Checks the engine's in-place sorts for numbers and fixed-width text, with and without a key.
 * Hand-written lists pin the order at the edges, and seeded random lists are compared with
 * std::sort or tested with std::is_sorted. After a keyed sort, a shared helper checks that the key
 * is a permutation of 1 to n and leads each sorted element back to its place in the input.
 */
#include "engine/setup/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using vlt::engine::FixedText;

// Both bounds are inclusive. The generator is taken by reference, so successive calls continue one
// sequence and give different lists.
std::vector<int> randomInts(std::mt19937& rng, std::size_t n, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  std::vector<int> list(n);
  for (int& v : list) v = value(rng);
  return list;
}

// key[k] names the original position (from 1) of the element now at k.
template <typename T>
void expectKeysTrackOrigin(const std::vector<T>& original, const std::vector<T>& sorted, const std::vector<int>& key) {
  // The loops below index one list by the length of the other, so a mismatch must end the helper
  // here. ASSERT returns from this function only; the calling test goes on.
  ASSERT_EQ(sorted.size(), key.size());
  std::vector<int> seen = key;
  std::sort(seen.begin(), seen.end());
  // Once sorted, the keys must read 1, 2, ..., n. The value check below can't show this alone: for
  // {5, 5} a key of {1, 1} would pass it.
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], static_cast<int>(k + 1));
  for (std::size_t k = 0; k < sorted.size(); ++k) EXPECT_EQ(sorted[k], original[static_cast<std::size_t>(key[k] - 1)]);
}

TEST(Sort, SmallListsAndDuplicates) {
  struct Case {
    std::vector<int> list;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{7}, {7}},
      {{2, 1}, {1, 2}},
      {{3, 1, 2, 3}, {1, 2, 3, 3}},
      {{5, 5, 5}, {5, 5, 5}},
      {{INT_MAX, INT_MIN, 0, -1}, {INT_MIN, -1, 0, INT_MAX}},
  };
  for (const Case& c : cases) {
    std::vector<int> list = c.list;
    vlt::engine::sort(list);
    EXPECT_EQ(list, c.expected);
  }
}

TEST(Sort, AgreesWithTheStandardSortOverManySizes) {
  std::mt19937 rng(12345);
  for (std::size_t n = 0; n <= 70; ++n) {
    // Only 41 different values are possible, so lists longer than 41 must contain duplicates.
    std::vector<int> list = randomInts(rng, n, -20, 20);
    std::vector<int> expected = list;
    std::sort(expected.begin(), expected.end());
    vlt::engine::sort(list);
    EXPECT_EQ(list, expected) << "n = " << n;
  }
}

TEST(SortKeyed, RealsCarryTheirOriginalPositions) {
  std::vector<double> list = {2.5, 0.5, 1.5};
  std::vector<int> key(3, 0);
  vlt::engine::sort_reals_keyed(list, key);
  EXPECT_EQ(list, (std::vector<double>{0.5, 1.5, 2.5}));
  // 0.5 stood second, 1.5 third and 2.5 first.
  EXPECT_EQ(key, (std::vector<int>{2, 3, 1}));
}

TEST(SortKeyed, ShortListsOnlyNumberTheKeys) {
  std::vector<double> reals = {4.0};
  // The 99 must be overwritten with 1: the key is pure output, even when there is nothing to sort.
  std::vector<int> key = {99};
  vlt::engine::sort_reals_keyed(reals, key);
  EXPECT_EQ(reals, (std::vector<double>{4.0}));
  EXPECT_EQ(key, (std::vector<int>{1}));

  std::vector<int> none;
  std::vector<int> no_key;
  vlt::engine::sort_ints_keyed(none, no_key);
  EXPECT_TRUE(none.empty());
}

TEST(SortKeyed, RandomListsKeepThePermutation) {
  std::mt19937 rng(777);
  for (std::size_t n : {2u, 3u, 10u, 33u, 100u}) {
    const std::vector<int> original = randomInts(rng, n, 0, 9);
    std::vector<int> ints = original;
    std::vector<int> key(n, -1);
    vlt::engine::sort_ints_keyed(ints, key);
    EXPECT_TRUE(std::is_sorted(ints.begin(), ints.end()));
    expectKeysTrackOrigin(original, ints, key);

    std::vector<double> original_reals(n);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (double& v : original_reals) v = value(rng);
    std::vector<double> reals = original_reals;
    // The key still holds the permutation of the integer sort, so this passes only if the sort
    // numbers the key afresh.
    vlt::engine::sort_reals_keyed(reals, key);
    EXPECT_TRUE(std::is_sorted(reals.begin(), reals.end()));
    expectKeysTrackOrigin(original_reals, reals, key);
  }
}

TEST(SortIntsAbs, OrdersByMagnitude) {
  std::vector<int> list = {-3, 2, -1};
  vlt::engine::sort_ints_abs(list);
  EXPECT_EQ(list, (std::vector<int>{-1, 2, -3}));

  // The magnitude of INT_MIN, 2147483648, does not fit in an int, yet it must rank above INT_MAX.
  std::vector<int> extremes = {INT_MIN, INT_MAX, 0};
  vlt::engine::sort_ints_abs(extremes);
  EXPECT_EQ(extremes, (std::vector<int>{0, INT_MAX, INT_MIN}));
}

TEST(SortIntsMod, OrdersByRemainderThenValue) {
  struct Case {
    std::vector<int> list;
    int m;
    std::vector<int> expected;
  };
  // For m = 10 the first list leaves 5, 3, 5, 3, and ties go by value: 3, 13, 15, 25. With m = 0
  // there is no remainder and plain order is expected, as with m = -1, where INT_MIN % -1 is
  // undefined in C++.
  const Case cases[] = {
      {{25, 13, 15, 3}, 10, {3, 13, 15, 25}},
      // Remainders keep the sign of the value: -13 and -3 leave -3.
      {{7, -3, 10, -13}, 10, {-13, -3, 10, 7}},
      {{9, 4, 6}, 0, {4, 6, 9}},
      {{INT_MIN, 3, -2}, -1, {INT_MIN, -2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> list = c.list;
    vlt::engine::sort_ints_mod(list, c.m);
    EXPECT_EQ(list, c.expected) << "m = " << c.m;
  }
}

TEST(SortIntsMod, RandomListsAgreeWithTheOrder) {
  std::mt19937 rng(4242);
  for (int m : {3, 7, 10}) {
    std::vector<int> list = randomInts(rng, 50, -40, 40);
    std::vector<int> expected = list;
    std::sort(expected.begin(), expected.end(), [m](int a, int b) {
      return a % m < b % m || (a % m == b % m && a < b);
    });
    vlt::engine::sort_ints_mod(list, m);
    EXPECT_EQ(list, expected);
  }
}

TEST(SortText, BlankPaddedCharacterOrder) {
  using Text = FixedText<4>;
  std::vector<Text> list = {Text("b"), Text("ab"), Text("a"), Text("A"), Text("\xE9"), Text("a b")};
  const std::vector<Text> original = list;
  std::vector<int> key(list.size());
  vlt::engine::sort_text_keyed<4>(list, key);
  // A blank pads "a", so it comes before "a b" and "ab"; codes above 127
  // come after every ASCII letter.
  const std::vector<Text> expected = {Text("A"), Text("a"), Text("a b"), Text("ab"), Text("b"), Text("\xE9")};
  EXPECT_EQ(list, expected);
  expectKeysTrackOrigin(original, list, key);

  std::vector<Text> unkeyed = original;
  vlt::engine::sort_text<4>(unkeyed);
  EXPECT_EQ(unkeyed, expected);
}

TEST(SortText, WidestTextsSort) {
  using Wide = FixedText<vlt::engine::kSortTextWidth>;
  // The two long texts differ only in character 256, so a comparison that ended one character
  // early would take them as equal.
  std::vector<Wide> list = {Wide(std::string(256, 'z')), Wide(std::string(255, 'z') + "a"), Wide("m")};
  vlt::engine::sort_text<vlt::engine::kSortTextWidth>(list);
  EXPECT_EQ(list[0], Wide("m"));
  EXPECT_EQ(list[1], Wide(std::string(255, 'z') + "a"));
  EXPECT_EQ(list[2], Wide(std::string(256, 'z')));
}

}  // namespace
