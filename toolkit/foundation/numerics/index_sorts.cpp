#include "toolkit/foundation/numerics/index_sorts.h"

#include <cstddef>
#include <utility>

namespace vlt::toolkit {

namespace {

template <typename Key>
void swap_entries(std::span<Key> keys, std::span<int> companion, int a, int b) {
  std::swap(keys[a], keys[b]);
  std::swap(companion[a], companion[b]);
}

// The pivot's final place; smaller or equal keys end up before it. "Not
// above" is !(pivot < key), so a NaN key stays on the low side.
template <typename Key>
int partition(std::span<Key> keys, std::span<int> companion, int first, int last) {
  swap_entries(keys, companion, (first + last) / 2, first);
  const Key pivot = keys[first];
  int i = first;
  int j = last + 1;
  for (;;) {
    do ++i;
    while (i <= last && !(pivot < keys[i]));
    do --j;
    while (pivot < keys[j]);
    if (i >= j) break;
    swap_entries(keys, companion, i, j);
  }
  swap_entries(keys, companion, first, j);
  return j;
}

// The two sides are sorted independently, so taking the smaller one first
// by recursion and the larger one by looping gives the same arrangement
// while the stack stays logarithmic (runs of equal keys split one by one).
template <typename Key>
void quicksort(std::span<Key> keys, std::span<int> companion, int first, int last) {
  while (first < last) {
    const int j = partition(keys, companion, first, last);
    if (j - first < last - j) {
      quicksort(keys, companion, first, j - 1);
      first = j + 1;
    } else {
      quicksort(keys, companion, j + 1, last);
      last = j - 1;
    }
  }
}

}  // namespace

void sort_with_companion(std::span<int> keys, std::span<int> companion, int first, int last) {
  quicksort(keys, companion, first, last);
}

void sort_with_companion(std::span<float> keys, std::span<int> companion, int first, int last) {
  quicksort(keys, companion, first, last);
}

int count_common(std::span<const int> a, std::span<const int> b) {
  std::size_t i = 0, k = 0;
  int common = 0;
  while (i < a.size() && k < b.size()) {
    if (b[k] < a[i]) {
      ++k;
    } else if (a[i] < b[k]) {
      ++i;
    } else {
      ++common, ++i, ++k;
    }
  }
  return common;
}

}  // namespace vlt::toolkit

namespace {

// The arrays are indexed from 0 up to last; nothing below first is touched.
std::size_t reach(int last) { return last < 0 ? 0 : static_cast<std::size_t>(last) + 1; }

}  // namespace

void quicksort_int_with_index(int** keys, int** companion, int first, int last) {
  if (first >= last) return;
  vlt::toolkit::sort_with_companion({*keys, reach(last)}, {*companion, reach(last)}, first, last);
}

void quicksort_float_with_index(float** keys, int** companion, int first, int last) {
  if (first >= last) return;
  vlt::toolkit::sort_with_companion({*keys, reach(last)}, {*companion, reach(last)}, first, last);
}

int count_common_sorted(const int* a, const int* b, int na, int nb) {
  if (na <= 0 || nb <= 0) return 0;
  return vlt::toolkit::count_common({a, static_cast<std::size_t>(na)}, {b, static_cast<std::size_t>(nb)});
}
