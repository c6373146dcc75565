#pragma once
// One-byte element codes derived from atom names, the process-wide table of
// default radii by code, and the heavy-atom operations built on them.

namespace vlt::toolkit {

// The code of an atom name from its first two characters (the second is the
// terminating NUL for a one-character name).
char element_code_of(char first, char second);

}  // namespace vlt::toolkit

int assign_elements_from_names(int handle);
int vq_assign_molecule_elements(int handle);

void init_element_radii();
void set_element_radius(char code, float radius);
int get_element_radius(char code, float* radius);
int assign_radii_by_element(int handle);

int count_heavy_atoms(int* count, int handle);
int get_heavy_atom_coordinates(float* xyz, int handle);
