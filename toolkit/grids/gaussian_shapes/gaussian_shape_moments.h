#pragma once
// Reductions of a set of Gaussian spheres (a molecule's shape description) to
// shape descriptors: the signed volume, the centroid, the principal axes of
// the second moments with their principal values, and the third moments in
// the principal frame, optionally recombined into octupole-like values.
// A sphere with bit 0 of its order set (an odd-order overlap) is subtracted.

#include "toolkit/grids/gaussians/gaussian_maths.h"

inline constexpr int kShapeMomentCount = 14;

// shape_moments: [0] signed volume, [1..3] principal second moments (each
// with the axis of the same position), [4..13] third moments or their
// octupole combinations. axes: row k is the unit vector of principal axis k.
// 1 done; 0 when the signed volume is 0 (no spheres or cancelling ones),
// with the record and centroid zeroed and the axes the unit axes.
int gaussian_shape_moments(int n, const gaussian_sphere* spheres, float* shape_moments, float* centroid,
                           float* axes);
// The centroid and the principal axes (rows) alone. 0 when the total weight
// is 0: the outputs then hold unnormalised sums.
int gaussian_centroid_and_axes(int n, const gaussian_sphere* spheres, float* axes, float* centroid);
// The weighted sum of (2.5 / alpha + |p|^2) p over the given positions,
// divided by the total weight. 0, with a zero vector, when that weight is 0.
int gaussian_r2_first_moment(int n, const float* positions, const gaussian_sphere* spheres, float* vector);
// Per axis k the weighted sum of 0.5 / alpha + p_k^2 over the total weight.
// 0, with a zero vector, when that weight is 0.
int gaussian_axis_second_moments(int n, const float* positions, const gaussian_sphere* spheres, float* vector);

void set_octupole_combinations();
void clear_octupole_combinations();
