#pragma once
// Whole QEL calculations behind one call, for callers that do not want to
// set up a QEL object: the potential grid around a molecule, that potential
// on a surface's vertices, and the Gaussian docking function of two
// molecules. A QEL handle of 0 makes a default object (Gaussian model,
// dielectrics 2 and 80, spacing 1, convergence on the grid energy) that is
// deleted before the call returns; an object passed in is used as it is
// and kept.

// 1 when the run made a potential grid, whose handle then goes to *grid
// (the caller owns and deletes it; otherwise *grid is left as it was); 0
// for molecule 0, a molecule without a non-zero charge or a run that
// failed.
int vq_make_potential_grid_by_qel(int molecule, float buffer, int qel, int* grid);
// 1 when the molecule's potential was set on the surface's vertices; 0 for
// molecule 0, a molecule without charges (one of more than 100 atoms is
// first given formal charges), a run without a potential grid or a surface
// that refused the potentials.
int vq_set_surface_potentials_by_qel(int surface, int molecule, int qel);
// The docking score of the two molecules into *result under the QEL
// object's docking mode; nothing is computed when no mode is set. Always 0.
int run_docking_function(int first_molecule, int second_molecule, float* result, int qel);
