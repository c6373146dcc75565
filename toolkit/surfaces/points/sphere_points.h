#pragma once
// Deterministic point sets on the unit sphere in rings of nearly equal area
// about the x axis, the closed triangulation of the "tri2" set, and random
// decreasing fractions drawn from powers of the cosine.
//
// Level n has b = n(n+1); ring i lies at x = 1 - i^2 / b, so the cap above
// it has the area 2 pi i^2 / b. Points are (x, y, z) float triples,
// triangles triples of 0-based point indices.

// Kinds "tri" / "triangle": 4b points off the poles, written to a buffer of
// 3 * 4b floats. Kinds "tri2" / "triangle2": (1, 0, 0), 2n rings, (-1, 0, 0),
// 4b + 2 points. Any other kind writes nothing. Always 1; a level below 0 or
// one whose point count does not fit a table array writes a count of 0 and
// queues an error.
int make_sphere_points(float* points, int* count, const char* kind, int n);

// The closed triangulation of the "tri2" set of level n: 8n(n+1) triangles,
// every edge shared by two. A level below 1 or too large writes a count of 0.
void triangulate_rings(int* triangles, int* count, int n);

// out[0..n-1]: a decreasing sequence in [0, x], each step a quantile of a
// power of the cosine at a uniform draw of the platform's rand(). 1.
int random_decreasing_fractions(int n, float x, float* out);

// The integral of cos^n from 0 to theta by the reduction formula, with
// cos, sin and 1/n rounded to floats; theta for n = 0 (cos^0 is 1) and 0
// for a negative n.
double cos_power_integral(double theta, int n);

// The fraction 2 theta / pi at which the integral of cos^n up to theta is
// the fraction x of its value at pi/2, found by bisection to 1e-6.
float cos_power_quantile(float x, int n);
