#pragma once
// TRIPOS mol2 files: the atom sections read into atom records, and a file
// copied with new coordinates. The handle comes first in the readers: every
// array handed back is a named array of its memory table ("atoms",
// "charge", "radii"), the caller's to free.
//
// The mode m: m >= 0 makes no TER records; a negative m puts a TER record
// before the atoms of the second and every later molecule and stands for the
// kind -m-1. Kind 1 hands back the file's charge and a radius looked up by
// atom name per record (0 and 0 for TER records), kind 2 zero-filled charges
// and radii, any other kind neither.
//
// An atom line holds: id, name, x, y, z, SYBYL type[, substructure id[,
// substructure name[, charge]]]. Text fields are cut to 7 characters; a
// missing substructure id reads as 1, a missing name as "UNK", a missing
// charge as 0. A file whose atom line has fewer than the six leading fields
// (or whose id or coordinates are no numbers), whose atom section ends
// before its count of atoms, or which ends inside the four lines after a
// molecule header, is refused: 0, a queued error naming the line, nothing
// handed back. A file that cannot be opened ends the process with
// kExitMol2Unopenable after "Cannot open file %s\n" on standard output.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// Callers of the mol2 readers rely on this status, success's own.
inline constexpr int kExitMol2Unopenable = 0;

}  // namespace vlt::toolkit

// One file. Note the charges come before the radii. In the records: the
// element symbol from the atom type (cut at its first ".") as the atom
// name, residue "UNK", chain "A", serial numbers 1, 2, ... per atom section,
// residue number 1. A line beginning with "PROTEIN" where headers are
// looked for switches to protein mode for the rest of the file: atom names
// from the file, substructure names as residue names, substructure ids as
// residue numbers. 1, with a queued warning when no atom was found; -1 for
// a handle without a table.
int read_mol2_file(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** charges,
                   float** radii);
// As read_mol2_file without protein mode, with chain "U" and no warning.
int read_mol2_charged(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** charges,
                      float** radii);
// The files of a file name list into one array, as read_mol2_charged reads
// each; cumulative_counts[f] receives the records of files 0 .. f. The
// molecule count for TER records runs on across files. Prints "type is
// %d\n" and "multmol is %d\n" on standard output.
int read_mol2_molecules(int handle, int file_count, const char* name_characters, const int* name_offsets, int mode,
                        pdb_atom_record** records, int* count, int* cumulative_counts, float** charges, float** radii);
// The radius of the name's first blank-separated word (upper-cased, cut to
// 15 characters), or of its longest leading part found in the table. The
// table position (from 1), or 0 with the radius 2.0 and a warning through
// vq_printf.
int radius_from_atom_name(int handle, const char* name, float* radius);
// Copies the input to the output (appended to when append is 1), after two
// comment lines naming the molecules, with the count lines after every atom
// section header written anew with the coordinates of records 0 .. count-1.
// Arguments 5, 8 and 9 are not read. The whole copy is made before the
// output is opened, so a refused input (an atom section shorter than count
// or holding a line that is no atom line) leaves the output as it was: 0
// with a queued error. 0 after "ERROR in re_write_mol2 Can not open file
// %s\n" on standard output when a file cannot be opened; else 1.
int re_write_mol2(const char* molecule_name, const char* reference_name, const char* input_path,
                  const char* output_path, int unused_5, const pdb_atom_record* records, int count,
                  const void* unused_8, const void* unused_9, int append);
