#pragma once
// Chemistry inferred from a bare molecule (bonds from distances, formal
// charges, rotatable hydrogens) and the small work-array operations beside
// it. Bonds are stored as triples (atom a, atom b, order 1), atoms from 0.

// Work copies "temp_coord" (3n) and "temp_radii" (n) in the molecule's table;
// the caller's pointers are passed as the old pointers. A molecule without
// radii gets radii by element, stored for good. 1 done; -1 no atom count,
// -2 no atoms, -3 no coordinates, -4 no radii by element, -5 no radii, each
// with a queued warning and the caller's variables untouched; 0 when an
// output variable is missing.
int get_temp_coordinates_and_radii(float** radii, float** coordinates, int* count, int handle);

// Radii of the molecule (by element when it has none); pairs within 2.0
// Angstrom only above 100 atoms. Pairs are stored higher index first.
void assign_bonds_by_distance(int handle);
// Built-in radii by the first two name characters, not stored; all pairs,
// lower index first. 1 stored; 0 no atoms or no coordinates.
int assign_bonds_with_default_radii(int handle);

// Every charge 0, except under mode "full" the charged side-chain atom
// names (NZ, NE +1; OD1, OD2, OE1, OE2 -0.5). Always 1.
int assign_formal_charges(const char* mode, int handle);

// "rhlist": 3 blocks of count entries (hydrogen, its heavy atom, the heavy
// atom's other neighbour). The count found; 0, with nothing made, when the
// molecule has no charges or no hydrogen qualifies.
int find_rotatable_hydrogens(int** list, int handle);

// Appends count atoms at the points (x, y, z each) with the name "Z" and
// element code Z. Every per-atom array the molecule has grows with them,
// old values kept, the new atoms' values zero. 1 done; 0 refused (bad
// count or points); -1 no molecule.
int append_pseudo_atoms(const float* points, int count, int handle);
