#pragma once
// Small dense solves of A x = b by Gaussian elimination with partial
// pivoting, A stored row by row (row k, column j at k * n + j). A and b are
// overwritten.

#include <span>

namespace vlt::toolkit {

// false, x untouched, when a pivot is zero: the matrix is singular.
bool solve_linear(int n, std::span<double> a, std::span<double> b, std::span<double> x);
// The same in single precision throughout.
bool solve_linear(int n, std::span<float> a, std::span<float> b, std::span<float> x);

}  // namespace vlt::toolkit

// 1; 0, x untouched, for a singular matrix or n below 1.
int solve_linear_double(int n, double* a, double* b, double* x);
int solve_linear_float(int n, float* a, float* b, float* x);
