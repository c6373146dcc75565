#pragma once
// What the three mol2 readers share: reading one file's atom sections into
// growing arrays, and handing what was gathered back as named arrays.

#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/molecules/text_files/pdb_gathering.h"

namespace vlt::toolkit {

struct Mol2Rules {
  ReadMode mode;
  bool protein_switch = false;  // a "PROTEIN" line turns protein mode on
  const char* chain = "U";
};

struct Mol2Gathered {
  std::vector<pdb_atom_record> records;
  std::vector<float> charges;  // kind 1 only, one per record
  std::vector<float> radii;
  int molecules = 0;  // molecule headers met, counted only for TER records
};

// Every line of the stream into `into`; false after a queued error naming
// the path and the line, with `into` to be dropped.
bool gather_mol2_lines(int handle, std::FILE* stream, const char* path, const Mol2Rules& rules, Mol2Gathered& into);

// The stream open for reading; ends the process when it cannot be opened.
OwnedFile open_mol2_or_end(const char* path);

// Hands back the gathered records and, by kind, charges and radii; false
// (nothing handed back) after a queued error when they do not fit a table.
bool hand_back_mol2(int handle, const Mol2Gathered& gathered, ReadMode mode, const char* path,
                    pdb_atom_record** records, int* count, float** charges, float** radii);

}  // namespace vlt::toolkit
