#pragma once
// Molecules and lists of molecules from files named by a format keyword,
// name-list files, and what the electrostatics code gathers from a list.
//
// Format keywords, compared exactly: "pdb", "delphi" (one molecule only,
// as "delphi_pdb"), "delphi_pdb" (PDB with a radius and a charge per atom),
// "mol2", "mol2_charged"; load_molecule_list_file also takes "mol2_charge"
// (mol2 with zero charges and radii). Intermediate arrays live in the made
// object's table and are freed before return; the made molecule or list is
// the caller's, also when the reading fails.

#include "toolkit/molecules/file_io/file_name_list.h"

// A text file of file names, one per line: a line whose first non-blank is
// "!" is skipped, blanks after "=" are dropped, a carriage return before the
// newline stays in the name, a NUL byte ends the name, and a last line
// without a newline is not read. "file_list.pos" and "file_list.file" in
// the handle's table. 0 after "Cannot open file %s\n" through vq_printf (or
// a queued error for a file larger than a table can take); -1 for a handle
// without a table.
int read_name_list_file(int handle, const char* path, file_name_list* names);
// The file names of the list's molecules, in list order (an empty name for
// a molecule without one), over the arrays the record already holds. 0,
// with a count of 0, when the list holds no molecule.
int list_file_names(file_name_list* names, int list, int handle);
// The radii and charges of all the list's molecules back to back ("radii"
// and "charge" of the handle, over the arrays the pointers held). 0 for a
// list without molecules or atoms, or after "molecule radii not all set!\n"
// or "molecule charges not all set!\n" through vq_printf.
int list_radii_and_charges(float** radii, float** charges, int list, int handle);

// A new molecule (its handle in *molecule at once) filled from the file.
// 1 when every step went well; 0 for an unknown keyword or a failed step.
int read_molecule_file(const char* path, const char* keyword, int* molecule);
// A new list (its handle in *list at once) of the file's molecules, one
// per TER-separated segment, named after the path (_2, _3, ... inserted
// before the extension for further segments). The reader's result, or 0
// for an unknown keyword or when the molecules cannot be made (none stay).
int read_molecule_file_to_list(const char* path, const char* keyword, int* list);
// A new list (its handle in *list at once) filled by
// load_molecule_list_file; "mol2_charged" reads as "mol2".
int read_molecule_list_file(const char* path, const char* keyword, int* list);
// The molecules of every file named in the name-list file appended to the
// list: mol2 files one molecule each, PDB files one per TER segment named
// by the file's COMPND titles or else by its name. An unopenable PDB file
// adds none. 1; 0, adding no molecule, when the name list cannot be read
// ("list file not read properly/existing\n" queued), a mol2 file is
// refused, or the molecules cannot be made ("could not extract molecules
// from pdb array!\n" on standard output); -1 for a handle that names no
// object.
int load_molecule_list_file(const char* path, const char* keyword, int list);
int load_pdb_list_file(const char* path, int list);
int load_delphi_pdb_list_file(const char* path, int list);
int load_mol2_list_file(const char* path, int list);
