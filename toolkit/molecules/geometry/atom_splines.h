#pragma once
// Smooth curves through atoms and the dihedral angle of four points. A
// curve is a uniform cubic B-spline over the chosen points, with phantom
// control points mirrored at both ends so that it starts at the first point
// and ends at the last; steps points per segment, steps * (k - 1) + 1 in all
// for k control points. Curves are vq_memory blocks of x, y, z floats; the
// caller gives them back with vq_memory_free. Unlike the accessors, the
// molecule operations take the handle first.

// Control points: the points whose selection entry is non-zero (all count
// points for a null selection). 1 with the curve; 0, outputs untouched,
// with "must have at least 4 points for a spline\n" on standard output for
// fewer than four, or with a queued warning for steps below 1 or a curve
// too long to count.
int spline_through_masked_points(const float* points, const int* selection, int count, int steps, float** curve,
                                 int* curve_points);

// Through the atoms whose names begin with CA, in atom order, at the
// current coordinates. 1, or 0 with a queued warning.
int vq_make_ca_spline(int handle, int steps, float** curve, int* curve_points);
// Sets the molecule's mask to the alpha carbons (mask_ca_atoms), ANDed with
// the chain pattern for the chain form, and runs the spline over the masked
// atoms. The mask is left in the molecule. 1 only when every step succeeds;
// the first failing step ends the call and no curve is made.
int make_masked_ca_spline(int handle, int steps, float** curve, int* curve_points);
int make_chain_ca_spline(int handle, const char* chain_pattern, int steps, float** curve, int* curve_points);

// points: P0, P1, P2, P3 as 12 floats. Radians in (-pi, pi]: positive when
// b . (s1 x s2) > 0 with b = P2 - P1; the straight-back case is 3.1415925
// (the float below pi) and degenerate points give 0.
float dihedral_angle(const float* points);
