#pragma once
// The molecule's fields, read and written one family at a time. The handle
// is always the last argument. Results: 1 done; 0 refused or not set; -1 for
// a handle that names no molecule (NULL for the pointer operations). Getters
// copy into memory the caller owns and sizes; the pointer operations hand out
// arrays of the molecule's memory table, valid until the field is stored
// again with a larger size or the molecule is reset or deleted.

int vq_set_molecule_name(const char* text, int handle);
int vq_get_molecule_name(char* buffer, int handle);
int vq_has_molecule_name(int handle);
int vq_get_molecule_name_length(int handle);

int vq_set_molecule_file_name(const char* text, int handle);
int vq_get_molecule_file_name(char* buffer, int handle);
int vq_has_molecule_file_name(int handle);
int vq_get_molecule_file_name_length(int handle);

int vq_set_molecule_spare_int(int value, int handle);
int vq_has_molecule_spare_int(int handle);
int vq_get_molecule_spare_int(int* value, int handle);

// Also clears the atom mask's flag; the other per-atom arrays keep the
// length they were stored with until they are stored again.
int vq_set_molecule_atom_number(int n, int handle);
int vq_has_molecule_atom_number(int handle);
int vq_get_molecule_atom_number(int* n, int handle);

int vq_set_molecule_bond_number(int b, int handle);
int vq_has_molecule_bond_number(int handle);
int vq_get_molecule_bond_number(int* b, int handle);

int vq_set_molecule_conformation_count(int count, int handle);
int vq_has_molecule_conformations(int handle);
int vq_get_molecule_conformation_count(int* count, int handle);
// index is 0-based.
int vq_select_molecule_conformation(int index, int handle);
// Writes the 0-based index of the selected set.
int vq_get_molecule_current_conformation(int* index, int handle);
// The 1-based number of the newly selected set; 0 at the end.
int vq_next_molecule_conformation(int handle);
int vq_previous_molecule_conformation(int handle);

// The current coordinate set: 3n floats, x, y, z per atom.
int vq_set_molecule_coordinates(const float* xyz, int handle);
int vq_has_molecule_coordinates(int handle);
int vq_get_molecule_coordinates(float* xyz, int handle);
// index 3 * atom + axis (0 x, 1 y, 2 z).
int vq_get_molecule_coordinate(float* value, int index, int handle);
int vq_set_molecule_coordinate(float value, int index, int handle);
int vq_get_molecule_coordinates_length(int handle);
int vq_get_molecule_coordinates_size_text(char* buffer, int handle);
float* vq_molecule_coordinates_pointer(int handle);

// 3b ints: first atom, second atom (0-based), bond order.
int vq_set_molecule_bonds(const int* bonds, int handle);
int vq_has_molecule_bonds(int handle);
int vq_get_molecule_bonds(int* bonds, int handle);
int vq_get_molecule_bond_entry(int* value, int index, int handle);
int vq_set_molecule_bond_entry(int value, int index, int handle);
int vq_get_molecule_bonds_length(int handle);
int vq_get_molecule_bonds_size_text(char* buffer, int handle);

// Names: n NUL-terminated texts back to back; the byte total is their set flag.
int vq_set_molecule_atom_names(const char* names, int handle);
int vq_clear_molecule_atom_names(int handle);
int vq_has_molecule_atom_names(int handle);
int vq_get_molecule_atom_names(char* buffer, int size, int handle);
int vq_get_molecule_atom_name(char* buffer, int index, int size, int handle);
int vq_get_molecule_atom_name_count(int handle);
int vq_get_molecule_atom_names_bytes(int handle);
int vq_get_molecule_atom_name_length(int index, int handle);
int vq_get_molecule_atom_name_offsets(int* offsets, int handle);
char* vq_molecule_atom_names_pointer(int handle);

int vq_set_molecule_residue_names(const char* names, int handle);
int vq_has_molecule_residue_names(int handle);
int vq_get_molecule_residue_names(char* buffer, int size, int handle);
int vq_get_molecule_residue_name(char* buffer, int index, int size, int handle);
int vq_get_molecule_residue_name_count(int handle);
int vq_get_molecule_residue_names_bytes(int handle);
int vq_get_molecule_residue_name_length(int index, int handle);
int vq_get_molecule_residue_name_offsets(int* offsets, int handle);

int vq_set_molecule_chain_names(const char* names, int handle);
int vq_has_molecule_chain_names(int handle);
int vq_get_molecule_chain_names(char* buffer, int size, int handle);
int vq_get_molecule_chain_name(char* buffer, int index, int size, int handle);
int vq_get_molecule_chain_name_count(int handle);
int vq_get_molecule_chain_names_bytes(int handle);
int vq_get_molecule_chain_name_length(int index, int handle);
int vq_get_molecule_chain_name_offsets(int* offsets, int handle);

int vq_set_molecule_residue_number(const int* values, int handle);
int vq_has_molecule_residue_number(int handle);
int vq_get_molecule_residue_number(int* values, int handle);
int vq_get_molecule_residue_number_entry(int* value, int index, int handle);
int vq_set_molecule_residue_number_entry(int value, int index, int handle);
int vq_get_molecule_residue_number_length(int handle);
int vq_get_molecule_residue_number_size_text(char* buffer, int handle);

int vq_set_molecule_sequence_number(const int* values, int handle);
int vq_has_molecule_sequence_number(int handle);
int vq_get_molecule_sequence_number(int* values, int handle);
int vq_get_molecule_sequence_number_entry(int* value, int index, int handle);
int vq_set_molecule_sequence_number_entry(int value, int index, int handle);
int vq_get_molecule_sequence_number_length(int handle);
int vq_get_molecule_sequence_number_size_text(char* buffer, int handle);

int vq_set_molecule_atom_type(const int* values, int handle);
int vq_has_molecule_atom_type(int handle);
int vq_get_molecule_atom_type(int* values, int handle);
int vq_get_molecule_atom_type_entry(int* value, int index, int handle);
// On a molecule without atom types, first makes a zero-filled array.
int vq_set_molecule_atom_type_entry(int value, int index, int handle);
int vq_get_molecule_atom_type_length(int handle);
int vq_get_molecule_atom_type_size_text(char* buffer, int handle);
int* vq_molecule_atom_type_pointer(int handle);

int vq_set_molecule_atom_mask(const int* values, int handle);
int vq_has_molecule_atom_mask(int handle);
int vq_get_molecule_atom_mask(int* values, int handle);
int vq_get_molecule_atom_mask_entry(int* value, int index, int handle);
// On a molecule without a mask, first makes a zero-filled array.
int vq_set_molecule_atom_mask_entry(int value, int index, int handle);
// Combining into an absent mask starts from one that selects every atom.
int vq_and_molecule_atom_mask(const int* values, int handle);
int vq_or_molecule_atom_mask(const int* values, int handle);
int vq_and_not_molecule_atom_mask(const int* values, int handle);
// Non-zero mask values; n when no mask is set; 0 when n <= 0.
int vq_count_molecule_masked_atoms(int handle);
int* vq_molecule_atom_mask_pointer(int handle);

// One element code byte per atom.
int vq_set_molecule_element(const char* codes, int handle);
int vq_has_molecule_element(int handle);
int vq_get_molecule_element(char* codes, int handle);
int vq_get_molecule_element_entry(char* code, int index, int handle);
// On a molecule without codes, first makes a zero-filled array; stores the
// low byte of value.
int vq_set_molecule_element_entry(int value, int index, int handle);
int vq_get_molecule_element_length(int handle);
int vq_get_molecule_element_size_text(char* buffer, int handle);

int vq_set_molecule_radii(const float* radii, int handle);
int vq_has_molecule_radii(int handle);
int vq_get_molecule_radii(float* radii, int handle);
int vq_get_molecule_radius(float* value, int index, int handle);
// On a molecule without radii, first makes a zero-filled array.
int vq_set_molecule_radius(float value, int index, int handle);
int vq_get_molecule_radii_length(int handle);
int vq_get_molecule_radii_size_text(char* buffer, int handle);
float* vq_molecule_radii_pointer(int handle);
int vq_molecule_has_nonzero_radii(int handle);
int vq_molecule_radii_all_zero(int handle);

int vq_set_molecule_charges(const float* charges, int handle);
int vq_has_molecule_charges(int handle);
int vq_get_molecule_charges(float* charges, int handle);
int vq_get_molecule_charge(float* value, int index, int handle);
// Only on a molecule whose charges are set.
int vq_set_molecule_charge(float value, int index, int handle);
int vq_get_molecule_charges_length(int handle);
int vq_get_molecule_charges_size_text(char* buffer, int handle);
float* vq_molecule_charges_pointer(int handle);
int vq_molecule_has_nonzero_charges(int handle);
int vq_molecule_charges_all_zero(int handle);

// 7 floats: quaternion w, x, y, z (normalised before use, stored as given),
// then translation x, y, z. A point p becomes M p + t.
int vq_set_molecule_transform(const float* transform, int handle);
int vq_has_molecule_transform(int handle);
int vq_get_molecule_transform(float* transform, int handle);
// Either output may be NULL, not both: the row-major matrix, the translation.
int vq_get_molecule_transform_matrix(float* matrix, float* translation, int handle);
// A NULL matrix stands for the identity, a NULL translation for zero.
int vq_set_molecule_transform_from_matrix(const float* matrix, const float* translation, int handle);
int vq_apply_molecule_transform(int handle);
int vq_apply_molecule_inverse_transform(int handle);
