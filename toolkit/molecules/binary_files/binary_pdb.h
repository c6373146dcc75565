#pragma once
// "binary_pdb" files: groups of atom records (one group per molecule or
// source file) with their names and cumulative record counts, in the
// little-endian layout
//   n | n + 1 name offsets | name block | n cumulative counts | T records
// and "delphi_binary_pdb" files, which add T radii and then T charges.
// Nothing in a file tells the two apart: the caller says which it reads.
// The readers take every size from the file and check it against the bytes
// the file has before anything is allocated; a file that is short or
// inconsistent is refused with 0 and a queued error, handing back nothing.

#include "toolkit/molecules/file_io/file_name_list.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// The writers refuse, with 0 and a queued error and writing nothing,
// arguments that do not make a file their readers accept: offsets that do
// not start at 0 and rise to the end of a terminated name, or counts that
// fall. 1; 0 after "Cannot open file %s\n" on standard output.
int write_binary_pdb(const char* path, int group_count, const char* name_characters, const int* name_offsets,
                     const pdb_atom_record* records, const int* cumulative_counts);
// The charges come before the radii here; the file holds the radii first.
int write_delphi_binary_pdb(const char* path, int group_count, const char* name_characters, const int* name_offsets,
                            const pdb_atom_record* records, const int* cumulative_counts, const float* charges,
                            const float* radii);

// The arrays handed back are named arrays of the handle's table: "flist.pos",
// "flist.file" (re-allocated over those the names record already holds),
// "alist", "atoms", and for the delphi form "radii" and "charge"; an empty
// part is handed back as null. 1; 0 after "Cannot open file %s\n" at the
// handle's verbosity or when refused; -1 for a handle without a table.
int read_binary_pdb(int handle, const char* path, file_name_list* names, pdb_atom_record** records,
                    int** cumulative_counts);
int read_delphi_binary_pdb(int handle, const char* path, file_name_list* names, pdb_atom_record** records,
                           int** cumulative_counts, float** radii, float** charges);

// Every molecule of the list as one group named by its file name; keyword
// "binary_pdb" or "delphi_binary_pdb", compared exactly. 1 once written; 0
// for any other keyword, a list without atoms (or, for the delphi form, a
// molecule without radii or charges) or a file not written.
int write_binary_pdb_list(const char* path, const char* keyword, int list);
// Makes a list, hands it back at once, and appends the molecules of every
// group, cut at TER records and named by the group's name (numbered when a
// group makes several). 1; 0 for any other keyword or a file not read, the
// list then left empty.
int read_binary_pdb_list(const char* path, const char* keyword, int* list);
