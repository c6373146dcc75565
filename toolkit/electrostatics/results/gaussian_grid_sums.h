#pragma once
// The atoms' Gaussians prefactor exp(-width r^2) walked over a grid. The
// main kind shares a grid quantity out among the atoms: each node's amount
// goes to the atoms in proportion to their Gaussians there (the divisor grid
// holds the sum of those Gaussians). The other kinds paint sum and product
// maps, with derivatives, onto the map grid.

#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/grids/plain/plain_grid.h"

// Kinds of gaussian_grid_to_atoms.
inline constexpr int kShareQuantity = 2;
inline constexpr int kPaintProduct = 4;
inline constexpr int kPaintSumDerivatives = 6;
inline constexpr int kPaintProductDerivatives = 8;

// Kind 2: per_atom[j] = sum over the nodes atom j reaches of its Gaussian
// times quantity / divisor (nodes whose divisor is 0 give nothing); every
// output is set to 0 first. Kind 4: map = 1 - prod(1 - g). Kinds 6 and 8:
// the sum or product with its x, y and z derivatives (per grid step) in
// the three node-count blocks that follow the map in its values, which must
// have the room. All three grids share the map grid's geometry; a Gaussian
// is cut off where it falls to cutoff. Bad input is refused with a queued
// error before anything changes; an unknown kind does nothing.
void gaussian_grid_to_atoms(int handle, int count, const pdb_atom_record* atoms, const float* widths,
                            const float* prefactors, float cutoff, int kind, plain_grid map, plain_grid divisor,
                            plain_grid quantity, float* per_atom);
