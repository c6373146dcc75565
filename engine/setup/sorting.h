#pragma once
// In-place ascending heapsorts of small lists. A list of n elements comes
// as a span of n elements; element k of the span is list position k + 1.
// A key list, where a member has one, is set to 1, 2, ..., n and then moves
// with the list, so that afterwards key[k] is the position, before the
// sort, of the element now at position k + 1; only the first
// min(list.size(), key.size()) elements take part. No member removes
// duplicates, and none is stable.

#include <cstddef>
#include <span>
#include <utility>

#include "engine/setup/fixed_text.h"

namespace vlt::engine {

inline constexpr std::size_t kSortTextWidth = 256;  // longest text the text sorts hold

// The family's core: heapsort with sift-down over positions 1..n, ordered by
// less(a, b); key is empty or holds at least n entries, and then key[k]
// moves with list[k].
template <typename T, typename Less>
void heapsort(std::span<T> list, std::span<int> key, Less less) {
  const std::size_t n = list.size();
  if (n < 2) return;
  const bool keyed = !key.empty();
  auto at = [&](std::size_t position) -> T& { return list[position - 1]; };
  auto key_at = [&](std::size_t position) -> int& { return key[position - 1]; };

  std::size_t l = n / 2 + 1;
  std::size_t r = n;
  for (;;) {
    T taken;
    int taken_key = 0;
    if (l > 1) {
      --l;
      taken = at(l);
      if (keyed) taken_key = key_at(l);
    } else {
      taken = at(r);
      at(r) = at(1);
      if (keyed) {
        taken_key = key_at(r);
        key_at(r) = key_at(1);
      }
      --r;
      if (r == 1) {
        at(1) = std::move(taken);
        if (keyed) key_at(1) = taken_key;
        return;
      }
    }
    std::size_t i = l;
    std::size_t j = 2 * l;
    while (j <= r) {
      if (j < r && less(at(j), at(j + 1))) ++j;
      if (!less(taken, at(j))) break;
      at(i) = at(j);
      if (keyed) key_at(i) = key_at(j);
      i = j;
      j *= 2;
    }
    at(i) = std::move(taken);
    if (keyed) key_at(i) = taken_key;
  }
}

void sort(std::span<int> list);
void sort_reals_keyed(std::span<double> list, std::span<int> key);
void sort_ints_keyed(std::span<int> list, std::span<int> key);
// Ascending absolute value.
void sort_ints_abs(std::span<int> list);
// Ascending remainder by m (with the sign of the value), ties by value. A
// modulus of 0 has no remainder: the values themselves are compared.
void sort_ints_mod(std::span<int> list, int m);

namespace sorting_detail {
std::span<int> numberKeys(std::span<int> key, std::size_t n);
}

// Texts in character order (codes compared as unsigned).
template <std::size_t N>
void sort_text(std::span<FixedText<N>> list) {
  static_assert(N <= kSortTextWidth, "the text sorts hold at most 256 characters");
  heapsort(list, std::span<int>{}, [](const FixedText<N>& a, const FixedText<N>& b) { return a.view() < b.view(); });
}

template <std::size_t N>
void sort_text_keyed(std::span<FixedText<N>> list, std::span<int> key) {
  static_assert(N <= kSortTextWidth, "the text sorts hold at most 256 characters");
  const std::span<int> keys = sorting_detail::numberKeys(key, list.size());
  heapsort(list.first(keys.size()), keys,
           [](const FixedText<N>& a, const FixedText<N>& b) { return a.view() < b.view(); });
}

}  // namespace vlt::engine
