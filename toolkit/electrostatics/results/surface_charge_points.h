#pragma once
// Induced surface charge at the dielectric boundary nodes of the finest grid,
// and the molecule's Coulomb potential at the boundary points (placed by
// boundary_point_positions.h).

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// One charge per boundary entry into charges_out; with write_back the
// potential grid's values become those charges (0 off the boundary).
// On a dimension mismatch prints which axis and leaves everything alone.
void surface_charge_from_potential(plain_grid potential, dielectric_boundary_list boundary, float* charges_out,
                                   plain_grid unused, grid_charge_list charges, int write_back);
// Adds every charged atom's Coulomb potential (kT/e) at each point.
void coulomb_potential_at_points(const float* points, float* potentials, int point_count,
                                 const pdb_atom_record* atoms, const float* charges, int atom_count, float dielectric);
