/*
 * Supplies the comparisons for the integer and real sorts and hands the work to the heapsort
 * template. The keyed sorts first number the key list, then sort just as many elements as it
 * covers.
 */
#include "engine/setup/sorting.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace vlt::engine {
namespace {

// Widened before negation, because the smallest int has no positive counterpart in int.
std::int64_t magnitude(int value) { return value < 0 ? -static_cast<std::int64_t>(value) : value; }

// 64 bits, so that the smallest int modulo -1 stays defined.
std::int64_t remainderOf(int value, int m) {
  return m == 0 ? value : static_cast<std::int64_t>(value) % static_cast<std::int64_t>(m);
}

}  // namespace

namespace sorting_detail {

std::span<int> numberKeys(std::span<int> key, std::size_t n) {
  // The shorter length wins, so that key and list stay paired.
  const std::span<int> keys = key.first(std::min(key.size(), n));
  std::iota(keys.begin(), keys.end(), 1);
  return keys;
}

}  // namespace sorting_detail

void sort(std::span<int> list) {
  heapsort(list, std::span<int>{}, [](int a, int b) { return a < b; });
}

void sort_reals_keyed(std::span<double> list, std::span<int> key) {
  const std::span<int> keys = sorting_detail::numberKeys(key, list.size());
  heapsort(list.first(keys.size()), keys, [](double a, double b) { return a < b; });
}

void sort_ints_keyed(std::span<int> list, std::span<int> key) {
  const std::span<int> keys = sorting_detail::numberKeys(key, list.size());
  heapsort(list.first(keys.size()), keys, [](int a, int b) { return a < b; });
}

void sort_ints_abs(std::span<int> list) {
  heapsort(list, std::span<int>{}, [](int a, int b) { return magnitude(a) < magnitude(b); });
}

void sort_ints_mod(std::span<int> list, int m) {
  heapsort(list, std::span<int>{}, [m](int a, int b) {
    const std::int64_t ra = remainderOf(a, m);
    const std::int64_t rb = remainderOf(b, m);
    // With m = 3, the values 7, 4 and -5 sort as -5, 4, 7: remainder -2 comes first, and the tie
    // at 1 goes by value.
    return ra < rb || (ra == rb && a < b);
  });
}

}  // namespace vlt::engine
