#pragma once
// Quicksorts that carry a companion array of ints along with the keys, and
// a count of the values two sorted arrays share. Callers rely on the exact
// order of equal keys' companions, so the partition scheme is fixed: middle
// pivot, no insertion sort for short ranges.

#include <span>

namespace vlt::toolkit {

// Sorts keys[first..last] (both included) ascending; keys and companion
// must reach last.
void sort_with_companion(std::span<int> keys, std::span<int> companion, int first, int last);
// An unordered key (NaN) counts as not above the pivot.
void sort_with_companion(std::span<float> keys, std::span<int> companion, int first, int last);

int count_common(std::span<const int> a, std::span<const int> b);

}  // namespace vlt::toolkit

// The arrays are passed by the address of their pointers.
void quicksort_int_with_index(int** keys, int** companion, int first, int last);
void quicksort_float_with_index(float** keys, int** companion, int first, int last);
// Both arrays ascending.
int count_common_sorted(const int* a, const int* b, int na, int nb);
