#pragma once
// Spherical Gaussians g(x) = A * exp(-alpha |x - c|^2) sampled on the nodes
// of a plain grid: sums, products 1 - prod(1 - g), either with derivative
// maps, charges spread as normalised Gaussians, and the forces a grid of
// values exerts on the Gaussians. Beside them: values spread evenly over the
// nodes inside spheres, and a molecule's Gaussian density on a grid object.
//
// No routine here reads or writes a node outside its grid, wherever the
// centres lie and however far the Gaussians reach.

#include "toolkit/grids/gaussians/gaussian_maths.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// The kind argument of grid_gaussian_map.
inline constexpr int kGaussianSum = 2;
inline constexpr int kGaussianProduct = 4;
inline constexpr int kGaussianSumDerivatives = 6;
inline constexpr int kGaussianProductDerivatives = 8;
inline constexpr int kGaussianCharges = 10;
inline constexpr int kGaussianForces = 12;

// A cut-off radius of more nodes than this asks for work tables no caller
// can want; the map is refused instead.
inline constexpr int kMaxGaussianReach = 4096;

// grid_gaussian_map with its outcome: false when the call was refused (an
// unknown kind is no refusal: it does nothing and gives true).
bool gaussian_map(int handle, int count, void* centres, const float* exponents, const float* prefactors,
                  float threshold, int kind, plain_grid grid, float* per_gaussian);

}  // namespace vlt::toolkit

// Two forms of Gaussians: centres are count pdb_atom_records with exponents
// and prefactors as parallel arrays, or (both arrays null) count
// gaussian_sphere records, whose radius slots receive the cut-off radii.
// threshold is the value at which a Gaussian is cut off; for kind 10 it is
// the scale of the exponents, and the cut-off is 0.01. per_gaussian holds
// one charge per Gaussian for kind 10 and three force accumulators (added
// to) for kind 12. Kinds 6 and 8 need four blocks of node-count values: the
// map, then its x, y and z derivatives. An unknown kind does nothing; a call
// the grid or the Gaussians cannot serve is refused with a queued error
// before any value changes.
void grid_gaussian_map(int handle, int count, void* centres, const float* exponents, const float* prefactors,
                       float threshold, int kind, plain_grid grid, float* per_gaussian);

// spheres: count records x, y, z, r (f32). Each non-zero value is shared
// evenly among the lattice nodes strictly inside its sphere (radius less half
// a node), those beyond the grid's faces included; their shares are lost.
void grid_spread_in_spheres(plain_grid grid, const float* spheres, int count, const float* sphere_values);

// Adds the molecule's Gaussian density (prefactor 2.7, one Gaussian per atom
// sized by its radius) to the grid object *grid_handle, or to a new one
// around the atoms when *grid_handle is 0; its handle is written back.
// 1; 0 when refused.
int molecule_gaussian_mask(int molecule, float spacing, int* grid_handle);

// Sets the grid object's floats to 0 wherever the molecule's density is
// strictly above one half. 1; 0 when refused.
int vq_mask_grid_by_molecule(int grid_handle, int molecule);
