#pragma once
// Readers of PDB and "delphi_pdb" text files into atom records. The handle
// comes first: every array handed back is a named array of its memory
// table, the caller's to free. The mode m: 0 plain PDB, 1 "delphi_pdb" (a
// radius and a charge after column 54 of every atom line), 2 plain PDB with
// zero-filled radii and charges handed back; a negative m reads as the
// complement ~m with TER lines kept as TER records (-1 plain, -2
// "delphi_pdb"). Atom lines that cannot be read are skipped with a queued
// warning naming the line.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// One file: the records ("atoms") and their count; for kind 1 "radii" and
// "charge"; for kind 2 zero-filled "radii" and "charge" in place of the
// arrays the two pointers held, which are freed from the table; with
// bonds_wanted the CONECT pairs ("bonds", two serial numbers per pair) and
// their count. A file without atoms gives a count of 0 and null arrays.
// 0 when the file cannot be opened; -1 for a handle without a table.
int read_pdb_file(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** radii,
                  float** charges, int bonds_wanted, int** bond_pairs, int* bond_pair_count);
int read_pdb_atoms(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** radii,
                   float** charges);
// The files of a file name list (file_count names, their characters and
// file_count + 1 offsets) into one array; cumulative_counts[f] receives
// the records of files 0 .. f. A file that cannot be opened adds none.
int read_pdbs(int handle, int file_count, const char* name_characters, const int* name_offsets,
              pdb_atom_record** records, int* count, int* cumulative_counts, int mode, float** radii,
              float** charges);
// One file appended to growing arrays: its records go after the first
// previous_total ("pdb_atoms"; "pdb_radii" and "pdb_charge" for kind 1) and
// its COMPND titles after the first *names_bytes bytes of *names
// ("mol_names"); *name_count receives this file's number of titles.
// 0, nothing changed, when the file cannot be opened.
int append_pdb_file(int handle, const char* path, int mode, pdb_atom_record** records, int* total,
                    int previous_total, char** names, int* name_count, int* names_bytes, float** radii,
                    float** charges);

// One CONECT line (its first 80 characters) into pairs appended at
// *pair_count, which advances; pairs needs room for 36 more (two ints each).
int parse_conect_fields(const char* line, int* pairs, int* pair_count);
// The molecule's bonds from CONECT pairs of serial numbers taken as 1, 2,
// 3, ... in atom order: a pair listed from both sides is one bond, listed
// twice from each side a double bond; an atom bonded to itself is no bond;
// a pair naming no atom of the molecule is dropped with a warning.
int make_bonds_from_conect(const int* pairs, int pair_count, int molecule);
