#pragma once
// A table of integer square roots, so that the root of an integer below n^2
// is a lookup.

#include <span>

namespace vlt::toolkit {

// Mode 0: entry k is floor(sqrt(k)). Mode 1: entry k is sqrt(k) rounded,
// entry 0 being 0. The last entry (k = n^2) is n in both; other modes give
// all zeros.
void fill_isqrt_table(std::span<int> table, int n, int mode);

}  // namespace vlt::toolkit

// n^2 + 1 ints: the named array "isqrt" of the handle's memory table, or a
// vq_memory block for handle 0. NULL for a negative n or one whose table
// would not fit an int count.
int* make_isqrt_table(int handle, int n, int mode);
