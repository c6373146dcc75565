#pragma once
// Fixed potentials on the six outer faces of the finest grid: the screened
// Coulomb potential of every charge in the outer medium ("full coulombic"),
// or of one or two pseudo-charges at the centres of the positive and the
// negative charges ("dipolar"). Values are added to the grid's face nodes;
// potentials in kT/e, charges in electron charges, lengths in Angstrom.

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Adds q * 560.737 / (dielectric * r), screened by exp(-r sqrt(I) / 3.047)
// when ionic_strength > 0, of every charged atom to every face node.
void set_boundary_potentials(const pdb_atom_record* atoms, int count, const float* charges, float dielectric,
                             float ionic_strength, plain_grid grid);
// Sums the charges by sign (octant 0: all atoms; 1 to 8: charged atoms in
// that octant around the grid centre) and adds the potentials of the one or
// two resulting pseudo-charges to the faces.
void charge_centres(const pdb_atom_record* atoms, const float* charges, int count, float dielectric,
                    float ionic_strength, plain_grid grid, int octant);
