#pragma once
// Moving values between a plain grid and scattered points, and between two
// grids of different spacing. Two rules throughout: trilinear (the eight
// nodes of the cell around a point) and quadratic B-spline (the 27 nodes
// around the nearest node). No routine reads or writes a node outside its
// grid, whatever the points.
//
// Index coordinates per axis: u = (x - low corner) / spacing. Gradients of
// the quadratic rule are per grid step, not divided by the spacing.

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Kinds of grid_interpolate_at_points: the point form and the rule.
inline constexpr int kInterpolateAtomsLinear = 0;
inline constexpr int kInterpolateAtomsQuadratic = 1;
inline constexpr int kInterpolateFloatsLinear = 2;
inline constexpr int kInterpolateFloatsQuadratic = 3;
inline constexpr int kInterpolateDoublesLinear = 4;
inline constexpr int kInterpolateDoublesQuadratic = 5;
inline constexpr int kInterpolateAtomsNearest = 6;
inline constexpr int kInterpolateFloatsNearest = 7;
inline constexpr int kInterpolateDoublesNearest = 8;

// Modes of the three atom routines.
inline constexpr int kStencilLinear = 0;
inline constexpr int kStencilQuadratic = 1;

// Grid to grid: kind mod 3 selects the destination nodes (0 the boundary
// faces, 1 the interior, 2 all), kinds 0-2 trilinear, 3-5 quadratic. Nodes
// outside the source box are left alone.
void grid_interpolate(plain_grid source, plain_grid destination, int kind);

// points: pdb_atom_records, float triples or double triples by kind. Points
// outside the grid keep their out entry and are counted on the log.
void grid_interpolate_at_points(const void* points, int count, float* values, plain_grid grid, int kind);

// The atom routines accept an atom when, per axis, it lies strictly within
// margin nodes of the faces widened by one (linear) or 1.5 (quadratic)
// spacings, and use only stencil nodes in the band [margin, n - margin - 1].
// The handle is not used.
void grid_values_at_points(int handle, const pdb_atom_record* atoms, int count, float* values, plain_grid grid,
                           int margin, int mode);
void grid_spread_points(int handle, const pdb_atom_record* atoms, int count, const float* values, plain_grid grid,
                        int margin, int mode);
void grid_mark_points(int handle, const pdb_atom_record* atoms, int count, float value, plain_grid grid, int margin,
                      int mode);

// The quadratic value and gradient at float triples; gradients are (x, y, z)
// per point. A point outside gets value 0 and keeps its gradient. The three
// differ only in how the sums are formed.
void grid_values_at_points_quadratic_direct(const float* points, int count, float* values, float* gradients,
                                            plain_grid grid);
void grid_values_at_points_quadratic(const float* points, int count, float* values, float* gradients,
                                     plain_grid grid);
void grid_values_at_points_quadratic_rows(const float* points, int count, float* values, float* gradients,
                                          plain_grid grid);

// The box that holds every sphere's Gaussian down to the cut-off value:
// its centre and node counts (odd) at this spacing. Returns nz; 0 with
// nothing written for no spheres, a bad spacing or a box too large.
int gaussian_sphere_box(int count, const float* centres, const float* exponents, const float* amplitudes,
                        float cutoff, float spacing, float* centre_x, float* centre_y, float* centre_z, int* nx,
                        int* ny, int* nz);
