#pragma once
// Rigid-body geometry of whole molecules and point sets: principal axes and
// extents, least-squares superposition, bounding boxes, centring and rotated
// copies of a point set. Atoms are unweighted; a hydrogen is an atom whose
// name (in the first molecule) begins with H or h. Unlike the accessors,
// the molecule operations take the molecule handle FIRST. Results: 1 done;
// 0 refused (no atoms, no coordinates, every atom a left-out hydrogen,
// different atom numbers), nothing changed; -1 for a handle that names no
// molecule.

// Modes: 0 align, all atoms; 1 align, hydrogens left out of the centre and
// the axes; 2 extents, all atoms; 3 extents, hydrogens left out. Aligning
// moves every atom onto the principal axes (largest spread along x) and
// stores the transform that does so; extents are the RMS spreads along the
// axes, largest first, and leave the molecule as it was.
int align_molecule_principal_axes(int handle, int mode, float* extents);
int align_molecule(int handle);
int align_molecule_heavy(int handle);
int molecule_principal_extents(int handle, float* extents);
int molecule_principal_extents_heavy(int handle, float* extents);
// Aligns without storing a transform.
int align_molecule_axes_only(int handle, int leave_out_hydrogens);

// Fits B onto the reference A, atoms paired by index, by a proper rotation
// (never a reflection). Types 0/1: out[0] = RMSD; 2/3: B moved onto A,
// out[0] = its RMSD; 4/5: out[0..11] = R row-major then t, with R b + t the
// move of B onto A. Even types leave hydrogens (by A's names) out of the fit.
int superpose_molecules(int handle_a, int handle_b, int type, float* out);
int superpose_rmsd_heavy(int handle_a, int handle_b, float* out);
int superpose_rmsd(int handle_a, int handle_b, float* out);
int superpose_move_heavy(int handle_a, int handle_b, float* out);
int superpose_move(int handle_a, int handle_b, float* out);
int superpose_transform_heavy(int handle_a, int handle_b, float* out);
int superpose_transform(int handle_a, int handle_b, float* out);
// The same fit for two point arrays of n points; the RMSD, 0 for n < 1.
// With out (12 floats) also the transform of B onto A.
float superpose_points(const float* points_a, const float* points_b, int n, float* out);

// Per axis the extremes of the current coordinates, widened by each atom's
// radius when with_radii is non-zero and the molecule has radii. 0, outputs
// untouched, without atoms or coordinates. The two wrappers always give 1.
int molecule_bounding_box(int handle, float* minimum, float* maximum, int with_radii);
int molecule_bounding_box_with_radii(int handle, float* minimum, float* maximum);
int molecule_bounding_box_points(int handle, float* minimum, float* maximum);
// Moves the current coordinates so that their mean is the origin.
int centre_molecule_coordinates(int handle);

// Centre the first n points and turn them onto their principal axes; the
// `extra` points after them move the same way without shaping the axes.
// In 2-D point k has x at k * stride and y right after it. 0 for n < 1.
int align_points_2d(float* points, int stride, int n, int extra);
int align_points_3d(float* points, int n, int extra);

// 2P (1 + 2k(k + 1)) rotated copies of the m points, P = int(4 k density),
// in a new vq_memory block stored through out (the caller frees it). 1; 0,
// *out = NULL, when there is nothing to copy or P < 1.
int make_orientation_copies(const float* points, int m, int k, float density, float** out);
