#pragma once
// Distances and angles among the atoms, and in-place inversion of small
// square matrices.

#include <span>

namespace vlt::engine {

struct Engine;

// Atom numbers index atom_coordinates (1 to the atom count). ic = 0: the
// distance ia-ib in Angstrom; id = 0: the angle ia-ib-ic in degrees, 0 to
// 180; otherwise the dihedral ia-ib-ic-id in degrees, -180 to 180.
// Coincident or collinear atoms give 0.0 for angles and dihedrals.
double geometry(const Engine& e, int ia, int ib, int ic, int id);

// Inverts the n x n matrix stored by columns with leading dimension np >= n:
// element (i, j), 1-based, sits at a[(i - 1) + (j - 1) * np], so a holds at
// least (n - 1) * np + n values. Gauss-Jordan elimination with full
// pivoting. n <= 0 changes nothing; n above 100 (MAXINV) and a singular
// matrix end in the INVERT message and the fatal stop (a singular matrix is
// then partly transformed).
void invert(Engine& e, int n, int np, std::span<double> a);

}  // namespace vlt::engine
