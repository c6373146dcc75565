#pragma once
// Derivatives for rigid-body fitting. The seven parameters are
// theta = (w, x, y, z, tx, ty, tz); point p_i moves to r_i = M(q) p_i + t with
// M the unnormalised matrix of q (quaternion_matrix.h). Of the score
// E = sum_i g_i(r_i) only each point's gradient G_i (3 per point) and Hessian
// H_i (6 per point: xx, xy, xz, yy, yz, zz) at its current position are
// known, and they are held fixed.
//
// The normalised objective is E(q / |q|, t) + kappa (1 - |q|^2)^2, with kappa
// the process-wide penalty weight.

#include <array>
#include <span>

#include "toolkit/foundation/state/fit_derivatives_state.h"

namespace vlt::toolkit {

using FitQuaternion = std::array<double, 4>;
using FitGradient = std::array<double, 7>;
// 7x7 second derivatives row-major, then the gradient at the identity.
using FitHessian = std::array<double, 56>;

FitState& fit_state();

// S_ab = sum_i p_i,a G_i,b, row-major.
std::array<double, 9> point_gradient_moments(std::span<const double> points, std::span<const double> gradients);

// d/dq of f(q) = sum_i G_i . M(q) p_i, from the moments S.
FitQuaternion quaternion_gradient(const FitQuaternion& q, const std::array<double, 9>& moments);

FitGradient plain_fit_gradient(const FitQuaternion& q, std::span<const double> points,
                               std::span<const double> gradients);
// Taken at q as given, which need not have unit length (and must not be zero).
FitGradient normalised_fit_gradient(const FitQuaternion& q, std::span<const double> points,
                                    std::span<const double> gradients, double penalty_weight);
FitHessian identity_fit_hessian(std::span<const double> points, std::span<const double> gradients,
                                std::span<const double> hessians, bool normalise, double penalty_weight);

// The strict 1e-6 box about (1, 0, 0, 0) inside which the identity routines serve.
bool counts_as_identity(const FitQuaternion& q);

}  // namespace vlt::toolkit

// q is not read by the identity routines. With normalise set, fit_gradient
// replaces q by q / |q| and ends the process (status 5) for a zero q.
int fit_gradient_at_identity(const double q[4], double out[7], const double* points, const double* gradients, int n,
                             int normalise);
int fit_gradient(double q[4], double out[7], const double* points, const double* gradients, int n, int normalise);
int fit_hessian_at_identity(const double q[4], double out[56], const double* points, const double* gradients,
                            const double* hessians, int n, int normalise);
// Not available: prints a notice to standard output and computes nothing.
int fit_hessian_general();
// kind 1 gradient, kind 2 second derivatives; any other kind computes nothing
// and answers whether q counts as the identity.
int fit_derivatives_normalised(double q[4], double* out, const double* points, const double* gradients,
                               const double* hessians, int n, int kind);
int fit_derivatives(double q[4], double* out, const double* points, const double* gradients, const double* hessians,
                    int n, int kind);
void set_fit_penalty_weight(double weight);
