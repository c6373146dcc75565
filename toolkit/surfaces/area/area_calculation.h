#pragma once
// The accessible surface area of the molecule attached to an area object:
// points on the sphere of radius (atom radius + probe radius) around each
// atom, those other atoms bury discarded, an area weight summed over the
// rest. The Gaussian kind ("gaussian", also when unset) weighs each exposed
// point by exp(-lookup scale * density of the other atoms) and gives the
// area forces; the discrete kind counts the points outside every other
// enlarged sphere.
//
// Results reach the object through its setters: the point count, the area
// of every atom, the total, and (Gaussian kind, forces on) 3 force
// components per atom appended to atom_force, minus the derivative of the
// total with respect to each atom's x, y, z; with radial forces also one
// radial term per atom. Messages go to standard output. Always 0.
int vq_calculate_area(int handle);
