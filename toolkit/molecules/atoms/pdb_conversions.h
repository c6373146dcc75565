#pragma once
// Conversions between molecule objects and arrays of atom records. Unlike
// the accessors, these take the molecule (or list) handle first. Results:
// 1 done; 0 refused; -1 for a handle that names no molecule (or list).
// Names longer than a record field (atom 4, residue 3, chain 1 characters)
// are cut to the field.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Fills records 0 to n-1 (n the molecule's atom count; nothing when it is
// unset): coordinates of the current conformation, atom names (else the
// element code, else "C"), residue and chain names (blank by default),
// residue and serial numbers (0 by default). record_kind is left alone.
int molecule_to_pdb_array(int molecule, pdb_atom_record* records);
// Record k from atom atom_indices[k]; fields whose data the molecule lacks
// (or whose index names no atom) keep what the caller's record held.
int molecule_atoms_to_pdb_array(int molecule, const int* atom_indices, int count, pdb_atom_record* records);
// The molecule then holds exactly these atoms: count, coordinates, atom,
// residue and chain names, and serial and residue numbers when any of them
// is non-zero. TER records in the range become atoms.
int pdb_array_to_molecule(int molecule, const pdb_atom_record* records, int count);
// Cuts the records at TER records into new molecules appended to the list;
// charges and radii run parallel to the records or are null. names holds
// extra_name_count + 1 file names back to back, each with its terminator;
// molecules past the last name get it numbered (ab.pdb, ab_2.pdb, ...).
int extract_molecules_from_pdb_array(int list, const pdb_atom_record* records, const float* charges,
                                     const float* radii, const char* names, int extra_name_count, int count);
// "alist" (cumulative atom counts, one per molecule of the list) and "atoms"
// (their records back to back, record_kind 0) in the owner's memory table;
// *records may hold an earlier array of that table, which is re-allocated.
// 0, allocating nothing, for a list without molecules or without atoms.
int list_to_pdb_array(int** atom_counts, pdb_atom_record** records, int list, int owner);
