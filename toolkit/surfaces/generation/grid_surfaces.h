#pragma once
// Operations between grid objects and surface objects: meshing a grid,
// the mapped, clique and interface constructions over two molecules, and
// the signed distance from grid nodes to a surface. The molecule-based
// operations use the radii as they are set and refuse a molecule without
// radii with a queued error.

// Meshes the grid's floats at the level; the surface, named "grid", faces
// away from the region it encloses (its volume is 0 or more).
int vq_make_grid_surface(int grid, float level, int* surface);
// The accessible surface of the atoms as the grid resolves it; prints
// "mapped\n".
int vq_make_mapped_surface(int molecule, int* surface, float resolution);
// The probe shell around the pockets closed by bringing a and b together;
// the number of its connected components, or 0 and handle 0 when none.
int vq_make_clique_surface(int molecule_a, int molecule_b, int* surface, float resolution);
// A new grid object whose nodes are 1 inside the complex's molecular volume
// but inside neither molecule's alone.
int vq_make_interface_grid(int molecule_a, int molecule_b, int* grid, float resolution);
// Fills the grid (a new one when *grid is 0) with the distance from each
// node to the nearest vertex, negative behind the vertex's tangent plane.
int vq_make_distance_grid(int surface, float spacing, float margin, int* grid);
