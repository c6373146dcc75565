#pragma once
// Docking radii and the docking function. The function scores a ligand
// against a target by a Gaussian overlap of every target-ligand atom pair;
// the radii come from a table matched by atom name (an internal table, or
// the user's file "qel_docking_radii" in the working directory, which
// replaces it) or from the radii the caller passes in.

#include <cstdint>
#include <cstdio>

#include "toolkit/molecules/atoms/pdb_atom_record.h"

struct atomic_radius_entry {
  char atom_name[16];  // up to 15 characters and a terminator
  double radius;       // Angstrom
  std::int32_t matched;  // set to 1 whenever the entry matches; never read back
};

namespace vlt::toolkit {

inline constexpr int kDockingNameLength = 15;
inline constexpr int kDockingWordLength = 79;
inline constexpr int kFirstDockingTableRoom = 40;
inline constexpr int kInternalDockingRadiusCount = 12;
inline constexpr double kDefaultDockingRadius = 2.0;
inline constexpr const char* kDockingRadiusFile = "qel_docking_radii";

// The values every call of vz_c_dock starts from; entry 0 is the hydrogen.
inline constexpr atomic_radius_entry kInternalDockingRadii[kInternalDockingRadiusCount] = {
    {"H", 1.0, 0},  {"O", 1.6, 0},  {"N", 1.65, 0}, {"C", 1.7, 0},   {"P", 1.9, 0},   {"S", 1.9, 0},
    {"MG", 1.86, 0}, {"MN", 1.2, 0}, {"CU", 1.25, 0}, {"ZN", 1.34, 0}, {"F", 1.3, 0}, {"X", 2.0, 0}};

}  // namespace vlt::toolkit

// Reads a docking radius file: one record per line, the atom name (at most
// 15 characters) and the radius as the first two blank-separated words;
// lines beginning with "!" or "#" are comments. Blank lines are skipped
// silently; a line with a name but no radius, a name that is too long, a
// radius that is not a number and a negative radius are skipped with a
// warning. The records go into the named array "AtomicRadiiList" of the
// handle's table, in file order. 1 with the table and its count handed back
// (the caller frees the table); 0, nothing handed back, for a null argument
// or a table that cannot be made.
int read_docking_radii(int handle, std::FILE* file, atomic_radius_entry** table, int* count);

// The 1-based number of the entry whose name equals the longest prefix of
// the atom name's first blank-delimited word, trying every entry at each
// length from the longest down to one character; 0 for none. The match
// writes its radius and sets its matched flag.
int match_docking_radius(int handle, const char* atom_name, atomic_radius_entry* table, int count, double* radius);

// The docking score of a ligand against a target. use_radii 1 takes the
// radii from the docking table (with keep_hydrogen_radius 0 the internal
// table's hydrogen gets radius 0), use_radii 0 the arrays passed in (with
// keep_hydrogen_radius 0 hydrogens get 0); a docking radius file forces 1.
// 1 with the score written; 0 for another use_radii; -1 for a handle
// without a memory table. Progress lines go through vq_printf at the
// handle's verbosity.
int vz_c_dock(int handle, int use_radii, int keep_hydrogen_radius, const pdb_atom_record* target,
              const float* target_radii, int target_count, const pdb_atom_record* ligand, const float* ligand_radii,
              int ligand_count, float* score);
