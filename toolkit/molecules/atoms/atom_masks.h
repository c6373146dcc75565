#pragma once
// Atom selections by name patterns, the molecule's mask built from them, and
// copies of the selected elements of caller arrays. A selection is n i32 in
// atom order, 1 for a selected atom and 0 otherwise, the form of the
// molecule's own atom_mask. The handle is last for the molecule operations,
// first for the two filters, whose arrays go into the handle's memory table.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// field is "name", "residue" or "chain". An atom is selected when the first
// occurrence of pattern in its name ends the name or is followed by a blank.
// 1 with a new selection of n i32 from vq_memory_calloc stored through out
// (the caller gives it back with vq_memory_free); 0, with a warning and out
// untouched, when no selection can be made.
int vq_get_atom_mask_from_string(const char* field, const char* pattern, int** out, int handle);

// The selection ANDed into the molecule's mask; the mask is left as it was
// when no selection can be made. The result of the selection.
int and_mask_by_field(const char* field, const char* pattern, int handle);
int and_mask_by_atom_name(const char* pattern, int handle);
int and_mask_by_residue_name(const char* pattern, int handle);
int and_mask_by_chain_name(const char* pattern, int handle);

// The mask becomes the atoms named like CA, less those of residues named
// like CA (calcium ions). The result of the atom-name selection.
int mask_ca_atoms(int handle);

// Clears the mask of every hydrogen: by element code when codes are stored,
// else by the first letter of the atom name. An absent mask starts from all
// atoms. 1 done; 0 without atoms or without codes and names; -1 bad handle.
int vq_mask_out_molecule_hydrogens(int handle);

// The elements (size bytes each) of data whose selection entry is non-zero,
// in order, in a new named array "filtered" of the handle; *k is their
// number. nullptr, k untouched, for arguments that name no array.
void* filter_masked_elements(int handle, const void* data, const int* selection, int count, int size, int* k);
// The same for atom records into the handle's array "c_to_atoms", reusing
// *records when it is an array of that table large enough.
void filter_masked_pdb_records(int handle, const pdb_atom_record* records, const int* selection, int count,
                               pdb_atom_record** filtered, int* k);
