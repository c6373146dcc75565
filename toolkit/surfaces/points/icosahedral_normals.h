#pragma once
// Evenly spread unit directions by recursive subdivision of the icosahedron:
// every face is split depth times into four (the middle triangle of the edge
// midpoints first, then the corners at its first, second and third vertex),
// and each final triangle gives the normalised sum of its three vertices.

#include <span>

// Writes *count = 20 * 4^depth and hands back in *normals a new named array
// "normals" of 3 * count doubles in the memory table of `handle` (an older
// array of that name stays: the caller frees it first). Always 0. A depth
// outside 0 to 5, or a handle without a memory table, makes nothing: *count
// becomes 0, *normals null, and the depth is reported as an error.
int make_icosahedral_normals(int depth, int* count, double** normals, int handle);

// Appends 4^depth directions to result from *cursor on, advancing it; a, b
// and c are normalised in place when depth > 0. The caller sizes result.
void subdivide_sphere_triangle(double* a, double* b, double* c, int depth, std::span<double> result, int* cursor);
