#pragma once
// A molecule described as a set of spherical Gaussians whose signed volumes
// approximate its volume and whose moments describe its shape. Three kinds:
// "atoms" (one Gaussian per atom, with its sphere's volume), "bonds" (the
// atoms plus a subtracted overlap per bond) and "full" (the atoms and every
// product of two or more of them whose volume exceeds 0.1, odd orders with
// negative volumes, so the sum is the inclusion-exclusion volume of the
// union). The descriptions handed back are named arrays of the molecule:
// "atomic_gaussians" (atoms and bonds) and "gspheres" (full), made with the
// caller's previous array as the old pointer. Molecule handle first.

#include "toolkit/grids/gaussians/gaussian_maths.h"

// Process-wide work buffers, grown to n atoms (and 20n records); 0 for n < 1.
int size_gaussian_buffers(int n);
// Grows the record buffer to count records. 1.
int reserve_gaussian_records(int count);
// Frees every work buffer and the k-d tree. 1.
int free_gaussian_buffers();
// The look-up tables of the full search for the smallest exponent, the
// largest radius and the ratio-table resolution c.
void fill_gaussian_tables(float alpha_min, float r_max, float c);

// The "atoms" (bonds 0) or "bonds" description. 1 done; 0 for a molecule
// without atoms, coordinates or qualifying atoms, or hydrogens that cannot be
// told apart, the caller's variables then untouched.
int make_atom_gaussians(int molecule, int bonds, int drop_hydrogens, gaussian_sphere** records, int* count);
// The "full" description, with the reach^2 of each record in its radius.
int make_gaussian_hierarchy(int molecule, int drop_hydrogens, gaussian_sphere** records, int* count);

// The 14-float shape record of a description by kind ("atoms", "bonds",
// "full"); with_h 0 drops the hydrogens. 1 done; 0, with a zeroed record,
// when no description could be made (unknown kind, no atoms, no volume).
int gaussian_shape_by_kind(int molecule, float* shape_moments, const char* kind, int with_h);
// As gaussian_shape_by_kind, also handing back the principal frame (3 rows)
// and the centroid; 0 when either buffer is null.
int gaussian_shape_by_kind_with_points(int molecule, float* shape_moments, const char* kind, float* frame,
                                       float* centroid, int with_h);
// Sets the molecule's transform from the principal frame and the centroid and
// applies it. 1 done; 0 when no description could be made.
int gaussian_shape_by_kind_transformed(int molecule, const char* kind, int with_h);
// Prints the summed volumes of the four descriptions on standard output.
int print_gaussian_volumes(int molecule);

int vq_gaussian_full_volume(int molecule, float* volume);
int vq_gaussian_full_volume_with_h(int molecule, float* volume);
int vq_gaussian_full_volume_no_h(int molecule, float* volume);
int vq_gaussian_shape_moments(int molecule, const char* kind, float* shape_moments);
int vq_gaussian_shape_moments_with_h(int molecule, const char* kind, float* shape_moments);
int vq_gaussian_shape_moments_no_h(int molecule, const char* kind, float* shape_moments);
int vq_gaussian_shape_frame(int molecule, const char* kind, float* shape_moments, float* frame, float* centroid);
int vq_gaussian_shape_frame_with_h(int molecule, const char* kind, float* shape_moments, float* frame,
                                   float* centroid);
int vq_gaussian_shape_frame_no_h(int molecule, const char* kind, float* shape_moments, float* frame,
                                 float* centroid);
int vq_gaussian_shape_align(int molecule, const char* kind);
int vq_gaussian_shape_align_with_h(int molecule, const char* kind);
int vq_gaussian_shape_align_no_h(int molecule, const char* kind);
int vq_atom_gaussians(int molecule, gaussian_sphere** records, int* count);
int vq_atom_gaussians_with_h(int molecule, gaussian_sphere** records, int* count);
int vq_atom_gaussians_no_h(int molecule, gaussian_sphere** records, int* count);
int vq_bond_gaussians(int molecule, gaussian_sphere** records, int* count);
int vq_bond_gaussians_with_h(int molecule, gaussian_sphere** records, int* count);
int vq_bond_gaussians_no_h(int molecule, gaussian_sphere** records, int* count);
int vq_full_gaussians(int molecule, gaussian_sphere** records, int* count);
int vq_full_gaussians_with_h(int molecule, gaussian_sphere** records, int* count);
int vq_full_gaussians_no_h(int molecule, gaussian_sphere** records, int* count);
