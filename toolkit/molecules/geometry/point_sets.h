#pragma once
// Small geometric services on point sets (n points of x, y, z f32 one after
// the other) and on arrays of atom records: bounding boxes, pseudo-atom
// records made from points, random rigid rotations, the RMS distance to the
// nearest points of another set and a molecule's largest radius.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// The componentwise minimum and maximum of the first n points (records).
// 1; 0, corners untouched, for n < 1.
int points_bounding_box(const float* points, int n, float* minimum, float* maximum);
int pdb_array_bounding_box(const pdb_atom_record* records, int n, float* minimum, float* maximum);

// Copies each record's position into points; a[i] = 0.5 and b[i] = 2.0 for
// an atom whose name begins with one of C, H, N, O, S, else "atom %d didnt
// match" and a[i], b[i] left alone. count.
int pdb_array_to_points(const pdb_atom_record* records, float* points, float* a, float* b, int count);

// Pseudo-atoms (chain A, atom "O   ", residue number 1, HETATM, serial
// numbers 1, 2, ... in output order) at the points, in the handle's memory
// table. Water atoms (WAT) are always a new array "atoms"; the other two
// reuse the array *records when it is one of the table large enough.
void points_to_water_atoms(int handle, const float* points, int count, pdb_atom_record** records);
// VAT records in "p_to_atoms".
void points_to_pseudo_atoms(int handle, const float* points, int count, pdb_atom_record** records);
// CAT records in "c_to_atoms": every point, or with a selection only those
// whose entry is non-zero. The number of records written.
int points_to_masked_pseudo_atoms(int handle, const float* points, const int* selection, int count,
                                  pdb_atom_record** records);

// A uniformly random rotation, from the platform generator, which each of the
// two seeds from the clock on its own first call. The records turn about
// their centroid; the points about the origin, and the row-major matrix is
// written out. 1; 0 for nothing to turn (no records, no matrix).
int random_rotate_pdb_array(pdb_atom_record* records, int count);
int random_rotate_points(float* points, int count, float* matrix);

// sqrt of the mean over the probe points of the squared distance to the
// nearest reference point, each capped at 100000 A^2. 1; 0, result
// untouched, for count < 1.
int rms_closest_distance(const float* reference, const float* probe, int count, float* result);

// The largest radius (from 0, so negative radii never win); 0 without radii
// or atoms.
float molecule_max_radius(int handle);
