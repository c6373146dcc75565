#pragma once
// Random rigid rotations of a molecule about its own principal axes: angles
// drawn with a typical size that shrinks with the molecule's extent across
// each axis, three turns in the principal frame, and a process-wide factor
// on the angles (1 at start).
//
// These belong with the toolkit's random utilities but use the molecule
// geometry, and the foundation library never depends on molecules; so they
// live here.

// out[k] = sqrt(-ln(1 - u) / (sum of the squared extents across axis k)),
// u uniform in [0, 1), from rand seeded with the clock's microseconds. An
// axis the molecule has no extent across gets 0. 1; 0, out untouched,
// without heavy atoms or coordinates; -1 for a handle that names no molecule.
int random_extent_scales(int handle, float* out);
// Turns the current coordinates about their centroid: by scale * angles[2]
// about the third principal axis, then scale * angles[0] about the first,
// then scale * angles[1] about the second. 1; 0 without atoms or
// coordinates; -1 for a handle that names no molecule.
int rotate_about_principal_axes(int handle, const float* angles);
// Takes the scale only when it is greater than 0.
void set_rotation_angle_scale(float scale);
