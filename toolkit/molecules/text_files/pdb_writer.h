#pragma once
// Writers of ATOM-line files (plain PDB, "delphi_pdb" with a radius and a
// charge after the coordinates, GRASP atom files) and GRASP vector files.
// Every line is built in full before the file is opened: a value that does
// not fit its fixed columns (or a name holding a control character) refuses
// the whole file with 0 and a queued error naming the atom, so no file is
// ever left half-written or holding a shifted line. Names longer than their
// field are cut to it.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// mode 0 plain; 1 and 2 "GRASP PDB FILE" headed, with radius and charge as
// "%6.2f %6.3f" (1) or " %10.5f %10.5f" (2); -1, -2, -3 the same three
// layouts headed "GRASP ATOM FILE"; any other mode plain. The file ends in
// "TER". A path the caller already has open in the registry is written to
// and left open, so several calls can fill one file. 1; 0 when the file
// cannot be opened ("Cannot open file %s\n" on standard output) or refused.
int write_grasp_pdb(const char* path, int mode, const pdb_atom_record* records, int count, const float* radii,
                    const float* charges);
// keyword "pdb" or "PDB" (mode 0), "delphi_pdb" or "DELPHI_PDB" (mode 1
// with the molecule's radii and charges, 0 where it has none). 0 for an
// empty path ("file name length\n" queued), a molecule without atoms, an
// unknown keyword, or a file not written.
int write_molecule_pdb(const char* path, const char* keyword, int molecule);
// Every molecule of the list into one file, each closed by "TER"; the same
// keywords (the delphi form headed once). 0, writing nothing, when an item
// is no molecule with atoms.
int write_molecule_list_pdb(const char* path, const char* keyword, int list);
// count x, y, z triples as carbon atoms of a "GRASP ATOM FILE".
int write_points_as_atoms(const float* points, int count, const char* path);
// A "GRASP VECTOR FILE": per point its position and the negated vector.
// kind 0: positions are records, vectors float triples; 1: both float
// triples; 2: both double triples. Any other kind is refused.
int write_grasp_vectors(const char* path, int kind, const void* vectors, const void* positions, int count);
