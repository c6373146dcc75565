#pragma once
// Closed-form real roots of linear to quartic equations (coefficients
// highest power first). The solvers without an output array leave their
// roots in the process-wide cubic_roots(), which the caller reads before
// the next solve or eigen call. Each returns the number of roots found.

#include <array>

namespace vlt::toolkit {

// Roots 1, 2, 3 and the quartic's fourth, as the last solve left them.
std::array<double, 4>& cubic_roots();

}  // namespace vlt::toolkit

double cube_root(double x);
int solve_linear(double a, double b);
int solve_linear_into(double a, double b, double* out);
int solve_quadratic(double a, double b, double c);
int solve_quadratic_into(double a, double b, double c, double out[2]);
int solve_cubic(double a, double b, double c, double d);
int solve_cubic_into(double a, double b, double c, double d, double out[3]);
int solve_quartic(double a, double b, double c, double d, double e);
