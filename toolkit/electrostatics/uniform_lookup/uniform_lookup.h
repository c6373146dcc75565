#pragma once
// The uniform-dielectric reference of the finite-difference solve. The grid
// solution carries the Coulomb interaction of the charges as the lattice sees
// them, self terms included; these routines compute that same interaction
// in a uniform medium from a table of the lattice Green's function instead
// of a second solve, plus a few plain Coulomb pair sums.
//
// Table T(p) = 4 pi 560.737 g(p), g the Green's function of the seven-point
// Laplacian (6 g(p) - sum over the six neighbours = delta(p)), so T(p) / (h eps)
// is the potential in kT/e at p grid steps from a unit charge on one node.
// Energies are in kT, forces in kT/Angstrom with the sign of the gradient.

#include <cstdint>
#include <vector>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// Packed values: one per L >= M >= N >= 0, L <= 32, L^2 + M^2 + N^2 <= 1024.
inline constexpr int kPackedLookupCount = 3364;
inline constexpr int kLookupSide = 33;                          // offsets 0..32 (octant), -16..16 (centred)
inline constexpr int kLookupSize = 33 * 33 * 33;
inline constexpr int kCentredZero = 16 * (1 + 33 + 1089);       // 17968
inline constexpr int kInverseSqrtCount = 10000;                 // 1/sqrt(n) for n = 1..9999

// The packed values in loop order (L, then M <= L, then N <= M), computed
// from the lattice integral (a few milliseconds); single precision.
std::vector<float> compute_packed_lookup_values();
// Unpacks when the flag is still 0, printing the count at the handle's
// verbosity; every user calls this first.
void ensure_lookup_unpacked(int handle);

}  // namespace vlt::toolkit

// Placement kinds of interpolate_at_atoms.
inline constexpr int kPlacementLinear = 0;
inline constexpr int kPlacementQuadratic = 1;
inline constexpr int kPlacementLinearDerivatives = 2;
inline constexpr int kPlacementQuadraticDerivatives = 3;

// Fills the octant, centred and inverse square root tables; returns 3364.
int unpack_lookup_table();
// "frac" weights (8 or 27 per atom, four blocks with derivatives) and "gpos"
// nodes (3 per atom) in the handle's table, replacing the arrays passed in.
int interpolate_at_atoms(int handle, const pdb_atom_record* atoms, int n, const float* charges, plain_grid grid,
                         int kind, float** weights, std::int32_t** positions);
// kind 0 linear, 1 quadratic; *forces becomes a "force" array of 3n floats.
int lookup_energy_and_forces(int handle, const pdb_atom_record* atoms, int n, const float* charges, float dielectric,
                             plain_grid grid, int kind, float** forces, float* energy);
int lookup_uniform_energy(int handle, const pdb_atom_record* atoms, int n, const float* charges, float dielectric,
                          plain_grid grid, int kind, float* energy);
// Subtracts each charged atom's own grid self potential from potentials.
int lookup_self_potential_correction(int handle, const pdb_atom_record* atoms, int n, const float* charges,
                                     float dielectric, plain_grid grid, int kind, float* potentials);
// Half of the cross pair sum between the two sets. Nothing calls it; the
// half is kept as designed, though the interaction of two sets is the whole
// sum: a caller wanting that doubles the result.
int lookup_cross_energy(int handle, const pdb_atom_record* atoms_a, int count_a, const float* charges_a,
                        const pdb_atom_record* atoms_b, int count_b, const float* charges_b, float dielectric,
                        plain_grid grid, int kind, float* energy);
// Lattice energy of a grid charge list; each entry's extra[0] receives its potential (kT/e).
int grid_charge_lookup_energy(int handle, grid_charge_list list, float* energy, float spacing, float dielectric);

// Plain Coulomb sums over pairs i < j; coincident pairs are skipped and reported.
float coulomb_energy_of_atoms(const pdb_atom_record* atoms, const float* charges, int n, float dielectric);
// forces: 3n floats the caller has zeroed.
float coulomb_energy_and_forces(const pdb_atom_record* atoms, const float* charges, int n, float dielectric,
                                float* forces);
// 1, or 0 when the molecule has no atoms or no charges.
int molecule_coulomb_per_atom(int molecule, float dielectric, float* out);
int molecule_self_coulomb_energy(int molecule, float dielectric, float* out);
