#pragma once
// Qscore molecules and pairs: the library's interface. Every index is a pool
// position; one that is negative, beyond the slots ever used or released
// names no record.

#include <cstdint>

#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Molecules.
int new_qscore_molecule();
// 1; 0 when the file cannot be opened or is refused (no slot is then taken).
int read_qscore_molecule(const char* path, int* index);
// 1; 0 when the file cannot be opened or written (no file is then left).
int write_qscore_molecule(const char* path, int index);
int print_qscore_molecule(int index);
// kind "uniform", "water" or "accessible" (either all lower or all upper
// case); any other text changes nothing. The previous handle is not deleted.
int qscore_molecule_set_grid(int grid_handle, const char* kind, int index);
int qscore_molecule_set_atoms(const pdb_atom_record* atoms, const float* radii, const float* charges, int count,
                              int index);
int qscore_molecule_set_accessible_points(int count, const float* points, int index);
int qscore_molecule_set_molecular_points(int count, const float* points, const float* surface_charges,
                                         const float* surface_energies, const std::int32_t* accessible_index,
                                         int index);
int free_qscore_molecule(int index);

// Pairs.
int new_qscore_pair();
int free_qscore_pair(int index);
int qscore_pair_set_protein(int molecule_index, int pair_index);
int qscore_pair_set_ligand(int molecule_index, int pair_index);
int qscore_pair_buried_point_lists(const float* centre, const float* extent, int pair_index);
// Prints the ligand and protein desolvation energies and the Coulomb
// interaction energy; 0 when either partner is missing.
int qscore_pair_score(int pair_index);

namespace vlt::toolkit {

struct qscore_molecule;
struct qscore_pair;
qscore_molecule* find_qscore_molecule(int index);
qscore_pair* find_qscore_pair(int index);
// Takes a slot for a record built whole (the reader's); its index.
int take_qscore_molecule_slot(qscore_molecule&& record);

}  // namespace vlt::toolkit
